/*
 * Runs one settings dialog for the four methods Knn, NNet, Rbfn and Svm; the method given to the
 * constructor decides which widgets are built, and the code tests the optional ones for null
 * before use. The settings live in setup_: readControls copies the widgets into it and showSetup
 * writes it back to them. loadObject must bind a table before the column list and grids have
 * anything to show. From then on a change of target reads the controls, updates setup_ and redraws
 * the grids. run closes the cell editor, reads and checks the settings, and then hands over a
 * callback that writes the parameter file.
 */
#include "dialogs/analysis/LearnForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <filesystem>

#include "commonui/sheet/frmCalTextWidth.h"
#include "dialogs/analysis/ComboItems.h"
#include "dialogs/analysis/ColumnStrings.h"
#include "platform/MsgBox.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/Module2.h"
#include "platform/qt/QtText.h"

using learndlg::Method;

using analysisform::setItems;
using analysisform::showText;

namespace {

using platform::qtext::q;
using platform::qtext::s;

const QColor kLearnGreen(0x00, 0xFF, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
constexpr int kLearnNameWidth = 3100;

// The spin step of a whole-number box: nothing below the lower bound and
// nothing for a text that is not a whole number.
std::function<std::string(const std::string&, int)> spinStep(int lower) {
  // With lower = 1, "5" and a delta of -1 give "4", while "1" stays "1". The sum is made in 64
  // bits so that a step up from 2147483647 does not overflow.
  return [lower](const std::string& text, int delta) {
    if (!nodedlg::isLongString(text)) return text;
    const int32_t v = nodedlg::toLong(text);
    if (delta < 0 && v <= lower) return text;
    return std::to_string(static_cast<int64_t>(v) + delta);
  };
}

// The box field holds the address of one of the form's own pointers, so the loop in
// buildMethodControls can create a line edit and store it in the right member.
struct BoxRow {
  const char* label;
  QLineEdit** box;
  const char* name;
};

}  // namespace

// The order matters: buildMethodControls creates widgets that the connections below use, and
// initEnvSet comes last because it fills widgets from both steps.
LearnForm::LearnForm(Method method, QWidget* parent) : NodeForm(parent), method_(method), setup_(method) {
  const auto& info = learndlg::methodInfo(method);
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMinMaxButtonsHint);
  setWindowTitle(q(info.caption));
  Label1 = platform::named(new QLabel("目的変数", this), "Label1");
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  MSFlexGrid1 = platform::named(new platform::FlexGrid(this), "MSFlexGrid1");
  // For Svm the method's own combo takes the name "Combo2" in buildMethodControls, so this one
  // becomes "Combo3"; for the other methods the two names are the other way round.
  typeEditor = platform::named(new QComboBox(this), method == Method::Svm ? "Combo3" : "Combo2");
  typeEditor->hide();
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("HELP", this), "Command3");
  buildMethodControls();

  // The activated signal comes from the user's choice and not from setting the index in code, so
  // showSetup can fill the list without running Combo1_Click.
  connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo1_Click(); });
  MSFlexGrid1->onMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) { gridMouseUp(shift); };
  // The type editor is never opened here: leaving a cell or scrolling only hides it.
  MSFlexGrid1->onLeaveCell = [this] { typeEditor->hide(); };
  MSFlexGrid1->onScroll = [this] { typeEditor->hide(); };
  MSFlexGrid2->onDblClick = [this] { weightEditorOpen(); };
  MSFlexGrid2->onLeaveCell = [this] { weightEditorCommit(); };
  MSFlexGrid2->onScroll = [this] { weightEditorCommit(); };
  MSFlexGrid2->onMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { weightEditorCommit(); };
  // The clicked signal is not sent by setChecked, so showWeighting and showSetup can tick the
  // buttons without entering these handlers.
  connect(Option1, &QRadioButton::clicked, this, [this] { optionClick(learndlg::kDefault); });
  connect(Option2, &QRadioButton::clicked, this, [this] { optionClick(learndlg::kByColumn); });
  connect(Option3, &QRadioButton::clicked, this, [this] { optionClick(learndlg::kByClass); });
  connect(Combo4, qOverload<int>(&QComboBox::activated), this,
          [this](int) { setup_.weightColumn = s(Combo4->currentText()); });
  connect(methodCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { methodComboClick(); });
  // Connected after the tabs were added, because adding the first tab already changes the current
  // index. Knn has no tab bar.
  if (TabStrip1) connect(TabStrip1, &QTabBar::currentChanged, this, [this](int i) { tabClick(i); });
  // Option4, Option5 and Text5 are created together, so one test covers the three of them.
  if (Option4) {
    connect(Option4, &QRadioButton::clicked, this, [this] {
      setup_.seedManual = false;
      Text5->setEnabled(false);
    });
    connect(Option5, &QRadioButton::clicked, this, [this] {
      setup_.seedManual = true;
      Text5->setEnabled(true);
    });
  }
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(learndlg::methodInfo(method_).helpTitle); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });

  layoutControls();
  initEnvSet();
}

