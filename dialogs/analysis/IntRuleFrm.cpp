/*
 * Drives a rule search in three tabs: thresholds, columns and conclusions, then keys and parents,
 * then the steps. Opening the third tab commits open editors and checks the entries; from there
 * Next writes a parameter file, runs the library and adds one drop-down list of rules per
 * successful step, whose chosen texts are the premises of the following one. currentStep_ marks
 * the step to go on from, and 0 starts afresh. The controls themselves hold the settings, and
 * savedState gathers them for the node's parameter file. Closing after a step run exports the
 * chain, while Exit converts the last result file.
 */
#include "dialogs/analysis/IntRuleFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <algorithm>
#include <filesystem>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/analysis/MyList.h"
#include "dialogs/analysis/RuleDialogParts.h"
#include "dialogs/analysis/RulePlugCall.h"
#include "execution/ScriptRun.h"
#include "model/DataFormatLink.h"
#include "framework/modClient.h"
#include "platform/MsgBox.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"
#include "model/NodeServices.h"

using platform::placeTwips;
using platform::twipsToPixels;

namespace {

// Columns of the conclusion grid.
constexpr int kRuleNameCol = 1;
constexpr int kRuleItemCol = 2;

int heightTwips(const QWidget* w) { return platform::pixelsToTwips(w->height()); }
int widthTwips(const QWidget* w) { return platform::pixelsToTwips(w->width()); }
int topTwips(const QWidget* w) { return platform::pixelsToTwips(w->y()); }

void message(const std::string& text) { platform::msgBox(text, platform::vbOKOnly | platform::vbExclamation, intrule::kCaption); }

}  // namespace

IntRuleFrm::IntRuleFrm(QWidget* parent) : NodeForm(parent) {
  TabStrip1 = platform::named(new QTabBar(this), "TabStrip1");
  for (const char* t : {"パラメータ設定", "オプション", "ルール導出"}) TabStrip1->addTab(QString::fromUtf8(t));
  Frame1 = platform::named(new QFrame(this), "Frame1");
  Frame3 = platform::named(new QFrame(this), "Frame3");
  Frame2 = platform::named(new QFrame(this), "Frame2");
  auto label = [](QWidget* parent, const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    placeTwips(l, left, top, 1800, 250);
  };
  const char* captions[] = {"最低サポート (%)", "最低信頼度 (%)", "Lift", "Conviction", "選び出す数"};
  QLineEdit** boxes[] = {&Text1, &Text2, &Text3, &Text4, &Text5};
  const char* names[] = {"Text1", "Text2", "Text3", "Text4", "Text5"};
  // A label and its box share the left edge 240 + i * 1900, which gives 240, 2140, 4040, 5940 and
  // 7840; the boxes are 1700 wide, so 200 twips stay free between them.
  for (int i = 0; i < 5; ++i) {
    label(Frame1, captions[i], 240 + i * 1900, 600);
    *boxes[i] = platform::named(new QLineEdit(Frame1), names[i]);
    placeTwips(*boxes[i], 240 + i * 1900, 900, 1700, 300);
  }
  label(Frame1, "対象列名", 240, 1800);
  label(Frame1, "結論", 2880, 1800);
  List1 = platform::named(new QListWidget(Frame1), "List1");
  MSFlexGrid1 = platform::named(new platform::FlexGrid(Frame1), "MSFlexGrid1");
  Combo2 = platform::named(new QComboBox(Frame1), "Combo2");
  Text7 = platform::named(new QLineEdit(Frame1), "Text7");
  Text7->setFrame(false);
  Combo2->hide();
  Combo2->installEventFilter(this);
  Text7->hide();
  MSFlexGrid2 = platform::named(new platform::FlexGrid(Frame3), "MSFlexGrid2");
  Combo5 = platform::named(new QComboBox(Frame3), "Combo5");
  Combo5->hide();
  label(Frame2, "結論", 240, 100);
  List2 = platform::named(new QListWidget(Frame2), "List2");
  Picture1 = platform::named(new QWidget(Frame2), "Picture1");
  Picture2 = platform::named(new QWidget(Picture1), "Picture2");
  VScroll1 = platform::named(new QScrollBar(Qt::Vertical, Frame2), "VScroll1");
  Command1 = platform::named(new QPushButton("Ｎｅｘｔ", this), "Command1");
  Command2 = platform::named(new QPushButton("Exit", this), "Command2");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");
  // Index 0 stays an empty placeholder in both vectors, so that columns and steps can be counted
  // from 1.
  Combo4.push_back(nullptr);
  Combo11.push_back(nullptr);

  connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) { tabClick(index + 1); });
  MSFlexGrid1->onClick = [this] { grid1Click(); };
  MSFlexGrid1->onLeaveCell = [this] { commitCellEditors(); };
  // The cell editors are separate widgets laid over the grid and do not move with it, so scrolling
  // commits and hides them.
  MSFlexGrid1->onScroll = [this] { commitCellEditors(); };
  MSFlexGrid1->onKeyDown = [this](int key, Qt::KeyboardModifiers) { grid1KeyDown(key); };
  MSFlexGrid2->onClick = [this] { grid2Click(); };
  MSFlexGrid2->onLeaveCell = [this] { grid2LeaveCell(); };
  MSFlexGrid2->onScroll = [this] { grid2LeaveCell(); };
  connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    list1MouseUp(List1->row(item), QApplication::keyboardModifiers());
  });
  connect(List2, &QListWidget::itemClicked, this, [this] { list2Click(); });
  // The scroll value is in twips, so a value of 500 moves the panel up by the height of one step.
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { Picture2->move(0, -twipsToPixels(v)); });
  connect(Command1, &QPushButton::clicked, this, [this] { nextClick(); });
  connect(Command2, &QPushButton::clicked, this, [this] { exitClick(); });
  connect(Command3, &QPushButton::clicked, this, [this] { helpClick(); });
  resize(twipsToPixels(11000), twipsToPixels(8000));
  initEnvSet();
}

