/*
 * Puts a SequentialSetup on screen and passes the user's edits back to it. showSetup copies setup_
 * into the text boxes, the grid and the combos, and readControls copies them back, so an edit
 * lives only in the widgets until run reads it. loadObject binds the input table and shows the
 * result. run reads, checks, shows the state again as the checks left it, writes the parameter
 * file and, outside parameter-setting mode, starts the library. Combo1 floats over the grid as the
 * editor of the parent column, and its text reaches the cell through commitCombo.
 */
#include "dialogs/analysis/SequentialFrm.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/analysis/RuleFormParts.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;
using platform::qtext::s;

const std::string kSequentialCaption = "時系列アソシエーション分析";
// Column 0 holds the name and columns 1 to 3 the roles, each at its Role value plus one, so the
// parent follows at 4.
constexpr int kParentCol = 4;

}  // namespace

SequentialFrm::SequentialFrm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMinMaxButtonsHint);
  // The widgets below are placed once, in twips, and do not follow a resize, so the window keeps
  // one size.
  setFixedSize(platform::twipsToPixels(6600), platform::twipsToPixels(5600));
  Frame1 = platform::named(new QGroupBox("パラメータ", this), "Frame1");
  Label1 = platform::named(new QLabel(Frame1), "Label1");
  Label2 = platform::named(new QLabel(Frame1), "Label2");
  Text1 = platform::named(new QLineEdit(Frame1), "Text1");
  Text2 = platform::named(new QLineEdit(Frame1), "Text2");
  auto* optionCaption = new QLabel("出力オプション", Frame1);
  Combo2 = platform::named(new QComboBox(Frame1), "Combo2");
  auto* gridCaption = new QLabel("対象列", this);
  MSFlexGrid1 = platform::named(new platform::FlexGrid(this), "MSFlexGrid1");
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("HELP", this), "Command3");

  platform::placeTwips(Frame1, 120, 120, 6300, 1300);
  platform::placeTwips(Label1, 150, 300, 1800, 300);
  platform::placeTwips(Text1, 150, 650, 1500, 315);
  platform::placeTwips(Label2, 2200, 300, 1800, 300);
  platform::placeTwips(Text2, 2200, 650, 1500, 315);
  platform::placeTwips(optionCaption, 4250, 300, 1800, 300);
  platform::placeTwips(Combo2, 4250, 650, 1800, 315);
  platform::placeTwips(gridCaption, 120, 1550, 3000, 300);
  platform::placeTwips(MSFlexGrid1, 120, 1850, 6300, 2900);
  platform::placeTwips(Command1, 2900, 4950, 1050, 375);
  platform::placeTwips(Command2, 4050, 4950, 1050, 375);
  platform::placeTwips(Command3, 5200, 4950, 1050, 375);

  MSFlexGrid1->onClick = [this] { gridClick(); };
  // Combo1 does not move with the grid, so leaving the cell or scrolling must commit it before it
  // stands over another cell.
  MSFlexGrid1->onLeaveCell = [this] { commitCombo(); };
  MSFlexGrid1->onScroll = [this] { commitCombo(); };
  // QComboBox has no signal for losing the focus, so eventFilter watches for it.
  Combo1->installEventFilter(this);
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  // Hiding does not call readControls, so setup_ keeps what the last load or run left in it.
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(kSequentialCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  // Needs all the widgets above, since it sets their texts and ends in showSetup.
  initEnvSet();
}

void SequentialFrm::initEnvSet() {
  setup_.initEnvSet();
  setWindowTitle(q(kSequentialCaption));
  Label1->setText("最低サポート(%)");
  Label2->setText("ルールの長さ");
  MSFlexGrid1->reset();
  Combo1->clear();
  Combo1->hide();
  Combo2->clear();
  showSetup();
}

// takeInput gets three callbacks: one binds the table, the other two restore a saved entry from an
// info reader or from the positional layout. When it returns false, showSetup is skipped and the
// widgets keep what they showed.
bool SequentialFrm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  if (!ruleform::takeInput(
          state_, data, tName, parflg, [this, &tName](const nodedlg::TableInfo& t) { setup_.bindTable(t, tName); },
          [this](const clsInfoReader& r) { setup_.restoreParametersFromInfo(r); }, [this](const std::string& p) { setup_.restorePositional(p); }))
    return false;
  showSetup();
  return true;
}