// Creates the widgets that depend on the method. The object names differ between methods for the
// same role, so a lookup by name must take the method into account, while the member pointers keep
// one role throughout.
void LearnForm::buildMethodControls() {
  const bool tabs = method_ != Method::Knn;
  const char* paramName = method_ == Method::Rbfn ? "Frame3" : "Frame1";
  const char* weightName = method_ == Method::Rbfn ? "Frame1" : "Frame2";
  if (tabs) {
    TabStrip1 = platform::named(new QTabBar(this), "TabStrip1");
    TabStrip1->addTab("パラメータ設定");
    TabStrip1->addTab("オプション");
  }
  paramFrame = platform::named(new QFrame(this), paramName);
  paramFrame->setFrameShape(QFrame::StyledPanel);
  weightFrame = platform::named(new QGroupBox("重み付け", this), weightName);
  Option1 = platform::named(new QRadioButton("デフォルト", weightFrame), "Option1");
  Option2 = platform::named(new QRadioButton("列指定", weightFrame), "Option2");
  Option3 = platform::named(new QRadioButton("クラス指定", weightFrame), "Option3");
  Combo4 = platform::named(new QComboBox(weightFrame), "Combo4");
  MSFlexGrid2 = platform::named(new platform::FlexGrid(weightFrame), "MSFlexGrid2");
  // The editor is a child of the grid's viewport, so its position counts from there;
  // weightEditorOpen corrects the cell position for that.
  weightEditor = platform::named(new QLineEdit(MSFlexGrid2->viewport()), method_ == Method::Knn ? "Text2" : "Text4");
  weightEditor->setFrame(false);
  weightEditor->hide();
  connect(weightEditor, &QLineEdit::returnPressed, this, [this] { weightEditorCommit(); });

  const char* comboName = method_ == Method::Svm ? "Combo2" : "Combo3";
  std::vector<BoxRow> rows;
  std::string comboLabel;
  // Each row ties a caption to a member, and the rows appear on screen in this order. For Rbfn
  // that is Text1, Text3, Text2, so the member number does not tell the place on screen.
  switch (method_) {
    case Method::Knn:
      comboLabel = "距離関数";
      rows = {{"k値", &Text1, "Text1"}};
      break;
    case Method::NNet:
      comboLabel = "目的関数";
      rows = {{"隠れ層のユニット数", &Text1, "Text1"}, {"Weight Decay", &Text2, "Text2"}, {"繰り返し最大数", &Text3, "Text3"}};
      break;
    case Method::Rbfn:
      comboLabel = "目的関数";
      rows = {{"Weight Decay", &Text1, "Text1"}, {"係数", &Text3, "Text3"}, {"繰り返し最大数", &Text2, "Text2"}};
      break;
    case Method::Svm:
      comboLabel = "カーネル関数";
      rows = {{"カーネル関数のパラメータ", &Text1, "Text1"}, {"Slack変数の係数", &Text2, "Text2"}, {"回帰分析の精度", &Text3, "Text3"}};
      break;
  }
  int y = 150;
  auto* comboCaption = new QLabel(q(comboLabel), paramFrame);
  methodCombo = platform::named(new QComboBox(paramFrame), comboName);
  platform::placeTwips(comboCaption, 100, y + 40, 1800, 300);
  platform::placeTwips(methodCombo, 1900, y, 1700, 315);
  // Rows are 450 twips apart: with the combo at 150, the boxes stand at 600, 1050 and 1500.
  for (const auto& r : rows) {
    y += 450;
    auto* label = new QLabel(r.label, paramFrame);
    *r.box = platform::named(new QLineEdit(paramFrame), r.name);
    platform::placeTwips(label, 100, y + 40, 1800, 300);
    platform::placeTwips(*r.box, 1900, y, 1200, 315);
    // Only the Svm caption of Text3 is kept, because showWeighting hides it together with the box
    // when the target is not a number column.
    if (method_ == Method::Svm && r.box == &Text3) Label5 = platform::named(label, "Label5");
  }
  // In both methods the first box holds a whole number. The scroll bar sits in that row at y = 600
  // and touches the box's right edge, 1900 + 1200 = 3100. The lowest value reached by spinning is
  // 1 for Knn and 0 for NNet.
  if (method_ == Method::Knn || method_ == Method::NNet) {
    VScroll1 = platform::named(new QScrollBar(Qt::Vertical, paramFrame), "VScroll1");
    platform::placeTwips(VScroll1, 3100, 600, 255, 315);
    bindSpin(VScroll1, Text1, spinStep(method_ == Method::Knn ? 1 : 0));
  }
  if (method_ == Method::NNet || method_ == Method::Rbfn) {
    seedFrame = platform::named(new QGroupBox("乱数の初期値", this), method_ == Method::NNet ? "Frame3" : "Frame2");
    Option4 = platform::named(new QRadioButton("自動", seedFrame), "Option4");
    Option5 = platform::named(new QRadioButton("手動", seedFrame), "Option5");
    Text5 = platform::named(new QLineEdit("0", seedFrame), "Text5");
    platform::placeTwips(Option4, 150, 350, 900, 300);
    platform::placeTwips(Option5, 1150, 350, 900, 300);
    platform::placeTwips(Text5, 2150, 330, 1200, 315);
  }
}