IntRuleFrm::~IntRuleFrm() = default;

void IntRuleFrm::initEnvSet() {
  state_.table = {};
  itemListLoaded_.clear();
  List1->clear();
  List2->clear();
  setWindowTitle(QString::fromUtf8(intrule::kCaption));
  VScroll1->setFixedWidth(twipsToPixels(250));
  VScroll1->setPageStep(100);
  VScroll1->hide();
  for (QLineEdit* t : {Text1, Text2, Text3, Text4}) t->setText("0");
  Text5->setText("10");
  Frame1->show();
  Frame2->hide();
  Frame3->hide();
  Picture2->move(0, 0);
  layoutControls();
  platform::FlexGrid& g = *MSFlexGrid1;
  // The grid's fixed first column is kept out of sight.
  g.setCols(3);
  g.setRows(2);
  g.setColWidth(0, 0);
  g.setText(0, kRuleNameCol, "列名");
  g.setText(0, kRuleItemCol, "項目名");
  g.setText(1, kRuleNameCol, "");
  g.setText(1, kRuleItemCol, "");
  g.setRowHeight(1, platform::pixelsToTwips(Combo2->sizeHint().height()));
  // The columns share the grid 1 to 2, each 100 twips short of its part: a width of 6000 gives
  // 1900 and 3900.
  g.setColWidth(kRuleNameCol, static_cast<int>(widthTwips(&g) / 3.0 - 100));
  g.setColWidth(kRuleItemCol, static_cast<int>(widthTwips(&g) * 2 / 3.0 - 100));
  listAnchor_ = 0;
}

// ---- Binding --------------------------------------------------------------

