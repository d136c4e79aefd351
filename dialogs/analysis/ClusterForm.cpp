/*
 * Builds one window for three clustering methods out of the chosen method's MethodInfo, then keeps
 * the widgets and setup_ in step. readControls copies the widgets into setup_ and showSetup copies
 * them back, so an action reads first, changes or checks setup_, and shows the result. loadObject
 * has to succeed before run, because it binds the table and the path of the parameter file.
 */
#include "dialogs/analysis/ClusterForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "commonui/sheet/frmCalTextWidth.h"
#include "dialogs/analysis/ComboItems.h"
#include "platform/MsgBox.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;
using platform::qtext::s;

// Upper limit for the name column, in the unit getTextWidthInPoint returns, so that one long name
// cannot push the mark column out of view.
constexpr int kClusterNameWidth = 3100;

}  // namespace

ClusterForm::ClusterForm(clusterdlg::Method method, QWidget* parent) : NodeForm(parent), method_(method), setup_(method) {
  const auto& info = clusterdlg::methodInfo(method);
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMinMaxButtonsHint);
  setWindowTitle(q(info.caption));
  const bool kmeans = method == clusterdlg::Method::KMeans;
  const int W = 7200, H = kmeans ? 5100 : 4300;
  setFixedSize(platform::twipsToPixels(W), platform::twipsToPixels(H));

  auto* gridCaption = new QLabel("対象列選択", this);
  MSFlexGrid1 = platform::named(new platform::FlexGrid(this), "MSFlexGrid1");
  Frame1 = platform::named(new QGroupBox(this), "Frame1");
  Label4 = platform::named(new QLabel(q(info.comboLabel), Frame1), "Label4");
  Combo1 = platform::named(new QComboBox(Frame1), "Combo1");
  QLabel** labels[3] = {&Label1, &Label2, &Label3};
  QLineEdit** boxes[3] = {&Text1, &Text2, &Text3};
  const char* labelNames[3] = {"Label1", "Label2", "Label3"};
  const char* boxNames[3] = {"Text1", "Text2", "Text3"};
  int y = 250;
  for (int i = 0; i < 3; ++i) {
    // K-Means has an empty third label, so Label3 stays null there and Text3 is created later
    // inside the seed frame. A skipped row takes no height: the distance list lands at 1150 for
    // K-Means and at 1600 for the others.
    if (info.boxLabels[i].empty()) continue;
    *labels[i] = platform::named(new QLabel(q(info.boxLabels[i]), Frame1), labelNames[i]);
    *boxes[i] = platform::named(new QLineEdit(Frame1), boxNames[i]);
    platform::placeTwips(*labels[i], 150, y + 40, 1700, 300);
    platform::placeTwips(*boxes[i], 1900, y, 1200, 315);
    y += 450;
  }
  platform::placeTwips(Label4, 150, y + 40, 1700, 300);
  platform::placeTwips(Combo1, 1900, y, 1500, 315);
  y += 450;
  Check1 = platform::named(new QCheckBox("規格化オプション", Frame1), "Check1");
  platform::placeTwips(Check1, 150, y, 2500, 300);
  y += 450;
  if (kmeans) {
    Frame2 = platform::named(new QGroupBox("乱数の初期値", Frame1), "Frame2");
    Option1 = platform::named(new QRadioButton("自動", Frame2), "Option1");
    Option2 = platform::named(new QRadioButton("手動", Frame2), "Option2");
    Text3 = platform::named(new QLineEdit(Frame2), "Text3");
    platform::placeTwips(Frame2, 150, y, 3300, 700);
    platform::placeTwips(Option1, 150, 300, 800, 300);
    platform::placeTwips(Option2, 1000, 300, 800, 300);
    platform::placeTwips(Text3, 1900, 280, 1200, 315);
    y += 800;
    // clicked fires on user action but not on setChecked, so showSetup has to call seedOptionClick
    // itself.
    connect(Option1, &QRadioButton::clicked, this, [this] { seedOptionClick(false); });
    connect(Option2, &QRadioButton::clicked, this, [this] { seedOptionClick(true); });
  }
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("HELP", this), "Command3");
  platform::placeTwips(gridCaption, 120, 120, 3200, 300);
  platform::placeTwips(MSFlexGrid1, 120, 420, 3300, H - 1300);
  platform::placeTwips(Frame1, 3600, 120, 3450, y + 100);
  platform::placeTwips(Command1, W - 3600, H - 780, 1050, 375);
  platform::placeTwips(Command2, W - 2450, H - 780, 1050, 375);
  platform::placeTwips(Command3, W - 1300, H - 780, 1050, 375);

  MSFlexGrid1->onMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) { gridMouseUp(shift); };
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(clusterdlg::methodInfo(method_).helpTopic); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  // Must come last, since it fills widgets created above.
  initEnvSet();
}

// During construction Text1 is still empty, so the read is skipped and the texts set by the
// ClusterSetup constructor survive. On a later reset the boxes are read first, and whatever
// setup_.initEnvSet does not assign carries over.
void ClusterForm::initEnvSet() {
  // The boxes initEnvSet leaves alone keep what they hold.
  if (!Text1->text().isEmpty()) readControls();
  setup_.initEnvSet();
  if (method_ != clusterdlg::Method::Birch) MSFlexGrid1->reset();
  analysisform::setItems(Combo1, clusterdlg::methodInfo(method_).distances);
  showSetup();
}