// All measures are in twips. The left side holds the parameter and weight frames, the right side
// the target and the column grid. For Knn the right part starts at 120 + 3750 + 150 = 4020 and is
// 8265 - 4020 - 200 = 4045 wide.
void LearnForm::layoutControls() {
  int W = 8265, H = 5235;
  switch (method_) {
    case Method::Knn: W = 8265, H = 5235; break;
    case Method::NNet: W = 8160, H = 5400; break;
    case Method::Rbfn: W = 8355, H = 5820; break;  // the size this window keeps
    case Method::Svm: W = 7980, H = 5415; break;
  }
  setFixedSize(platform::twipsToPixels(W), platform::twipsToPixels(H));
  const int left = 120, frameW = 3750, right = left + frameW + 150, rightW = W - right - 200;
  const int buttonsTop = H - 900;
  platform::placeTwips(Label1, right, 120, rightW, 300);
  platform::placeTwips(Combo1, right, 420, rightW, 315);
  platform::placeTwips(MSFlexGrid1, right, 850, rightW, buttonsTop - 950);
  platform::placeTwips(Command1, W - 3600, buttonsTop + 100, 1050, 375);
  platform::placeTwips(Command2, W - 2450, buttonsTop + 100, 1050, 375);
  platform::placeTwips(Command3, W - 1300, buttonsTop + 100, 1050, 375);
  if (TabStrip1) {
    platform::placeTwips(TabStrip1, left, 120, frameW, 360);
    platform::placeTwips(paramFrame, left, 520, frameW, buttonsTop - 420);
    // With tabs, the parameter frame and the option page share one area, and tabClick shows one of
    // them at a time. For NNet buttonsTop is 4500: the weight frame starts at 520 + 900 + 100 =
    // 1520 and is 3080 high, so it ends at 4600 like the parameter frame. Without a seed frame
    // both frames have the same rectangle.
    const int seedH = seedFrame ? 900 : 0;
    if (seedFrame) platform::placeTwips(seedFrame, left, 520, frameW, seedH);
    platform::placeTwips(weightFrame, left, 520 + seedH + (seedH ? 100 : 0), frameW, buttonsTop - 420 - seedH - (seedH ? 100 : 0));
  } else {
    platform::placeTwips(paramFrame, left, 120, frameW, 1300);
    platform::placeTwips(weightFrame, left, 1520, frameW, buttonsTop - 1420);
  }
  // The height is read back in pixels and turned into twips, so the weight frame must have been
  // placed before this line. The class grid below gets at least 600 twips, however low the frame
  // is.
  const int wh = weightFrame->height() * platform::kTwipsPerPixel;
  platform::placeTwips(Option1, 150, 300, 1300, 300);
  platform::placeTwips(Option2, 150, 650, 1300, 300);
  platform::placeTwips(Option3, 150, 1000, 1300, 300);
  platform::placeTwips(Combo4, 1500, 630, frameW - 1650, 315);
  platform::placeTwips(MSFlexGrid2, 1500, 1000, frameW - 1650, std::max(600, wh - 1100));
}