bool IntRuleFrm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  // Binds a new input: the name lists, the item lists and the key grid are rebuilt from its
  // columns before a fitting saved file is read, since the restore sets ticks and cells that must
  // already exist.
  state_.parflg = parflg;
  state_.inputData = data;
  nodedlg::TableInfo table;
  if (!nodedlg::readTableInfo(data, table)) return false;
  state_.table = table;
  const int n = table.nCols;
  Combo2->clear();
  List1->clear();
  for (const auto& name : table.names) {
    Combo2->addItem(QString::fromStdString(name));
    auto* item = new QListWidgetItem(QString::fromStdString(name), List1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // One flag and one item list per column, both counted from 1; the lists are filled later, at the
  // first click on an item cell.
  itemListLoaded_.assign(n + 1, false);
  for (size_t i = 1; i < Combo4.size(); ++i) delete Combo4[i];
  Combo4.assign(1, nullptr);
  for (int i = 1; i <= n; ++i) {
    auto* list = new MyList(Frame1);
    list->hide();
    Combo4.push_back(list);
  }
  analysisdlg::fillParentCombo(*Combo5, table.names);
  analysisdlg::setUpKeyGrid(*MSFlexGrid2, table.names, {1500, 1500, 1500},
                            platform::pixelsToTwips(Combo5->sizeHint().height()));
  state_.infoPath = tName;
  if (nodedlg::savedFileFits(tName, table)) readNodeParameterFile(tName);
  return true;
}

// ---- Layout ---------------------------------------------------------------

void IntRuleFrm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

// Places the controls for the present window size. Sizes that could turn negative in a small
// window are cut to 0, and the buttons are set from the right edge by the width they need: at
// 11000 with both 800 wide, Exit starts at 9600 and Next at 8700.
void IntRuleFrm::layoutControls() {
  const int w = widthTwips(this), h = heightTwips(this);
  placeTwips(TabStrip1, 100, 100, w - 200, 400);
  // Buttons at the right edge are as wide as their captions need.
  const int helpW = platform::atLeastContentTwips(Command3, 850);
  const int nextW = platform::atLeastContentTwips(Command1, 800), exitW = platform::atLeastContentTwips(Command2, 800);
  placeTwips(Command3, w - 100 - helpW, 50, helpW, 350);
  for (QFrame* f : {Frame1, Frame2, Frame3}) placeTwips(f, 200, 600, w - 400, h - 800);
  const int fw = widthTwips(Frame1), fh = heightTwips(Frame2);
  placeTwips(MSFlexGrid1, 2880, 2160, std::max(0, fw - 3000), std::max(0, fh - 2400));
  placeTwips(MSFlexGrid2, 100, 100, std::max(0, fw - 200), std::max(0, fh - 200));
  placeTwips(List1, 240, 2160, 2415, std::max(0, fh - 2400));
  placeTwips(List2, 240, 400, std::max(0, fw - 1300), 600);
  placeTwips(Picture1, 240, 1080, std::max(0, fw - 480), std::max(0, fh - 1700));
  Picture2->setGeometry(0, Picture2->y(), Picture1->width(), std::max(Picture2->height(), Picture1->height()));
  placeTwips(Command2, w - 600 - exitW, h - 1300, exitW, 350);
  placeTwips(Command1, w - 700 - exitW - nextW, h - 1300, nextW, 350);
  Command1->raise();
  Command2->raise();
  for (size_t i = 1; i < Combo11.size(); ++i)
    Combo11[i]->setFixedWidth(twipsToPixels(std::max(0, fw - 900)));
  fitStepPanel();
  updateStepScrollBar();
}

// Reckons 500 twips per step plus 1800 spare, so 3 steps need 3300. A panel that ends above that
// grows; otherwise, if the need is below the height free in the frame, view and panel are both set
// to that height and the scroll offset goes back to 0.
void IntRuleFrm::fitStepPanel() {
  const int needed = 500 * stepCount_ + 1800;
  const int bottom = topTwips(Picture2) + heightTwips(Picture2);
  if (needed > bottom) {
    Picture2->resize(Picture2->width(), twipsToPixels(needed));
  } else if (needed < heightTwips(Frame2) - 1700) {
    const int px = twipsToPixels(heightTwips(Frame2) - 1700);
    Picture1->resize(Picture1->width(), px);
    Picture2->setGeometry(0, 0, Picture2->width(), px);
  }
}

// Shows the bar when the panel is taller than its view and takes the bar's width off the view. The
// range is the hidden height in twips, and the value goes to the end so that the newest step is in
// sight.
void IntRuleFrm::updateStepScrollBar() {
  const bool taller = Picture2->height() > Picture1->height();
  if (taller) Picture1->resize(twipsToPixels(widthTwips(Frame2) - 480 - widthTwips(VScroll1)), Picture1->height());
  placeTwips(VScroll1, 240 + widthTwips(Picture1), 1080, widthTwips(VScroll1), heightTwips(Picture1));
  VScroll1->setMaximum(std::max(0, heightTwips(Picture2) - heightTwips(Picture1)));
  VScroll1->setVisible(taller);
  if (taller) VScroll1->setValue(VScroll1->maximum());
}

// ---- Conclusion grid --------------------------------------------------------

void IntRuleFrm::grid1Click() {
  // Opens the editor that suits the clicked cell: the column list in the name column, and in the
  // item column either the column's item list or, if that has at most one row, a plain text box.
  platform::FlexGrid& g = *MSFlexGrid1;
  if (g.Col() != g.ColSel() || g.Row() != g.RowSel()) return;
  const int row = g.Row();
  auto place = [&](QWidget* w) {
    w->setGeometry(g.x() + twipsToPixels(g.CellLeft()), g.y() + twipsToPixels(g.CellTop()),
                   twipsToPixels(g.CellWidth()), std::max(w->sizeHint().height(), twipsToPixels(g.CellHeight())));
    w->show();
    w->raise();
    w->setFocus();
  };
  if (g.Col() == kRuleNameCol) {
    place(Combo2);
    Combo2->setCurrentText(QString::fromStdString(g.text(row, kRuleNameCol)));
  } else if (g.Col() == kRuleItemCol) {
    // findText gives -1 for a name the list lacks, so c becomes 0 and no item editor opens;
    // otherwise c counts from 1 like Combo4.
    const int c = Combo2->findText(QString::fromStdString(g.text(row, kRuleNameCol)), Qt::MatchExactly) + 1;
    if (c <= 0) return;
    // The items are fetched at first need; the second test catches a failed fetch, which is tried
    // again at the next click.
    if (!itemListLoaded_[c]) loadItemList(c);
    if (!itemListLoaded_[c]) return;
    if (Combo4[c]->list().size() > 1) {
      place(Combo4[c]);
      Combo4[c]->setText(g.text(row, kRuleItemCol));
    } else {
      place(Text7);
      Text7->setText(QString::fromStdString(g.text(row, kRuleItemCol)));
    }
  }
  // A click on the last row adds an empty one below it, so that a further conclusion has a place.
  if (row == g.Rows() - 1) {
    g.setRows(g.Rows() + 1);
    g.setRowHeight(g.Rows() - 1, platform::pixelsToTwips(Combo2->sizeHint().height()));
  }
}

void IntRuleFrm::loadItemList(int column) {
  if (analysisdlg::loadItemList(*Combo4[column], state_.table, column, intrule::kCaption)) itemListLoaded_[column] = true;
}

// Writes the visible editor's text into the grid's current cell and hides it. It must therefore
// run while the edited cell is still current; tabClick and nextClick call it before they use the
// conclusions.
void IntRuleFrm::commitCellEditors() {
  platform::FlexGrid& g = *MSFlexGrid1;
  const int row = g.Row(), col = g.Col();
  if (!Combo2->isHidden()) {
    const std::string text = Combo2->currentText().toStdString();
    if (text != g.text(row, col)) {
      g.setText(row, col, text);
      if (col + 1 < g.Cols()) g.setText(row, col + 1, "");  // the item belonged to the old column
    }
    Combo2->hide();
  }
  if (!Text7->isHidden()) {
    g.setText(row, col, Text7->text().toStdString());
    Text7->hide();
  }
  for (size_t i = 1; i < Combo4.size(); ++i)
    if (!Combo4[i]->isHidden()) {
      g.setText(row, col, Combo4[i]->Text());
      Combo4[i]->hide();
      Combo4[i]->closeDList();
      break;
    }
}

// Hiding without a commit discards the choice, because commitCellEditors looks at visible editors
// only.
void IntRuleFrm::combo2KeyDown(int key) {
  if (analysisdlg::isDeleteKey(key)) Combo2->hide();
}

void IntRuleFrm::grid1KeyDown(int key) {
  commitCellEditors();
  if (analysisdlg::isDeleteKey(key)) deleteConclusionRows();
}

void IntRuleFrm::deleteConclusionRows() { analysisdlg::deleteSelectedRows(*MSFlexGrid1); }

std::vector<intrule::Conclusion> IntRuleFrm::conclusionRows() const {
  std::vector<intrule::Conclusion> rows;
  for (int r = 1; r < MSFlexGrid1->Rows(); ++r) rows.push_back({MSFlexGrid1->text(r, kRuleNameCol), MSFlexGrid1->text(r, kRuleItemCol)});
  return rows;
}

// No list at all means that the rows could not be turned into conclusions, and the old ones are
// gone by then. Success sets currentStep_ to 0, so the next run starts at step 1 with the new
// conclusions.
bool IntRuleFrm::makeConclusionList() {
  conclusionList_.clear();
  List2->clear();
  auto list = intrule::makeConclusionList(state_.table.names, conclusionRows());
  if (!list) return false;
  conclusionList_ = list->list;
  for (const auto& item : list->items) List2->addItem(QString::fromStdString(item));
  currentStep_ = 0;
  return true;
}

// ---- Targets, keys and parents ---------------------------------------------

std::vector<bool> IntRuleFrm::tickedColumns() const {
  std::vector<bool> out;
  for (int i = 0; i < List1->count(); ++i) out.push_back(List1->item(i)->checkState() == Qt::Checked);
  return out;
}

// A Shift click copies the anchor's tick to the rows up to the clicked one, in either direction:
// anchor 2 and click 5 set 3, 4 and 5, anchor 5 and click 2 set 4, 3 and 2. Real columns are
// unticked afterwards, so that a range cannot bring them in, and are named in one message.
void IntRuleFrm::list1MouseUp(int index, Qt::KeyboardModifiers shift) {
  if (index < 0 || index >= List1->count()) return;
  if (index != listAnchor_ && shift == Qt::ShiftModifier) {
    const Qt::CheckState anchorState = List1->item(listAnchor_)->checkState();
    const int step = index > listAnchor_ ? 1 : -1;
    for (int i = listAnchor_ + step; i != index + step; i += step) List1->item(i)->setCheckState(anchorState);
  }
  listAnchor_ = index;
  std::vector<std::string> real;
  for (int i = 0; i < List1->count(); ++i) {
    if (List1->item(i)->checkState() != Qt::Checked || state_.table.types[i] != nodedlg::kTypeReal) continue;
    List1->item(i)->setCheckState(Qt::Unchecked);
    real.push_back(state_.table.names[i]);
  }
  if (!real.empty()) message("実数列(" + nodedlg::joinComma(real) + ")は対象列に出来ません。");
}

// The picture in the cell is the key flag itself; there is no second copy to keep in step.
bool IntRuleFrm::keyMarked(int row) const { return MSFlexGrid2->hasCellPicture(row, 1); }

void IntRuleFrm::setKeyMark(int row, bool on) {
  MSFlexGrid2->setCellPicture(row, 1, on ? analysisdlg::checkMarkPicture() : QIcon());
}

std::vector<bool> IntRuleFrm::keyColumns() const {
  std::vector<bool> out;
  for (int r = 1; r < MSFlexGrid2->Rows(); ++r) out.push_back(keyMarked(r));
  return out;
}

std::vector<std::string> IntRuleFrm::parentNames() const {
  std::vector<std::string> out;
  for (int r = 1; r < MSFlexGrid2->Rows(); ++r) out.push_back(MSFlexGrid2->text(r, 2));
  return out;
}

// Toggles the key mark in column 1, refusing real columns, or opens the parent list over column 2.
// Table entries start at 0, hence row - 1.
void IntRuleFrm::grid2Click() {
  platform::FlexGrid& g = *MSFlexGrid2;
  if (g.Col() != g.ColSel() || g.Row() != g.RowSel() || g.Row() < 1) return;
  const int row = g.Row();
  if (g.Col() == 1) {
    if (keyMarked(row)) {
      setKeyMark(row, false);
    } else if (state_.table.types[row - 1] == nodedlg::kTypeReal) {
      message("実数列(" + state_.table.names[row - 1] + ")はキー列に出来ません。");
    } else {
      setKeyMark(row, true);
    }
  } else if (g.Col() == 2) {
    Combo5->move(g.x() + twipsToPixels(g.CellLeft()), g.y() + twipsToPixels(g.CellTop()));
    Combo5->setCurrentText(QString::fromStdString(g.text(row, 2)));
    Combo5->show();
    Combo5->raise();
  } else {
    return;
  }
  currentStep_ = 0;  // the next step starts again at step 1
}

void IntRuleFrm::grid2LeaveCell() {
  if (Combo5->isHidden()) return;
  MSFlexGrid2->setText(MSFlexGrid2->Row(), MSFlexGrid2->Col(), Combo5->currentText().toStdString());
  Combo5->hide();
}

// A key column can be neither a target nor a conclusion. On a conflict the user is asked, and No
// leaves everything as it was; Yes lets the key win, which removes the tick and the conclusion
// rows of that column.
bool IntRuleFrm::checkKeyColumns() {
  const auto keys = keyColumns();
  const auto ticked = tickedColumns();
  const auto rows = conclusionRows();
  bool conflict = false;
  for (size_t r = 0; r < keys.size() && !conflict; ++r) {
    if (!keys[r]) continue;
    for (const auto& c : rows) conflict = conflict || c.column == state_.table.names[r];
    conflict = conflict || (r < ticked.size() && ticked[r]);
  }
  if (conflict && platform::msgBox("キー列が対象列・結論に指定されています。変更しますか？",
                                   platform::vbYesNo | platform::vbQuestion, intrule::kCaption) != platform::vbYes)
    return false;
  for (size_t r = 0; r < keys.size(); ++r) {
    if (!keys[r]) continue;
    List1->item(static_cast<int>(r))->setCheckState(Qt::Unchecked);
    // Rows are removed from the bottom up, so that the ones still to be tested keep their numbers.
    for (int g = MSFlexGrid1->Rows() - 1; g >= 1; --g)
      if (MSFlexGrid1->text(g, kRuleNameCol) == state_.table.names[r]) {
        // The header and one row must remain for input, so the last row is emptied instead of
        // removed.
        if (MSFlexGrid1->Rows() > 2) {
          MSFlexGrid1->RemoveItem(g);
        } else {
          MSFlexGrid1->setText(g, kRuleNameCol, "");
          MSFlexGrid1->setText(g, kRuleItemCol, "");
        }
      }
  }
  return true;
}

// ---- Tabs ------------------------------------------------------------------

bool IntRuleFrm::checkThresholds() {
  // Tests the boxes in order and stops at the first fault. A box that passes is rewritten in
  // normal form at once, so earlier boxes may have changed even when the result is false.
  struct Check {
    QLineEdit* box;
    double low, high;
    const char* text;
  };
  const Check checks[] = {
      {Text1, 0, 100, "最低サポートには0～100の範囲の数値を指定してください."},
      {Text2, 0, 100, "最低信頼度には0～100の間の数値を選択してください."},
      {Text3, 0, 1e308, "Liftには0以上の数値を指定してください."},
      {Text4, 0, 1e308, "Convictionには0以上の数値を指定してください."},
  };
  for (const auto& c : checks) {
    const std::string t = c.box->text().toStdString();
    double v = 0;
    if (!learndlg::isNumberText(t, v) || v < c.low || v > c.high) {
      message(c.text);
      return false;
    }
    c.box->setText(QString::fromStdString(nodedlg::formatReal(v)));
  }
  const std::string count = Text5->text().toStdString();
  double v = 0;
  // The count must be a whole number above 0: 0 fails v <= 0, and 2.5 differs from its whole part
  // 2.
  if (!nodedlg::isLongString(count) || !learndlg::isNumberText(count, v) || v <= 0 || v != static_cast<int64_t>(v)) {
    message("選び出す数には0より大きい整数を指定してください.");
    return false;
  }
  Text5->setText(QString::number(static_cast<qlonglong>(v)));
  return true;
}

// Tabs 1 and 2 open freely. Tab 3 opens only after the keys, the conclusions, the targets and the
// thresholds pass in this order; a fault shows its message and leads back to the first tab,
// whereas a declined key question stays on the frame in view.
void IntRuleFrm::tabClick(int tab) {
  auto showOnly = [&](QFrame* f) {
    for (QFrame* x : {Frame1, Frame2, Frame3}) x->setVisible(x == f);
  };
  if (tab == 1) showOnly(Frame1);
  if (tab == 2) showOnly(Frame3);
  if (tab != 3) {
    TabStrip1->setCurrentIndex(tab - 1);
    return;
  }
  commitCellEditors();
  if (!checkKeyColumns()) {
    TabStrip1->setCurrentIndex(!Frame3->isHidden() ? 1 : 0);
    return;
  }
  bool ok = true;
  if (!makeConclusionList()) {
    message("結論の指定に不備があります。");
    ok = false;
  } else if (List2->count() == 0) {
    message("結論が設定されていません。");
    ok = false;
  } else {
    const auto ticked = tickedColumns();
    if (std::find(ticked.begin(), ticked.end(), true) == ticked.end()) {
      message("対象列が設定されていません。");
      ok = false;
    } else {
      ok = checkThresholds();
    }
  }
  if (!ok) {
    showOnly(Frame1);
    TabStrip1->setCurrentIndex(0);
    return;
  }
  showOnly(Frame2);
  TabStrip1->setCurrentIndex(2);
}

// ---- Steps -----------------------------------------------------------------

void IntRuleFrm::stepGotFocus(int i) {
  // Makes the focused step the one to go on from and lifts its list above the others in the panel.
  if (i < 1 || i > stepCount_) return;
  currentStep_ = i;
  Combo11[i]->raise();
}

bool IntRuleFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Combo2 && event->type() == QEvent::KeyPress) combo2KeyDown(static_cast<QKeyEvent*>(event)->key());
  for (int i = 1; i <= stepCount_; ++i) {
    if (watched != Combo11[i]->Text1) continue;
    if (event->type() == QEvent::FocusIn) stepGotFocus(i);
    if (event->type() == QEvent::FocusOut) {
      Combo11[i]->closeDList();
      Combo11[i]->lower();
    }
  }
  return NodeForm::eventFilter(watched, event);
}