// Commits Combo1 first, or a parent still open in the editor would be missed. Roles and parents
// are assigned by index, so setup_ must already be bound to the table the grid shows.
void SequentialFrm::readControls() {
  commitCombo();
  setup_.text1 = s(Text1->text());
  setup_.text2 = s(Text2->text());
  for (int i = 0; i < setup_.columnCount(); ++i) {
    // Row 0 holds the titles, so input column 2 with role kTime (1) is read from row 3, column 2.
    // Text other than the exact mark counts as unmarked.
    for (int r = ruledlg::kTarget; r <= ruledlg::kKey; ++r)
      setup_.roles[r][i] = MSFlexGrid1->text(i + 1, r + 1) == ruledlg::kMark;
    setup_.parents[i] = MSFlexGrid1->text(i + 1, kParentCol);
  }
  setup_.outputOption = s(Combo2->currentText());
}

// Overwrites the widgets from setup_, so edits not yet read by readControls are lost. Without
// input columns only the title row remains.
void SequentialFrm::showSetup() {
  Text1->setText(q(setup_.text1));
  Text2->setText(q(setup_.text2));
  const int n = setup_.columnCount();
  platform::FlexGrid& g = *MSFlexGrid1;
  g.setCols(5);
  g.setRows(n + 1);
  const char* titles[5] = {"列名", "対象列", "時系列", "キー列", "親子関係"};
  const int widths[5] = {1500, 700, 700, 700, 1500};
  for (int c = 0; c < 5; ++c) {
    g.setText(0, c, titles[c]);
    g.setColWidth(c, widths[c]);
  }
  for (int i = 0; i < n; ++i) {
    g.setText(i + 1, 0, setup_.table.names[i]);
    for (int r = ruledlg::kTarget; r <= ruledlg::kKey; ++r)
      g.setText(i + 1, r + 1, setup_.roles[r][i] ? ruledlg::kMark : "");
    g.setText(i + 1, kParentCol, setup_.parents[i]);
  }
  ruleform::fillCombos(Combo1, Combo2, setup_.table.names, setup_.outputOption);
  // Rows as high as the cell editor.
  for (int r = 0; r <= n; ++r) g.setRowHeight(r, Combo1->sizeHint().height() * platform::kTwipsPerPixel);
}

void SequentialFrm::gridClick() {
  platform::FlexGrid& g = *MSFlexGrid1;
  if (!ruleform::oneCellSelected(g)) return;
  if (g.Col() >= 1 && g.Col() <= 3) {
    // Flips the mark in the grid alone; setup_ learns of it in readControls. One column may carry
    // several marks here, as combinations are left to the checks in run.
    g.setText(g.Row(), g.Col(), g.text(g.Row(), g.Col()) == ruledlg::kMark ? "" : ruledlg::kMark);
  } else if (g.Col() == kParentCol) {
    ruleform::openParentEditor(Combo1, g, kParentCol);
  }
}

void SequentialFrm::commitCombo() { ruleform::commitParentEditor(Combo1, *MSFlexGrid1, kParentCol); }

bool SequentialFrm::eventFilter(QObject* watched, QEvent* event) {
  // Only commits; the event still goes on to the base class and the combo.
  if (watched == Combo1 && event->type() == QEvent::FocusOut) commitCombo();
  return NodeForm::eventFilter(watched, event);
}

bool SequentialFrm::run(bool) {
  readControls();
  // checkColumns may take roles away from real columns, so it comes before checkParameters, which
  // then judges the roles that remain.
  std::string message = setup_.checkColumns();
  if (message.empty()) message = setup_.checkParameters();
  // Shown before the message, so that the user sees the dropped roles and rewritten numbers also
  // when a check fails.
  showSetup();
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly | platform::vbExclamation, kSequentialCaption);
    return false;
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  // A failed write leaves the dialog open with its entries.
  if (!writeParameters(kSequentialCaption, [&] { setup_.writeParameterFile(myQelnode); })) return false;
  // In parameter-setting mode the file is written and nothing starts.
  if (!state_.parflg) {
    call_.funName = "sequential";
    call_.dllPath = nodedlg::commandLibrary("SeqMiner.dll");
    state_.started = true;
    runLibrary(kSequentialCaption);
  }
  hide();
  return true;
}

// The listing comes from the given file, not from the widgets or setup_.
bool SequentialFrm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return ruledlg::makeSequentialScriptOptions(fn, nd, infoFileName);
}