// Puts setup_ and the widgets back to their starting state. The lists are emptied first, and
// showSetup at the end fills them from setup_.
void LearnForm::initEnvSet() {
  setup_.initEnvSet();
  // During the constructor's call the box is still empty, so the values just set in setup_ stand;
  // a later call finds text and carries all three boxes over.
  if (method_ == Method::Rbfn && !Text1->text().isEmpty()) {
    // The RBF dialog's boxes keep what they hold.
    setup_.text1 = s(Text1->text());
    setup_.text2 = s(Text2->text());
    setup_.text3 = s(Text3->text());
  }
  MSFlexGrid1->reset();
  MSFlexGrid2->reset();
  Combo1->clear();
  typeEditor->clear();
  Combo4->clear();
  methodCombo->clear();
  switch (method_) {
    case Method::Knn: setItems(methodCombo, learndlg::kDistances); break;
    case Method::NNet:
    case Method::Rbfn: setItems(methodCombo, learndlg::kObjectives); break;
    case Method::Svm: setItems(methodCombo, learndlg::kKernels); break;
  }
  if (VScroll1) VScroll1->setValue(1);
  Option1->setChecked(true);
  weightEditor->hide();
  if (TabStrip1) {
    // Without the blocker a change of index would run tabClick in the middle of the reset; the
    // frames are set by hand below instead.
    QSignalBlocker block(TabStrip1);
    TabStrip1->setCurrentIndex(0);
  }
  paramFrame->setVisible(true);
  // Knn has no tabs, so its weight frame stays in view beside the parameters.
  if (TabStrip1) weightFrame->setVisible(false);
  if (seedFrame) seedFrame->setVisible(false);
  showSetup();
}

// Copies the widgets into setup_ without checking anything. It takes the weights from the grid
// cells, so text still in the cell editor must be committed first, as run does.
void LearnForm::readControls() {
  if (Text1) setup_.text1 = s(Text1->text());
  if (Text2) setup_.text2 = s(Text2->text());
  if (Text3) setup_.text3 = s(Text3->text());
  if (Text5) setup_.text5 = s(Text5->text());
  if (Option5) setup_.seedManual = Option5->isChecked();
  (method_ == Method::Svm ? setup_.combo2 : setup_.combo3) = s(methodCombo->currentText());
  // The buttons exclude each other, so if neither Option3 nor Option2 is ticked the default
  // weighting applies.
  setup_.weighting = Option3->isChecked() ? learndlg::kByClass : Option2->isChecked() ? learndlg::kByColumn
                                                                                       : learndlg::kDefault;
  setup_.weightColumn = s(Combo4->currentText());
  // Weight i stands in grid row i + 1, below the header. The grid must still show the same class
  // list as setup_, so call this before anything replaces classWeights.
  for (size_t i = 0; i < setup_.classWeights.size(); ++i)
    setup_.classWeights[i].second = MSFlexGrid2->text(static_cast<int>(i) + 1, 1);
}