// Removes lists from the end until keep are left. Combo11 holds one entry more than stepCount_,
// the placeholder at 0, and both shrink together; keep must not be negative, or the placeholder
// itself would go.
void IntRuleFrm::dropStepLists(int keep) {
  while (stepCount_ > keep) {
    delete Combo11.back();
    Combo11.pop_back();
    --stepCount_;
  }
}

bool IntRuleFrm::writeStepParameterFile() {
  const std::string parents = intrule::parentList(parentNames(), state_.table.names, tickedColumns());
  if (!intrule::parentsWithoutLoop(parentNames(), state_.table.names)) message("親子関係がLoopを形成しています。");
  if (parents.empty()) {
    message("パラメータファイルを作成できません。");
    return false;
  }
  intrule::StepFile f;
  f.inputFile = analysisdlg::serverPath(state_.table.qdtPath);
  f.resultFile = analysisdlg::serverPath(myResultFile);
  f.parents = parents;
  f.keys = intrule::keyColumnList(keyColumns());
  f.support = Text1->text().toStdString();
  f.confidence = Text2->text().toStdString();
  f.lift = Text3->text().toStdString();
  f.conviction = Text4->text().toStdString();
  f.count = Text5->text().toStdString();
  std::vector<std::string> texts;
  // The chosen texts are read before dropStepLists deletes the lists behind the current step. With
  // 4 steps and the focus on 2, steps 3 and 4 go and the new run becomes step 3; a currentStep_ of
  // 0 drops them all.
  for (int i = 1; i <= stepCount_; ++i) texts.push_back(Combo11[i]->Text());
  f.premises = intrule::premiseList(texts, currentStep_);
  dropStepLists(std::max(0, currentStep_));
  f.conclusions = conclusionList_;
  f.workMemory = nodedlg::workMemoryMB();
  stepFile_ = Module2::getTempFileName();
  if (stepFile_.empty() || !platform::writeTextLines(stepFile_, intrule::stepFileLines(f))) {
    message("パラメータファイルを作成できません。");
    return false;
  }
  return true;
}

