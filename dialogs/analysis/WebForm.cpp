/*
 * Lets the user list column and item pairs with a node number each, mark key columns and set four
 * thresholds, then runs the diagram library on them. The widgets themselves hold this state: it is
 * read from them when a file is written and put back when a saved one is loaded. Cell editors
 * float over MSFlexGrid1, and their text counts only once it is committed to the current cell, so
 * run commits before it reads. loadObject must come first, since it sizes the lists and both grids
 * to the table. run then writes the run file and the saved parameters, calls the library and shows
 * the diagram.
 */
#include "dialogs/analysis/WebForm.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <algorithm>
#include <filesystem>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/analysis/MyList.h"
#include "dialogs/analysis/RuleDialogParts.h"
#include "dialogs/analysis/RulePlugCall.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"

using platform::placeTwips;
using platform::twipsToPixels;
using webdlg::NodeRow;

namespace {

// Both minimums are in twips; at 96 dpi (15 twips to a pixel) 5820 is 388 pixels.
constexpr int kMinWidth = 5820;
constexpr int kMinHeight = 5685;
// Columns of the node grid (its fixed first column is kept out of sight).
constexpr int kWebNameCol = 1;
// Must stay directly right of kWebNameCol, because grid1LeaveCell empties col + 1 when a column
// name changes.
constexpr int kWebItemCol = 2;
constexpr int kNodeCol = 3;

int twips(int pixels) { return platform::pixelsToTwips(pixels); }
// isVisible would also be false while the parent frame or the form is hidden, and an open editor
// would then go uncommitted.
bool shown(const QWidget* w) { return !w->isHidden(); }

}  // namespace

WebForm::WebForm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
  setMinimumSize(twipsToPixels(kMinWidth), twipsToPixels(kMinHeight));
  TabStrip1 = platform::named(new QTabBar(this), "TabStrip1");
  TabStrip1->addTab("パラメータ設定");
  TabStrip1->addTab("オプション");
  Frame1 = platform::named(new QFrame(this), "Frame1");
  Frame2 = platform::named(new QFrame(this), "Frame2");
  const char* captions[] = {"最低ｻﾎﾟｰﾄ (%)", "最低信頼度 (%)", "Lift", "Conviction"};
  // Text2 is left out because it is a cell editor of MSFlexGrid1. The boxes stand 1400 twips
  // apart, so Text4 (i = 2) starts at 200 + 2 * 1400 = 3000.
  QLineEdit** boxes[] = {&Text1, &Text3, &Text4, &Text5};
  const char* names[] = {"Text1", "Text3", "Text4", "Text5"};
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(QString::fromUtf8(captions[i]), this);
    placeTwips(l, 200 + i * 1400, 600, 1300, 250);
    *boxes[i] = platform::named(new QLineEdit(this), names[i]);
    placeTwips(*boxes[i], 200 + i * 1400, 850, 1200, 300);
  }
  MSFlexGrid1 = platform::named(new platform::FlexGrid(Frame1), "MSFlexGrid1");
  Combo2 = platform::named(new QComboBox(Frame1), "Combo2");
  Text2 = platform::named(new QLineEdit(Frame1), "Text2");
  Text2->setFrame(false);
  Combo3 = platform::named(new QComboBox(Frame1), "Combo3");
  MSFlexGrid2 = platform::named(new platform::FlexGrid(Frame2), "MSFlexGrid2");
  Combo4 = platform::named(new QComboBox(Frame2), "Combo4");
  for (QWidget* w : {static_cast<QWidget*>(Combo2), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Combo3),
                     static_cast<QWidget*>(Combo4)})
    w->hide();
  Combo2->installEventFilter(this);
  Combo3->installEventFilter(this);
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");
  // Entry 0 stays null so that an item list has the same index as its column number, which counts
  // from 1. Loops over Combo11 therefore start at 1.
  Combo11.push_back(nullptr);

  setWindowTitle(QString::fromUtf8(webdlg::kCaption));
  for (QLineEdit* t : {Text1, Text3, Text4, Text5}) t->setText("0");
  // The node list starts with a single number; combo3Chosen lengthens it.
  Combo3->addItem("1");
  Frame1->show();
  Frame2->hide();

  // tabBarClicked counts tabs from 0 and tabClick from 1, so the second tab arrives as 2.
  connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) { tabClick(index + 1); });
  MSFlexGrid1->onClick = [this] { grid1Click(); };
  MSFlexGrid1->onLeaveCell = [this] { grid1LeaveCell(false); };
  MSFlexGrid1->onScroll = [this] { grid1LeaveCell(true); };
  MSFlexGrid1->onKeyDown = [this](int key, Qt::KeyboardModifiers) { grid1KeyDown(key); };
  MSFlexGrid2->onClick = [this] { grid2Click(); };
  auto commitParent = [this] {
    if (!shown(Combo4)) return;
    MSFlexGrid2->setText(MSFlexGrid2->Row(), MSFlexGrid2->Col(), Combo4->currentText().toStdString());
    Combo4->hide();
  };
  MSFlexGrid2->onLeaveCell = commitParent;
  MSFlexGrid2->onScroll = commitParent;
  // activated fires only on a choice by the user, so setting the text in grid1Click does not
  // lengthen the list.
  connect(Combo3, &QComboBox::activated, this, [this] { combo3Chosen(); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(webdlg::kCaption); });
  // Comes last because the resize leads to layoutControls, which touches the widgets made above.
  resize(twipsToPixels(7000), twipsToPixels(6500));
}