// Writes setup_ into the widgets and redraws both grids. Edits not yet read by readControls are
// overwritten.
void LearnForm::showSetup() {
  if (Text1) Text1->setText(q(setup_.text1));
  if (Text2) Text2->setText(q(setup_.text2));
  if (Text3) Text3->setText(q(setup_.text3));
  if (Text5) {
    Text5->setText(q(setup_.text5));
    Text5->setEnabled(setup_.seedManual);
    (setup_.seedManual ? Option5 : Option4)->setChecked(true);
  }
  showText(methodCombo, method_ == Method::Svm ? setup_.combo2 : setup_.combo3);
  // Setting the combo in code sends no activated signal, so the enabled state of the kernel
  // parameter is brought up to date by hand.
  methodComboClick();
  // The names count from 1, so entry 0 is left out of the list. The list is refilled only when the
  // counts differ; another table with equally many columns needs the list cleared first, as
  // loadObject does. With no columns and an empty list the names are not touched.
  if (Combo1->count() != setup_.columnCount()) setItems(Combo1, {setup_.names.begin() + 1, setup_.names.end()});
  showText(Combo1, setup_.targetText);
  setItems(Combo4, setup_.weightColumns);
  showText(Combo4, setup_.weightColumn);
  initSetGrid();
  showClassGrid();
  showWeighting();
}

// Draws one row per column, with row i for column i and row 0 as the header. The target's cell in
// column 2 is green, the others white.
void LearnForm::initSetGrid() {
  const auto& info = learndlg::methodInfo(method_);
  const int n = setup_.columnCount();
  platform::FlexGrid& g = *MSFlexGrid1;
  g.setCols(3);
  g.setRows(n + 1);
  g.setText(0, 1, "Type");
  g.setText(0, 2, "説明変数");
  g.setColAlignment(1, Qt::AlignCenter);
  frmCalTextWidth& measure = frmCalTextWidth::shared();
  // The measuring object is shared, so it must get this grid's font before any width is taken from
  // it.
  measure.setFont(g.font());
  int width = 0;
  for (int i = 1; i <= n; ++i) {
    width = std::max<int>(width, measure.getTextWidthInPoint(q("  " + setup_.names[i])));
    g.setText(i, 0, setup_.names[i]);
    g.setText(i, 1, setup_.category[i] == 1 ? info.categoryText : info.numberText);
    g.setText(i, 2, setup_.explanatory[i] ? learndlg::kMark : "");
    g.setCellBackColor(i, 2, i == setup_.target ? kLearnGreen : kWhite);
  }
  // The name column is as wide as the longest name but stops at the limit: a measured 2000 stays
  // 2000, while 4000 becomes 3100.
  g.setColWidth(0, std::min(width, kLearnNameWidth));
  g.setColWidth(1, measure.getTextWidthInPoint("カテゴリ    "));
  g.setColWidth(2, measure.getTextWidthInPoint("説明変数  "));
  platform::fitColumns(&g);
  // Without columns there is no target row to select.
  if (n > 0) g.selectBlock(setup_.target, 2, setup_.target, 2);
  // This method runs again on each accepted change of target, so the list is emptied first or its
  // two entries would pile up.
  typeEditor->clear();
  typeEditor->hide();
  typeEditor->addItem("カテゴリ");
  typeEditor->addItem("数値");
}

// Shows the class weights below a header row; with no classes only the header is left.
void LearnForm::showClassGrid() {
  platform::FlexGrid& g = *MSFlexGrid2;
  g.setCols(2);
  g.setRows(static_cast<int>(setup_.classWeights.size()) + 1);
  g.setText(0, 0, "列名");
  g.setText(0, 1, "重み");
  for (size_t i = 0; i < setup_.classWeights.size(); ++i) {
    g.setText(static_cast<int>(i) + 1, 0, setup_.classWeights[i].first);
    g.setText(static_cast<int>(i) + 1, 1, setup_.classWeights[i].second);
  }
  platform::fitColumns(&g);
}