// Runs one step and adds its list only if the result code is 0. A negative code prints nothing, a
// positive one prints its message, and both leave the steps as writeStepParameterFile left them.
void IntRuleFrm::nextClick() {
  const auto ticked = tickedColumns();
  if (std::find(ticked.begin(), ticked.end(), true) == ticked.end()) {
    message("対象列が選択されていません。");
    return;
  }
  commitCellEditors();
  for (int i = 1; i <= stepCount_; ++i)
    if (Combo11[i]->isOpen()) {
      Combo11[i]->closeDList();
      break;
    }
  if (!writeStepParameterFile()) return;
  analysisdlg::fillRulePlugCall(call_, "interactive", "InteractPlug.dll", state_.table.handle, stepFile_);
  runLibrary(intrule::kCaption);
  // Set whatever the result, so that closing exports the chain after a failed step too.
  stepRan_ = true;
  // The server hands the input sheet back in the first slot.
  if (!call_.lngArgs.empty() && call_.lngArgs[0] != 0) state_.table.handle = call_.lngArgs[0];
  const std::string result = initGS::runResultFilePath();
  const int32_t code = intrule::readRunResultCode(result);
  if (code >= 0) {
    shellHooks::prtMessage("Interactive Rule");
    shellHooks::prtMessage(Module2::getRunResultMessage(code));
  }
  if (code != 0) return;
  // The count goes up first because addStepList uses it as the number of the new step; if no list
  // results, addStepList takes it back.
  ++stepCount_;
  addStepList();
}

