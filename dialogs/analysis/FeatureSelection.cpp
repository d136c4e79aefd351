/*
 * Builds the dialog's controls and moves data between them and a FeatureSetup, which holds the
 * state and the rules. Grid events go to the setup, which changes its flags and answers with an
 * action, and the grid is then filled again from it. The method lists and the column limit take
 * another path: their values stay in the controls until run reads them. The count editor is one
 * text box laid over a cell, so its text must be committed before the grid moves or the setup is
 * checked.
 */
#include "dialogs/analysis/FeatureSelection.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "commonui/sheet/frmCalTextWidth.h"
#include "dialogs/analysis/ComboItems.h"
#include "platform/MsgBox.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

using namespace featuredlg;

using analysisform::setItems;
using analysisform::showText;

namespace {

using platform::qtext::q;
using platform::qtext::s;

const QColor kFeatureGreen(0x00, 0xFF, 0x00);
constexpr int kFeatureNameWidth = 3100;

}  // namespace

// Lays the controls out in twips, ties the events to the handlers and ends in initEnvSet, which
// needs the controls to exist.
FeatureSelection::FeatureSelection(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMinMaxButtonsHint);
  setWindowTitle(q(kCaption));
  setFixedSize(platform::twipsToPixels(7755), platform::twipsToPixels(4650));
  Frame1 = platform::named(new QGroupBox("パラメータ", this), "Frame1");
  struct Row {
    const char* label;
    QComboBox** combo;
    const char* name;
  } rows[] = {{"離散化方法", &DiscMethod, "DiscMethod"},
              {"情報量規準", &InfoCriteria, "InfoCriteria"},
              {"組み合わせ方法", &CombType, "CombType"}};
  // Each method row takes 450 twips, so the three lists sit at 300, 750 and 1200 and y leaves the
  // loop at 1650; the limit box goes there and the frame is 1650 + 500 = 2150 high.
  int y = 300;
  for (const auto& r : rows) {
    auto* label = new QLabel(r.label, Frame1);
    *r.combo = platform::named(new QComboBox(Frame1), r.name);
    platform::placeTwips(label, 120, y + 40, 1500, 300);
    platform::placeTwips(*r.combo, 1650, y, 1500, 315);
    y += 450;
  }
  Label4 = platform::named(new QLabel("組み合わせ最大列数", Frame1), "Label4");
  txtMaxCols = platform::named(new QLineEdit(Frame1), "txtMaxCols");
  platform::placeTwips(Label4, 120, y + 40, 1700, 300);
  platform::placeTwips(txtMaxCols, 1900, y, 1250, 315);
  auto* targetLabel = new QLabel("目的変数", this);
  TargetList = platform::named(new QComboBox(this), "TargetList");
  MSFlexGrid1 = platform::named(new platform::FlexGrid(this), "MSFlexGrid1");
  Text1 = platform::named(new QLineEdit(this), "Text1");
  Text1->hide();
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("HELP", this), "Command3");
  platform::placeTwips(Frame1, 120, 120, 3300, y + 500);
  platform::placeTwips(targetLabel, 3600, 160, 1000, 300);
  platform::placeTwips(TargetList, 4650, 120, 2900, 315);
  platform::placeTwips(MSFlexGrid1, 3600, 540, 4000, 3200);
  platform::placeTwips(Command1, 3400, 3900, 1050, 375);
  platform::placeTwips(Command2, 4550, 3900, 1050, 375);
  platform::placeTwips(Command3, 5700, 3900, 1050, 375);

  MSFlexGrid1->onMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) { gridMouseUp(shift); };
  MSFlexGrid1->onLeaveCell = [this] { setMSGrid(); };
  MSFlexGrid1->onScroll = [this] { setMSGrid(); };
  connect(Text1, &QLineEdit::returnPressed, this, [this] { setMSGrid(); });
  connect(TargetList, qOverload<int>(&QComboBox::activated), this, [this](int) { TargetList_Click(); });
  connect(CombType, qOverload<int>(&QComboBox::activated), this, [this](int) { CombType_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(kCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  initEnvSet();
}

// The setup is reset first and the lists are filled before showSetup, because showText can select
// only a text that the list already holds.
void FeatureSelection::initEnvSet() {
  setup_.initEnvSet();
  MSFlexGrid1->reset();
  setItems(DiscMethod, kDiscMethods);
  setItems(InfoCriteria, kCriteria);
  setItems(CombType, kCombTypes);
  Text1->clear();
  Text1->hide();
  TargetList->clear();
  showSetup();
}

// The target, the flags, the counts and the required marks are absent here, because their handlers
// write them to the setup themselves.
void FeatureSelection::readControls() {
  setup_.discMethod = s(DiscMethod->currentText());
  setup_.infoCriteria = s(InfoCriteria->currentText());
  setup_.combType = s(CombType->currentText());
  setup_.maxCols = s(txtMaxCols->text());
}

void FeatureSelection::showSetup() {
  showText(DiscMethod, setup_.discMethod);
  showText(InfoCriteria, setup_.infoCriteria);
  showText(CombType, setup_.combType);
  // Selecting an entry from code does not emit activated, so the label's wording is set by a
  // direct call.
  CombType_Click();
  txtMaxCols->setText(q(setup_.maxCols));
  if (setup_.targetRow) showText(TargetList, setup_.name(setup_.targetRow));
  if (setup_.columnCount() > 0) showGrid();
}

// Rebuilds the grid from the setup, so the cells hold no state of their own: the marks and the
// green target cell follow flags, required and targetRow.
void FeatureSelection::showGrid() {
  platform::FlexGrid& g = *MSFlexGrid1;
  const int n = setup_.columnCount();
  g.setCols(5);
  g.setRows(n + 1);
  const char* titles[] = {"列名", "Type", "  選択  ", "  離散化数  ", "  必須変数  "};
  for (int c = 0; c < 5; ++c) g.setText(0, c, titles[c]);
  frmCalTextWidth& measure = frmCalTextWidth::shared();
  measure.setFont(g.font());
  int width = measure.getTextWidthInPoint("列名");
  const QColor plain = palette().color(QPalette::HighlightedText);
  for (int r = 1; r <= n; ++r) {
    width = std::max<int>(width, measure.getTextWidthInPoint(q("   " + setup_.name(r))));
    g.setText(r, kNameCol, setup_.name(r));
    g.setText(r, kTypeCol, setup_.isCategory(r) ? "カテゴリ" : "数値");
    g.setText(r, kSelectCol, setup_.flags[r] == kSelected ? kMark : "");
    g.setText(r, kCountCol, setup_.counts[r]);
    g.setText(r, kRequiredCol, setup_.required[r] ? kMark : "");
    g.setCellBackColor(r, kSelectCol, r == setup_.targetRow ? kFeatureGreen : plain);
  }
  g.setColWidth(0, std::min(width, kFeatureNameWidth));
  const char* widths[] = {"カテゴリ   ", "  選 択   ", "  離散化数  ", "  必須変数  "};
  for (int c = 1; c <= 4; ++c) g.setColWidth(c, measure.getTextWidthInPoint(widths[c - 1]));
  const Qt::Alignment align[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignCenter,
                                 Qt::AlignRight | Qt::AlignVCenter};
  for (int c = 0; c < 4; ++c) g.setColAlignment(c, align[c]);
  const int h = Text1->sizeHint().height() * platform::kTwipsPerPixel;
  for (int r = 0; r <= n; ++r) g.setRowHeight(r, h);
  platform::fitColumns(&g);
}

// Commits the count editor to the row it was opened for. That row is kept in editorRow_, so the
// commit does not depend on the grid's current row. The cell is filled from the setup again, as
// commitCount drops the text of a string column.
void FeatureSelection::setMSGrid() {
  if (Text1->isHidden()) return;
  if (editorRow_ >= 1 && editorRow_ <= setup_.columnCount() &&
      s(Text1->text()) != MSFlexGrid1->text(editorRow_, kCountCol)) {
    setup_.commitCount(editorRow_, s(Text1->text()));
    MSFlexGrid1->setText(editorRow_, kCountCol, setup_.counts[editorRow_]);
  }
  Text1->hide();
}

// Commits an open editor first, so that a range copy sees the new count, then lets the setup
// interpret the click. OpenEditor returns before showGrid; after the other answers flags or counts
// may have changed, so the grid is filled again.
void FeatureSelection::gridMouseUp(Qt::KeyboardModifiers shift) {
  setMSGrid();
  platform::FlexGrid& g = *MSFlexGrid1;
  const auto action = setup_.mouseUp(g.Row(), g.Col(), g.RowSel(), g.ColSel(), shift.testFlag(Qt::ShiftModifier));
  if (action == FeatureSetup::Action::OpenEditor) {
    editorRow_ = g.Row();
    platform::placeTwips(Text1, g.x() * platform::kTwipsPerPixel + g.CellLeft(),
                         g.y() * platform::kTwipsPerPixel + g.CellTop(), g.ColWidth(kCountCol), g.CellHeight());
    Text1->setText(q(g.text(g.Row(), kCountCol)));
    Text1->show();
    Text1->raise();
    Text1->setFocus();
    return;
  }
  if (action == FeatureSetup::Action::HideEditor) Text1->hide();
  showGrid();
}

void FeatureSelection::TargetList_Click() {
  platform::FlexGrid& g = *MSFlexGrid1;
  const int row = g.Row(), col = g.Col();
  setup_.chooseTarget(s(TargetList->currentText()));
  showGrid();
  g.selectBlock(row, col, row, col);
}

void FeatureSelection::CombType_Click() {
  Label4->setText(CombType->currentText() == "Backward" ? "組み合わせ最小列数" : "組み合わせ最大列数");
}

// Binds a new input table. It returns false when the table cannot be read or has no string column,
// since the target must be one. bindTable has to come before the restore, which looks up saved
// names among the bound columns.
bool FeatureSelection::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  nodedlg::TableInfo table;
  if (!nodedlg::readTableInfo(data, table)) return false;
  setup_.bindTable(table, tName);
  TargetList->clear();
  for (const auto& name : setup_.categoryNames()) TargetList->addItem(q(name));
  if (!setup_.targetRow) {
    platform::msgBox("カテゴリ変数が存在しません。", platform::vbOKOnly | platform::vbExclamation, kCaption);
    return false;
  }
  // Entry 0 is the first string column, the same one bindTable made the target; a restored file
  // may change it, and showSetup then follows.
  TargetList->setCurrentIndex(0);
  state_.table = table;
  state_.infoPath = tName;
  if (nodedlg::savedFileFits(tName, table))
    nodedlg::restoreSavedFile(
        tName, [this](const clsInfoReader& r) { setup_.restoreFromInfo(r); },
        [this](const std::string& p) { setup_.restorePositional(p); });
  showSetup();
  // Makes the selection cell of the first number column current; with string columns alone the
  // current cell is left as it is.
  for (int r = 1; r <= setup_.columnCount(); ++r)
    if (!setup_.isCategory(r)) {
      MSFlexGrid1->selectBlock(r, kSelectCol, r, kSelectCol);
      break;
    }
  return true;
}

// Commits the editor, reads the lists, checks, and only then writes and starts. showSetup runs
// before the message, so values rewritten by the checks are visible even when a later check fails:
// a limit of 10 with 4 selected columns shows as 4.
bool FeatureSelection::run(bool) {
  setMSGrid();
  readControls();
  int row = 0;
  const std::string message = setup_.checkParameters(row);
  showSetup();
  if (!message.empty()) {
    if (row) MSFlexGrid1->selectBlock(row, kCountCol, row, kCountCol);
    platform::msgBox(message, platform::vbOKOnly | platform::vbExclamation, kCaption);
    return false;
  }
  return writeAndStart(kCaption, [&] { setup_.writeParameterFile(myQelnode); }, "feature_selection1", "FeatPick.dll");
}

bool FeatureSelection::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return featuredlg::makeScriptOptions(fn, nd, infoFileName);
}