WebForm::~WebForm() = default;

// ---- Binding and layout ------------------------------------------------------

bool WebForm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  nodedlg::TableInfo table;
  // On failure the grids and lists stay as they were, though parflg and inputData have already
  // changed.
  if (!nodedlg::readTableInfo(data, table)) return false;
  state_.table = table;
  const int n = table.nCols;
  Combo2->clear();
  // Filled in table order, because grid1Click derives the column number from the position of a
  // name in this combo.
  for (const auto& name : table.names) Combo2->addItem(QString::fromStdString(name));
  itemListLoaded_.assign(n + 1, false);
  // The lists are children of Frame1 and would otherwise pile up there with each load. The assign
  // below drops the deleted pointers at once. For a table of 3 columns Combo11 ends with 4
  // entries, the first one null.
  for (size_t i = 1; i < Combo11.size(); ++i) delete Combo11[i];
  Combo11.assign(1, nullptr);
  for (int i = 1; i <= n; ++i) {
    auto* list = new MyList(Frame1);
    list->hide();
    Combo11.push_back(list);
  }
  const int rowHeight = twips(Combo2->sizeHint().height());
  platform::FlexGrid& g = *MSFlexGrid1;
  g.setCols(4);
  // The titles and one row to start with; grid1Click adds more when the last row is clicked.
  g.setRows(2);
  g.setColWidth(0, 0);
  g.setText(0, kWebNameCol, "列名");
  g.setText(0, kWebItemCol, "項目名");
  g.setText(0, kNodeCol, "節点");
  for (int c : {kWebNameCol, kWebItemCol}) {
    g.setColWidth(c, 2000);
    g.setColAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
  }
  g.setRowHeight(1, rowHeight);
  analysisdlg::fillParentCombo(*Combo4, table.names);
  analysisdlg::setUpKeyGrid(*MSFlexGrid2, table.names, {1500, 1500, 0}, twips(Combo4->sizeHint().height()));
  state_.infoPath = tName;
  // The restore must come last: it marks only key rows that already exist, and it resizes the node
  // grid set up above.
  if (nodedlg::savedFileFits(tName, table)) readNodeParameterFile(tName);
  return true;
}

void WebForm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