// Reads the result file and appends a list for step stepCount_. When the file comes from a server,
// the old local copy is removed before the fetch, so that a failed transfer cannot pass off the
// previous step's rules as new.
void IntRuleFrm::addStepList() {
  auto& client = modClient::services();
  if (!Module2::isStandAlone() && client.getFileFromServer) {
    std::error_code ec;
    std::filesystem::remove(myResultFile, ec);
    if (!client.toServerPath || !client.getFileFromServer(client.toServerPath(myResultFile), myResultFile)) {
      --stepCount_;
      return;
    }
  }
  const int k = stepCount_;
  auto rows = intrule::readStepRows(myResultFile, k);
  // The first row is the heading, so fewer than two rows hold no rule.
  if (!rows || rows->size() < 2) {
    --stepCount_;  // no rule: no new list
    return;
  }
  auto* list = new MyList(Picture2);
  list->setObjectName("Combo11");
  list->setNCols(5);
  list->setList(*rows);
  list->setEnable(true);
  const int fw = widthTwips(Frame2);
  // Steps are 500 twips apart and 400 high, so step 3 starts at 1000.
  placeTwips(list, 50, 500 * (k - 1), std::max(0, fw - 900), 400);
  // The four narrow columns take 4160 together and the rule text gets fw - 5300, which leaves 240
  // of the list's width free.
  list->setCellwidths({std::max(0, fw - 5300), 1040, 1040, 1040, 1040});
  list->setText((*rows)[1][0]);
  // The list must be in Combo11 before the focus moves, since stepGotFocus looks it up by its
  // number.
  Combo11.push_back(list);
  list->Text1->installEventFilter(this);
  list->show();
  list->raise();
  list->setFocus();
  stepGotFocus(k);
  fitStepPanel();
  updateStepScrollBar();
}