// Brings the three choices in line with setup_: which are enabled, which is ticked, and whether
// the column combo or the class grid is in view. With the default weighting neither of them is
// shown.
void LearnForm::showWeighting() {
  Option2->setEnabled(setup_.columnOption);
  Option3->setEnabled(setup_.classOption);
  QRadioButton* chosen = setup_.weighting == learndlg::kByClass    ? Option3
                         : setup_.weighting == learndlg::kByColumn ? Option2
                                                                   : Option1;
  chosen->setChecked(true);
  Combo4->setVisible(setup_.weighting == learndlg::kByColumn);
  MSFlexGrid2->setVisible(setup_.weighting == learndlg::kByClass);
  if (setup_.weighting != learndlg::kByClass) weightEditor->hide();
  if (Label5) {
    // The column count is tested first, so the target's type is asked only when a table with
    // columns is bound.
    const bool number = setup_.columnCount() > 0 && setup_.isNumberTarget();
    Label5->setVisible(number);
    Text3->setVisible(number);
  }
}

void LearnForm::Combo1_Click() {
  // Reading comes first, while the grid still shows the old target's classes, so the weights go
  // back to the entries they belong to.
  readControls();
  // The combo's index counts from 0, while setup_.target counts from 1. When the choice is refused
  // nothing is redrawn.
  if (!setup_.chooseTarget(Combo1->currentIndex())) return;
  initSetGrid();
  showClassGrid();
  showWeighting();
}

// Reacts only when the selection starts and ends in the mark column. markClick gets the row range
// and the Shift state, and the marks are then redrawn for all columns, not just the clicked rows.
void LearnForm::gridMouseUp(Qt::KeyboardModifiers shift) {
  platform::FlexGrid& g = *MSFlexGrid1;
  if (g.Col() != 2 || g.ColSel() != 2) return;
  setup_.markClick(g.Row(), g.RowSel(), shift.testFlag(Qt::ShiftModifier));
  for (int i = 1; i <= setup_.columnCount(); ++i) g.setText(i, 2, setup_.explanatory[i] ? learndlg::kMark : "");
}

// Places the editor over the current weight cell; the header row and the name column are not
// editable.
void LearnForm::weightEditorOpen() {
  platform::FlexGrid& g = *MSFlexGrid2;
  if (g.Row() < 1 || g.Col() != 1) return;
  // The width of column 0 and the height of row 0 are taken off because the editor's origin lies
  // after them: a cell at 1500 beside a name column 1500 wide puts the editor at x = 0.
  platform::placeTwips(weightEditor, g.CellLeft() - g.ColWidth(0), g.CellTop() - g.RowHeight(0), g.CellWidth(),
                       g.CellHeight());
  weightEditor->setText(g.TextMatrix(g.Row(), 1));
  weightEditor->show();
  weightEditor->setFocus();
}

// Writes the editor's text to the grid's current cell, so it must run before that cell changes.
// Several events call it, and the hidden test makes each further call do nothing. isHidden tells
// whether the editor itself was hidden, even when its frame is out of view.
void LearnForm::weightEditorCommit() {
  if (weightEditor->isHidden()) return;
  platform::FlexGrid& g = *MSFlexGrid2;
  if (g.Row() >= 1 && g.Col() == 1) g.setTextMatrix(g.Row(), 1, weightEditor->text());
  weightEditor->hide();
}

// Keeps the choice in setup_ and shows only the widget that belongs to it. As the editor is
// already hidden, a later commit does nothing and the cell keeps its earlier weight.
void LearnForm::optionClick(int weighting) {
  // The editor is hidden without taking its text.
  weightEditor->hide();
  setup_.weighting = weighting;
  Combo4->setVisible(weighting == learndlg::kByColumn);
  MSFlexGrid2->setVisible(weighting == learndlg::kByClass);
}

// Tab 0 shows the parameters, the other tab the weights and, where there is one, the seed frame.
// Going back to tab 0 first saves a weight still being typed.
void LearnForm::tabClick(int index) {
  if (index == 0) {
    weightEditorCommit();
    paramFrame->show();
    weightFrame->hide();
    if (seedFrame) seedFrame->hide();
  } else {
    paramFrame->hide();
    weightFrame->show();
    if (seedFrame) seedFrame->show();
  }
}