void WebForm::layoutControls() {
  // Below the minimum nothing is placed; the resize raises another resizeEvent, which comes back
  // here with enough room.
  if (twips(width()) < kMinWidth || twips(height()) < kMinHeight) {
    resize(std::max(width(), twipsToPixels(kMinWidth)), std::max(height(), twipsToPixels(kMinHeight)));
    return;
  }
  const int w = twips(width()), h = twips(height());
  const int buttonHeight = twips(Command2->sizeHint().height());
  const int tabW = w - 80, tabH = h - buttonHeight - 300;
  placeTwips(TabStrip1, 40, 100, tabW, 360);
  // Both frames share one place, as only one is shown at a time. They start at 1360 twips, under
  // the threshold boxes, which end at 850 + 300 = 1150.
  for (QFrame* f : {Frame1, Frame2}) placeTwips(f, 40 + 80, 100 + 360 + 900, tabW - 140, std::max(0, tabH - 480 - 900));
  // Buttons at the right edge are as wide as their captions need.
  const int okW = platform::atLeastContentTwips(Command1, 1000), cancelW = platform::atLeastContentTwips(Command2, 1000);
  const int helpW = platform::atLeastContentTwips(Command3, 1000);
  // Placed from the right edge: with w = 7000 and both buttons 1000 wide, Cancel starts at 5900
  // and OK at 4800.
  const int cancelLeft = w - 100 - cancelW, buttonTop = h - 100 - buttonHeight;
  placeTwips(Command2, cancelLeft, buttonTop, cancelW, buttonHeight);
  placeTwips(Command1, cancelLeft - 100 - okW, buttonTop, okW, buttonHeight);
  placeTwips(Command3, w - 200 - helpW, 100, helpW, 330);
  // Read only after the frames were placed, since the grids fill their new size.
  const int fw = twips(Frame1->width()), fh = twips(Frame1->height());
  placeTwips(MSFlexGrid1, 0, 220, fw, std::max(0, fh - 560));
  placeTwips(MSFlexGrid2, 0, 0, fw, std::max(0, fh - 480));
}

void WebForm::tabClick(int tab) {
  // The cell editors belong to the first page, so what they hold is written before that page is
  // hidden. setCurrentIndex below does not raise tabBarClicked, so this does not call itself.
  if (tab == 2) commitCellEditors();
  Frame1->setVisible(tab == 1);
  Frame2->setVisible(tab == 2);
  TabStrip1->setCurrentIndex(tab - 1);
}

// ---- Node grid ------------------------------------------------------------------

void WebForm::grid1Click() {
  platform::FlexGrid& g = *MSFlexGrid1;
  // A selection of several cells opens no editor.
  if (g.Col() != g.ColSel() || g.Row() != g.RowSel()) return;
  const int row = g.Row();
  // Cell positions are in twips from the grid's corner; adding the grid's own position gives
  // coordinates in Frame1, the parent of the editors. The editor may be higher than the cell, and
  // raise keeps it above the grid.
  auto place = [&](QWidget* w) {
    w->setGeometry(g.x() + twipsToPixels(g.CellLeft()), g.y() + twipsToPixels(g.CellTop()),
                   twipsToPixels(g.CellWidth()), std::max(w->sizeHint().height(), twipsToPixels(g.CellHeight())));
    w->raise();
    w->show();
    w->setFocus();
  };
  if (g.Col() == kWebNameCol) {
    if (!g.text(row, kWebNameCol).empty()) Combo2->setCurrentText(QString::fromStdString(g.text(row, kWebNameCol)));
    place(Combo2);
  } else if (g.Col() == kWebItemCol) {
    // findText gives -1 for an unknown name, so c is 0 and no item editor opens until the row has
    // a column. The third name (index 2) gives column 3.
    const int c = Combo2->findText(QString::fromStdString(g.text(row, kWebNameCol)), Qt::MatchExactly) + 1;
    if (c <= 0) return;
    if (!itemListLoaded_[c]) loadItemList(c);
    // A list with fewer than two entries, or one that could not be loaded, gives way to free text
    // in Text2.
    if (itemListLoaded_[c] && Combo11[c]->list().size() > 1) {
      Combo11[c]->setText(g.text(row, kWebItemCol));
      place(Combo11[c]);
    } else {
      Text2->setText(QString::fromStdString(g.text(row, kWebItemCol)));
      place(Text2);
    }
  } else if (g.Col() == kNodeCol) {
    // A node number can be given only once the row has an item.
    if (g.text(row, kWebItemCol).empty()) return;
    Combo3->setCurrentText(QString::fromStdString(g.text(row, kNodeCol)));
    place(Combo3);
  }
  // A click in the last row makes room for ten more, so 6 rows become 16. If that row has no node
  // yet, it takes the number of the row above, so that successive items fall into the same node.
  if (row == g.Rows() - 1) {
    g.setRows(g.Rows() + 10);
    if (g.text(row, kNodeCol).empty() && row > 1 && nodedlg::isLongString(g.text(row - 1, kNodeCol)))
      g.setText(row, kNodeCol, g.text(row - 1, kNodeCol));
    for (int r = 1; r < g.Rows(); ++r) g.setRowHeight(r, twips(Combo2->sizeHint().height()));
  }
}