// ---- Exit and unload -----------------------------------------------------------

void IntRuleFrm::exitClick() {
  // Rewrites the result with a new heading and formatted rules into a temporary text, then runs a
  // script built from that path and a .qdt target beside the result, so dir/a.txt gives dir/a.qdt.
  // A missing or unreadable result ends quietly after the form is hidden.
  hide();
  if (!platform::fileExists(myResultFile)) return;
  auto lines = platform::readTextLines(myResultFile);
  if (!lines) return;
  const std::string temp = Module2::getTempFileName() + ".txt";
  std::vector<std::string> out{intrule::kRuleHeader};
  const auto conclusions = conclusionRows();
  for (size_t i = 1; i < lines->size(); ++i)
    if (!(*lines)[i].empty()) out.push_back(intrule::formatRuleLine((*lines)[i], state_.table.names, conclusions));
  if (!platform::writeTextLines(temp, out)) return;
  const std::filesystem::path result(myResultFile);
  const std::string target = result.parent_path().string() + "/" + result.stem().string() + ".qdt";
  const std::string script = intrule::exitScript(temp, target);
  if (script.empty()) {
    message(intrule::refusedPathMessage(platform::fitsScriptText(target) ? temp : target));
    return;
  }
  execution::scriptRun::runExprEvalOnText(script, "a", "IntRuleFrm");
}