void LearnForm::methodComboClick() {
  if (method_ != Method::Svm) return;
  // The kernel parameter is only for the kernels other than "Linear".
  Text1->setEnabled(methodCombo->currentText() != "Linear");
}

// Binds the form to a table and restores the saved settings when they fit it. On false the old
// binding in setup_ is untouched, though state_ already holds the new input.
bool LearnForm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  frmCalTextWidth::shared().setFont(MSFlexGrid1->font());
  nodedlg::TableInfo table;
  if (!nodedlg::readTableInfo(data, table)) return false;
  // One column is needed as the target and at least one more to explain it.
  if (table.nCols <= 1) {
    platform::msgBox("対象データは，最低２列が必要です．", platform::vbOKOnly | platform::vbExclamation,
                     learndlg::methodInfo(method_).caption);
    return false;
  }
  state_.table = table;
  // Picks up what the boxes hold before the new table is bound to setup_.
  readControls();
  // The callback holds its own copy of the table info, so it stays usable after this method
  // returns.
  setup_.columnStrings = [table](int column) {
    return learndlg::columnStrings(table.qdtPath, table.handle, column);
  };
  setup_.bindTable(table, tName);
  Combo1->clear();
  // A "pre" file beside the parameter file replaces it.
  std::error_code ec;
  // The last three characters are replaced, so "n12.prm" looks for "n12.pre". The length test
  // keeps size() - 3 from wrapping round on a shorter name. The move must come before the restore
  // below, which reads the file under its normal name.
  if (tName.size() >= 3) {
    const std::string pre = tName.substr(0, tName.size() - 3) + "pre";
    if (std::filesystem::exists(pre, ec)) Module2::moveFileOver(pre, tName);
  }
  state_.infoPath = tName;
  // A file that does not fit the table is neither read nor deleted; one that fits but cannot be
  // restored is removed. The error code keeps a failed removal from throwing.
  if (nodedlg::savedFileFits(tName, table) && !setup_.restoreParameters(tName)) std::filesystem::remove(tName, ec);
  showSetup();
  return true;
}

// Returns false after showing a message when a check fails, and otherwise the result of
// writeAndStart.
bool LearnForm::run(bool) {
  const auto& info = learndlg::methodInfo(method_);
  // The commit must come before readControls, which sees only the grid cells and not the open
  // editor.
  weightEditorCommit();
  readControls();
  learndlg::Focus focus = learndlg::Focus::None;
  std::string message;
  if (method_ == Method::Svm) {
    // The count stays 0 for a number target. Otherwise the column's distinct strings are counted,
    // with the column number turned from 1-based to 0-based.
    int32_t classes = 0;
    if (!setup_.isNumberTarget())
      classes = learndlg::columnStringCount(state_.table.qdtPath, state_.table.handle, setup_.target - 1);
    message = setup_.checkSvm(classes, focus);
    if (!message.empty()) QApplication::beep();
    // The class weights are checked only after the other Svm settings passed, so the first message
    // is not overwritten and the beep belongs to checkSvm alone.
    if (message.empty()) message = setup_.checkClassWeights(false);
  } else {
    message = setup_.checkParameters(focus);
  }
  // Accepted fields show their normal form even when a later one failed.
  showSetup();
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly | platform::vbExclamation, info.caption);
    // The focus is set after the message box has closed, so the user lands in the box to correct.
    if (focus == learndlg::Focus::Text1 && Text1) Text1->setFocus();
    if (focus == learndlg::Focus::Text3 && Text3) Text3->setFocus();
    return false;
  }
  return writeAndStart(info.caption, [&] { setup_.writeParameterFile(myQelnode); }, setup_.exportName(), info.library);
}

bool LearnForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return learndlg::makeScriptOptions(method_, fn, nd, infoFileName);
}

void LearnForm::closeEvent(QCloseEvent* event) {
  if (method_ != Method::Svm) {
    NodeForm::closeEvent(event);
    return;
  }
  // The SVM dialog writes no cancel record.
  state_ = {};
  // Calls QDialog directly and so passes over NodeForm's own close handling, which the other three
  // methods go through.
  QDialog::closeEvent(event);
}