void WebForm::loadItemList(int column) {
  // The flag is set only on success: a loaded list is not read again, while a failed one is tried
  // again at the next click.
  if (analysisdlg::loadItemList(*Combo11[column], state_.table, column, webdlg::kCaption)) itemListLoaded_[column] = true;
}

// Open item lists give their text to the current cell and close; with
// firstOnly only the first one found.
void WebForm::takeItemLists(bool firstOnly) {
  platform::FlexGrid& g = *MSFlexGrid1;
  for (size_t i = 1; i < Combo11.size(); ++i)
    if (shown(Combo11[i])) {
      g.setText(g.Row(), g.Col(), Combo11[i]->Text());
      Combo11[i]->hide();
      Combo11[i]->closeDList();
      if (firstOnly) return;
    }
}

// An open text box or node list gives its text to the current cell.
void WebForm::takeTextEditors() {
  platform::FlexGrid& g = *MSFlexGrid1;
  // Each editor is hidden once its text is written, so a second commit for the same edit does
  // nothing.
  if (shown(Text2)) {
    g.setText(g.Row(), g.Col(), Text2->text().toStdString());
    Text2->hide();
  }
  if (shown(Combo3)) {
    g.setText(g.Row(), g.Col(), Combo3->currentText().toStdString());
    Combo3->hide();
  }
}

// Writes to the grid's current cell, so it must run before rows are removed or the grid is read.
void WebForm::commitCellEditors() {
  takeItemLists(false);
  if (shown(Combo2)) {
    MSFlexGrid1->setText(MSFlexGrid1->Row(), MSFlexGrid1->Col(), Combo2->currentText().toStdString());
    Combo2->hide();
  }
  takeTextEditors();
}

void WebForm::grid1LeaveCell(bool scrolled) {
  platform::FlexGrid& g = *MSFlexGrid1;
  const int row = g.Row(), col = g.Col();
  takeItemLists(true);
  if (shown(Combo2)) {
    const std::string text = Combo2->currentText().toStdString();
    // Leaving the editor with the same name keeps the row's item. Only a real change empties it,
    // and not on a scroll, where the cell is not left.
    if (text != g.text(row, col)) {
      g.setText(row, col, text);
      if (!scrolled && col + 1 < g.Cols()) g.setText(row, col + 1, "");  // the item of a changed column
    }
    Combo2->hide();
  }
  takeTextEditors();
}

void WebForm::grid1KeyDown(int key) {
  // Committed before the rows go, or an open editor would later write into a row that moved up.
  commitCellEditors();
  if (analysisdlg::isDeleteKey(key)) deleteNodeRows();
}

void WebForm::comboKeyDown(QComboBox* combo, int key) {
  // Hides the combo without writing it, so the cell keeps its old text.
  if (analysisdlg::isDeleteKey(key)) combo->hide();
}

bool WebForm::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == Combo2 || watched == Combo3) && event->type() == QEvent::KeyPress)
    comboKeyDown(static_cast<QComboBox*>(watched), static_cast<QKeyEvent*>(event)->key());
  return NodeForm::eventFilter(watched, event);
}

void WebForm::combo3Chosen() {
  const std::string text = Combo3->currentText().toStdString();
  if (!nodedlg::isLongString(text)) return;
  // Counts on the list holding 1 to count without gaps. With 1 to 3 in it, choosing 3 adds 4,
  // while choosing 2 adds nothing.
  if (nodedlg::toLong(text) == Combo3->count()) Combo3->addItem(QString::number(Combo3->count() + 1));
}

void WebForm::deleteNodeRows() { analysisdlg::deleteSelectedRows(*MSFlexGrid1); }