void IntRuleFrm::helpClick() { showHelp(intrule::kCaption); }

void IntRuleFrm::closeEvent(QCloseEvent* event) {
  // No cancel record: an unload without a step leaves everything as it was.
  if (stepRan_) {
    // A failed export is reported and logged but does not keep the window open.
    try {
      exportRuleChain();
    } catch (...) {
      nodeservice::prtMessage("ルールチェーンを書き出すことができませんでした。");
      platform::logCaught("writing the rule chain on closing");
    }
  }
  stepRan_ = false;
  QDialog::closeEvent(event);
}

intrule::Saved IntRuleFrm::savedState() const {
  intrule::Saved s;
  for (QLineEdit* t : {Text1, Text2, Text3, Text4, Text5}) s.texts.push_back(t->text().toStdString());
  s.ticked = tickedColumns();
  s.keys = keyColumns();
  s.parents = parentNames();
  s.conclusions = conclusionRows();
  return s;
}

void IntRuleFrm::writeNodeParameterFile(const std::string& path) {
  intrule::writeNodeParameterFile(path, state_.table.names, state_.table.types, savedState());
}

// Restores in two stages: the boxes as far as texts were read, then the lists if the file held
// them. Without the lists, ticks, keys, parents and conclusions stay as they are.
void IntRuleFrm::readNodeParameterFile(const std::string& path) {
  const intrule::Saved s = intrule::readNodeParameterFile(path, state_.table.names.size());
  QLineEdit* boxes[] = {Text1, Text2, Text3, Text4, Text5};
  for (size_t i = 0; i < s.texts.size() && i < 5; ++i) boxes[i]->setText(QString::fromStdString(s.texts[i]));
  if (!s.listsRead) return;
  for (size_t i = 0; i < s.ticked.size(); ++i)
    List1->item(static_cast<int>(i))->setCheckState(s.ticked[i] ? Qt::Checked : Qt::Unchecked);
  for (size_t i = 0; i < s.keys.size(); ++i) setKeyMark(static_cast<int>(i) + 1, s.keys[i]);
  for (size_t i = 0; i < s.parents.size(); ++i) MSFlexGrid2->setText(static_cast<int>(i) + 1, 2, s.parents[i]);
  platform::FlexGrid& g = *MSFlexGrid1;
  for (size_t i = 0; i < s.conclusions.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    // The grid grows as needed: the third conclusion lands in row 3 and asks for 4 rows, the
    // header included.
    if (row >= g.Rows()) g.setRows(row + 1);
    g.setText(row, kRuleNameCol, s.conclusions[i].column);
    g.setText(row, kRuleItemCol, s.conclusions[i].item);
  }
}

// Saves the settings, turns the steps' lists into text lines and passes them as a temporary file
// to an import form. Without a temporary file or a form, or after a failed load, it ends quietly
// with the settings already saved.
void IntRuleFrm::exportRuleChain() {
  writeNodeParameterFile(state_.infoPath);
  std::vector<std::string> items;
  for (int i = 0; i < List2->count(); ++i) items.push_back(List2->item(i)->text().toStdString());
  std::string conclusionText;
  for (size_t i = 0; i < items.size(); ++i) conclusionText += (i ? "+" : "") + items[i];
  std::vector<intrule::StepList> lists;
  for (int i = 1; i <= stepCount_; ++i) lists.push_back({Combo11[i]->list(), Combo11[i]->Text()});
  int32_t rows = 0;
  const auto lines = intrule::ruleChainLines(lists, currentStep_, conclusionText, rows);
  const std::string temp = Module2::getTempFileName();
  if (temp.empty() || !platform::writeTextLines(temp, lines)) return;
  auto& make = dataFormatHooks().newDataImportForm;
  std::unique_ptr<DataImportForm> import = make ? make() : nullptr;
  if (!import) return;
  const std::string parameters = Module2::getTempFileName();
  // ruleChainLines fills rows; a count above 0 is passed on, otherwise the file is loaded without
  // one.
  const bool loaded = rows > 0 ? import->loadQdtFileCore(temp, parameters, rows) : import->loadQdtFile(temp, parameters);
  if (!loaded) return;
  if (!state_.infoPath.empty() && platform::fileExists(state_.infoPath))
    import->run(false);
  else
    import->showModal();
}

bool IntRuleFrm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return intrule::makeScriptOptions(fn, nd, infoFileName);
}