// Needs Text3 and is used for K-Means only. The locked seed box takes the button colour as its
// background so that it looks disabled.
void ClusterForm::seedOptionClick(bool manual) {
  setup_.seedManual = manual;
  Text3->setEnabled(manual);
  QPalette p = Text3->palette();
  p.setColor(QPalette::Base, palette().color(manual ? QPalette::Base : QPalette::Button));
  Text3->setPalette(p);
}

// Copies the texts as typed; judging them is left to checkParameters. Grid row 0 is the header, so
// column i sits in row i + 1, and the loop also stops at the grid's last row in case it holds
// fewer rows than setup_ has columns.
void ClusterForm::readControls() {
  setup_.text1 = s(Text1->text());
  if (Text2) setup_.text2 = s(Text2->text());
  setup_.text3 = s(Text3->text());
  setup_.distance = s(Combo1->currentText());
  setup_.normalise = Check1->isChecked();
  if (Option2) setup_.seedManual = Option2->isChecked();
  for (int i = 0; i < setup_.columnCount() && i + 1 < MSFlexGrid1->Rows(); ++i)
    setup_.selected[i] = MSFlexGrid1->text(i + 1, 1) == clusterdlg::kMark;
}

void ClusterForm::showSetup() {
  Text1->setText(q(setup_.text1));
  if (Text2) Text2->setText(q(setup_.text2));
  Text3->setText(q(setup_.text3));
  analysisform::showText(Combo1, setup_.distance);
  Check1->setChecked(setup_.normalise);
  if (Option1) {
    (setup_.seedManual ? Option2 : Option1)->setChecked(true);
    seedOptionClick(setup_.seedManual);
  }
  // With no columns the grid is left as it is.
  if (setup_.columnCount() > 0) initSetGrid();
}

void ClusterForm::initSetGrid() {
  platform::FlexGrid& g = *MSFlexGrid1;
  const int n = setup_.columnCount();
  g.setCols(2);
  g.setRows(n + 1);
  g.setText(0, 0, "列名");
  g.setText(0, 1, "選択");
  frmCalTextWidth& measure = frmCalTextWidth::shared();
  // The measuring object is shared between windows and may hold another font, which would give
  // wrong widths.
  measure.setFont(g.font());
  g.setColWidth(1, measure.getTextWidthInPoint(q("選択      ")));
  int width = measure.getTextWidthInPoint(q("    数値列名"));
  for (int r = 1; r <= n; ++r) {
    g.setText(r, 0, setup_.table.names[r - 1]);
    g.setText(r, 1, setup_.selected[r - 1] ? clusterdlg::kMark : "");
    width = std::max<int>(width, measure.getTextWidthInPoint(q("  " + setup_.table.names[r - 1])));
  }
  // The width is that of the longest name, at least the padded heading and at most the limit.
  g.setColWidth(0, std::min(width, kClusterNameWidth));
  g.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  g.setColAlignment(1, Qt::AlignCenter);
  platform::fitColumns(&g);
}

// Acts only when the selection starts and ends in the mark column and does not end on the header.
// Any modifier key counts as Shift. All marks are redrawn afterwards, because a range may have
// changed.
void ClusterForm::gridMouseUp(Qt::KeyboardModifiers shift) {
  platform::FlexGrid& g = *MSFlexGrid1;
  if (g.Col() != 1 || g.ColSel() != 1 || g.RowSel() == 0) return;
  readControls();
  setup_.markClick(g.Row(), g.RowSel(), shift != Qt::NoModifier);
  for (int r = 1; r <= setup_.columnCount(); ++r) g.setText(r, 1, setup_.selected[r - 1] ? clusterdlg::kMark : "");
}

bool ClusterForm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  const auto& info = clusterdlg::methodInfo(method_);
  state_.parflg = parflg;
  state_.inputData = data;
  frmCalTextWidth::shared().setFont(MSFlexGrid1->font());
  nodedlg::TableInfo table;
  if (!nodedlg::readTableInfo(data, table)) return false;
  // An empty message, as BIRCH has, lets a table without columns through; checkParameters then
  // stops the run because nothing is selected.
  if (table.nCols == 0 && !info.noColumnMessage.empty()) {
    platform::msgBox(info.noColumnMessage, platform::vbOKOnly | platform::vbExclamation, info.caption);
    return false;
  }
  state_.table = table;
  state_.infoPath = tName;
  // Has to precede bindTable: the box texts must be in setup_ before showSetup overwrites the
  // boxes, and reading later would put the old grid's marks on the new columns.
  readControls();
  setup_.bindTable(table, tName);
  // Saved values go on top of the fresh binding, and only if the file fits this table. Restoring
  // needs the bound names to match columns, so it cannot come earlier.
  if (nodedlg::savedFileFits(tName, table))
    nodedlg::restoreSavedFile(
        tName, [this](const clsInfoReader& r) { setup_.restoreFromInfo(r); },
        [this](const std::string& p) { setup_.restorePositional(p); });
  showSetup();
  return true;
}

bool ClusterForm::run(bool) {
  const auto& info = clusterdlg::methodInfo(method_);
  readControls();
  const std::string message = setup_.checkParameters();
  // Accepted fields show their normal form even when a later one failed.
  showSetup();
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly | platform::vbExclamation, info.caption);
    return false;
  }
  // Reached only with checked values. The parameter file is handed over as a lambda, so
  // writeAndStart decides when it is written.
  return writeAndStart(info.caption, [&] { setup_.writeParameterFile(myQelnode); }, info.exportName, info.library);
}

// Works from the parameter file alone; neither the controls nor setup_ need to be filled.
bool ClusterForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return clusterdlg::makeScriptOptions(method_, fn, nd, infoFileName);
}