// Blank rows are included, so callers must skip them, and grid row r lands at index r - 1. An
// editor still open is not seen.
std::vector<NodeRow> WebForm::nodeRows() const {
  std::vector<NodeRow> rows;
  for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
    rows.push_back({MSFlexGrid1->text(r, kWebNameCol), MSFlexGrid1->text(r, kWebItemCol), MSFlexGrid1->text(r, kNodeCol)});
  return rows;
}

void WebForm::setNodeRows(const std::vector<NodeRow>& rows) {
  platform::FlexGrid& g = *MSFlexGrid1;
  // Keeps at least one row under the titles: no entries give 2 rows, five give 6.
  g.setRows(static_cast<int>(std::max<size_t>(rows.size(), 1)) + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    g.setText(r, kWebNameCol, rows[i].column);
    g.setText(r, kWebItemCol, rows[i].item);
    g.setText(r, kNodeCol, rows[i].node);
  }
}

// ---- Keys ------------------------------------------------------------------------

bool WebForm::keyMarked(int row) const { return MSFlexGrid2->hasCellPicture(row, 1); }

// Entry i belongs to table column i, which stands in grid row i + 1.
std::vector<bool> WebForm::keyColumns() const {
  std::vector<bool> out;
  for (int r = 1; r < MSFlexGrid2->Rows(); ++r) out.push_back(keyMarked(r));
  return out;
}

// Marks in rows 1 and 3 give "1,3". Without marks the result is "0", which checkKeyColumns takes
// to mean that there are no keys.
std::string WebForm::getKeyColumnList() const {
  std::string out;
  for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
    if (keyMarked(r)) out += (out.empty() ? "" : ",") + std::to_string(r);
  return out.empty() ? "0" : out;
}

void WebForm::grid2Click() {
  platform::FlexGrid& g = *MSFlexGrid2;
  if (g.Col() != 1 || g.ColSel() != 1 || g.Row() != g.RowSel() || g.Row() < 1) return;
  // The picture is the only record of a key, so setting an empty icon removes the mark.
  g.setCellPicture(g.Row(), 1, keyMarked(g.Row()) ? QIcon() : analysisdlg::checkMarkPicture());
}

// Tells whether the run may go on, and may delete rows after asking. It relies on keyList_, which
// must be refreshed from the grid beforehand.
bool WebForm::checkKeyColumns() {
  const auto rows = nodeRows();
  for (const auto& r : rows)
    if (!r.empty() && !r.complete()) return false;  // a partly filled row: no message
  const bool result = webdlg::itemsFormNodes(rows);
  if (keyList_ == "0") return result;
  const auto keys = keyColumns();
  // Keys are compared by name, because the node rows hold column names and not numbers.
  auto isKey = [&](const std::string& name) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] && state_.table.names[i] == name) return true;
    return false;
  };
  bool used = false;
  for (const auto& r : rows) used = used || isKey(r.column);
  if (!used) return result;
  if (platform::msgBox("キー列をノードに指定することは出来ません。変更しますか？", platform::vbYesNo | platform::vbQuestion,
                       webdlg::kCaption) != platform::vbYes)
    return false;
  // Runs from the bottom, so that a removal does not shift rows still to be tested. The last row
  // under the titles is emptied instead of removed.
  for (int r = MSFlexGrid1->Rows() - 1; r >= 1; --r)
    if (isKey(MSFlexGrid1->text(r, kWebNameCol))) {
      if (MSFlexGrid1->Rows() > 2) {
        MSFlexGrid1->RemoveItem(r);
      } else {
        for (int c : {kWebNameCol, kWebItemCol, kNodeCol}) MSFlexGrid1->setText(r, c, "");
      }
    }
  return result;
}

// ---- Run ---------------------------------------------------------------------------

bool WebForm::writeRunParameterFile() {
  // Must precede checkKeyColumns, which reads keyList_; the same text then goes into the run file.
  keyList_ = getKeyColumnList();
  if (!checkKeyColumns()) return false;
  std::vector<std::string> values{Text1->text().toStdString(), Text3->text().toStdString(),
                                  Text4->text().toStdString(), Text5->text().toStdString()};
  const std::string problem = webdlg::checkThresholds(values);
  QLineEdit* boxes[] = {Text1, Text3, Text4, Text5};
  // The boxes take the values as checkThresholds left them, even when it reports a problem. A text
  // that is no number, or a negative one, stays as typed for the user to correct.
  for (size_t i = 0; i < 4; ++i) {
    double v = 0;
    if (learndlg::isNumberText(boxes[i]->text().toStdString(), v) && v >= 0)
      boxes[i]->setText(QString::fromStdString(values[i]));
  }
  if (!problem.empty()) {
    platform::msgBox(problem, platform::vbOKOnly | platform::vbExclamation, webdlg::kCaption);
    return false;
  }
  // Kept for run, which passes it on in call_ after the library call.
  resultPath_ = myResultFile;
  webdlg::RunFile head;
  head.inputFile = analysisdlg::serverPath(state_.table.qdtPath);
  head.resultFile = analysisdlg::serverPath(resultPath_);
  head.keys = keyList_;
  head.thresholds = values;
  head.workMemory = nodedlg::workMemoryMB();
  auto rows = nodeRows();
  auto lines = webdlg::runFileLines(head, state_.table.names, rows);
  // The rows go back to the grid before the failure test, so the grid shows them as runFileLines
  // left them.
  setNodeRows(rows);
  if (!lines) return false;
  runFile_ = Module2::getTempFileName();
  return !runFile_.empty() && platform::writeTextLines(runFile_, *lines);
}

// Reads the widgets, so run calls it after writeRunParameterFile, which may have rewritten
// thresholds and rows.
void WebForm::writeNodeParameterFile(const std::string& path) {
  webdlg::Saved s;
  for (QLineEdit* t : {Text1, Text3, Text4, Text5}) s.thresholds.push_back(t->text().toStdString());
  s.keys = keyColumns();
  s.rows = nodeRows();
  webdlg::writeNodeParameterFile(path, state_.table.names, state_.table.types, s);
}

void WebForm::readNodeParameterFile(const std::string& path) {
  const webdlg::Saved s = webdlg::readNodeParameterFile(path);
  QLineEdit* boxes[] = {Text1, Text3, Text4, Text5};
  // Values beyond the four boxes are ignored, as are key marks beyond the rows of the key grid.
  for (size_t i = 0; i < s.thresholds.size() && i < 4; ++i) boxes[i]->setText(QString::fromStdString(s.thresholds[i]));
  for (size_t j = 0; j < s.keys.size(); ++j)
    if (s.keys[j] && static_cast<int>(j) + 1 < MSFlexGrid2->Rows())
      MSFlexGrid2->setCellPicture(static_cast<int>(j) + 1, 1, analysisdlg::checkMarkPicture());
  if (s.rows.empty()) return;
  setNodeRows(s.rows);
  Combo3->clear();
  // The node of the last row sets the length of the list: a "4" there gives 1 to 4, the unbroken
  // run that combo3Chosen counts on.
  const int last = nodedlg::isLongString(s.rows.back().node) ? nodedlg::toLong(s.rows.back().node) : 0;
  for (int i = 1; i <= last; ++i) Combo3->addItem(QString::number(i));
}

bool WebForm::run(bool) {
  commitCellEditors();
  // On false nothing is saved or started and the form stays open.
  if (!writeRunParameterFile()) return false;
  writeNodeParameterFile(state_.infoPath);
  analysisdlg::fillRulePlugCall(call_, "wdiagram", "DiagramPlug.dll", state_.table.handle, runFile_);
  runLibrary(webdlg::kCaption);
  // Set only after runLibrary, so the library is called with strArg1 as fillRulePlugCall left it.
  call_.strArg1 = resultPath_;
  state_.started = true;
  showDiagram();
  hide();
  return true;
}

void WebForm::showDiagram() {
  const std::filesystem::path info(state_.infoPath);
  // Only the extension changes: "work/n5.inf" leads to "work/n5.txt". If that file does not exist,
  // no diagram opens.
  const std::string path = info.parent_path().string() + "/" + info.stem().string() + ".txt";
  if (platform::fileExists(path)) Module1::runWebDiagram(path);
}

bool WebForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  // Works from the given file alone; the widgets play no part.
  return webdlg::makeScriptOptions(fn, nd, infoFileName);
}
