/*
 * Shows table files in a grid window, one page at a time. The load functions record the list of
 * sheets and hand one path to loadFile, which has the table cut into page files; fillPage then
 * copies page curPage_ from pageBase_ into the grid, and selectPage writes the grid back to its
 * page file before it moves on. pageRows_ holds one row count a page and so gives the page count
 * and the row numbers. Statistics and diagram tables fill the grid directly as a single page.
 * Sheets and pages count from 1, while the vectors behind them count from 0. Closing asks about
 * changes first and cleans up files last.
 */
#include "commonui/sheet/DataSheet.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <future>

#include "commonui/sheet/SheetPages.h"
#include "commonui/sheet/SheetText.h"
#include "commonui/sheet/frmCalTextWidth.h"
#include "system/ZeltoCommon.h"
#include "model/NodeFlowWindow.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/ContextMenus.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"
#include "commonui/ShellGui.h"

namespace fs = std::filesystem;
using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

constexpr const char* kSortNames[] = {
    "flexSortNone",           "flexSortGenericAscending",     "flexSortGenericDescending",
    "flexSortNumericAscending", "flexSortNumericDescending",  "flexSortStringNoCaseAsending",
    "flexSortNoCaseDescending", "flexSortStringAscending",    "flexSortStringDescending"};

using platform::removeQuietly;

// Compares the last three characters only, without a dot and with case: "a.txt" matches "txt",
// "a.TXT" does not, and a path shorter than three characters never matches.
bool endsWith3(const std::string& path, const char* tail) {
  return path.size() >= 3 && path.compare(path.size() - 3, 3, tail) == 0;
}

// Divides by ten until one digit is left: 1234 becomes 123, 12, 1 and gives 4. Zero gives 1.
int decimalDigits(int64_t m) {
  int d = 1;
  while (m >= 10) m /= 10, ++d;
  return d;
}

}  // namespace

DataSheet::DataSheet(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("DataSheet"));
  // Closing the window destroys the object, so a caller must not use its pointer after an accepted
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  buildControls();
  resize(twipsToPixels(6300), twipsToPixels(4545));
  setWindowIcon(Module1::getAppIcon());
}

DataSheet::~DataSheet() {
  if (searchForm_) delete searchForm_.data();
  // A normal close has already cleaned up in closeEvent and set unloaded_; this covers a window
  // deleted without being closed. The grid can still be read here, because Qt deletes child
  // widgets later, in the QWidget destructor.
  if (!unloaded_) unloadCleanUp();
  shell::forgetDataEditWindow(this);
}

void DataSheet::buildControls() {
  Combo3 = platform::named(new QComboBox(this), "Combo3");
  Combo2 = platform::named(new QComboBox(this), "Combo2");
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  for (const char* name : kSortNames) Combo1->addItem(QString::fromUtf8(name));
  Combo1->setCurrentIndex(0);
  Combo1->hide();
  MSFlexGrid1 = platform::named(new platform::FlexGrid(this), "MSFlexGrid1");
  txtEdit = platform::named(new QLineEdit(this), "txtEdit");
  txtEdit->setFrame(false);
  txtEdit->hide();
  // Sends the editor's events through this window's eventFilter before the line edit handles them.
  txtEdit->installEventFilter(this);
  m_RichTextBox_directPrint = platform::named(new QTextEdit(this), "m_RichTextBox_directPrint");
  m_RichTextBox_directPrint->hide();
  m_RichTextBox_directPrint->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_RichTextBox_directPrint, &QWidget::customContextMenuRequested, this, [this](const QPoint&) {
    shell::prepareTextMenu(false);
    // The owner is set before the menu opens, since the shared menu calls its members by name on
    // the owner.
    shell::setPopUpMenuOwner(this);
    shell::popMenu("mnuZFile");
  });
  platform::placeTwips(Combo2, 4920, 120, 1215, 300);

  // The activated signal comes only from a user's choice, not from setCurrentIndex, so selectSheet
  // and selectPage can set the selectors without calling themselves again. The + 1 turns the item
  // index into a sheet or page number.
  connect(Combo3, qOverload<int>(&QComboBox::activated), this, [this](int i) { selectSheet(i + 1); });
  connect(Combo2, qOverload<int>(&QComboBox::activated), this, [this](int i) { selectPage(i + 1); });
  MSFlexGrid1->onKeyPress = [this](int& key) { MSFlexGrid1_KeyPress(key); };
  MSFlexGrid1->onKeyDown = [this](int key, Qt::KeyboardModifiers mods) {
    // Delete empties the current cell at once, without opening the editor; Shift+Delete is let
    // through untouched.
    if (key == Qt::Key_Delete && !(mods & Qt::ShiftModifier))
      MSFlexGrid1->setTextMatrix(MSFlexGrid1->Row(), MSFlexGrid1->Col(), QString());
  };
  MSFlexGrid1->onDblClick = [this] { MSFlexGridEdit(32); };
  MSFlexGrid1->onGotFocus = [this] { MSFlexGrid1_GotFocus(); };
  MSFlexGrid1->onLeaveCell = [this] { MSFlexGrid1_LeaveCell(); };
  MSFlexGrid1->onMouseDown = [this](Qt::MouseButton b, int x, int y) { gridMouseDown(b, x, y); };
}

// ---- opening -------------------------------------------------------------

bool DataSheet::loadObject(int16_t nSheet, const std::vector<std::string>& sheetPath,
                           const std::vector<std::string>& sheetName, const std::vector<bool>& protectedFile) {
  // With this flag off, closeEvent does not ask about saving changes.
  nodeEditMode_ = false;
  loadObjectCore(nSheet, sheetPath, sheetName, protectedFile);
  fitWindow();
  return true;
}

bool DataSheet::loadObjectForTextDirectPrint(int16_t nSheet, const std::vector<std::string>& sheetPath,
                                             const std::vector<std::string>& sheetName,
                                             const std::vector<bool>& protectedFile, int16_t shown) {
  // Must be set before the load, because loadFile reads it to choose between the text view and the
  // grid.
  textViewMode_ = true;
  nodeEditMode_ = false;
  loadObjectCore(nSheet, sheetPath, sheetName, protectedFile, shown);
  fitWindow();
  return true;
}

// Keeps the node and the paths to save to, and turns on the mode in which closeEvent asks about
// changes. loadObjectCore returns true even when its sheet could not be opened, so the result is
// taken from the page count instead.
bool DataSheet::loadObjectForDataNodeEdit(int16_t nSheet, const std::vector<std::string>& sheetPath,
                                          const std::vector<std::string>& sheetName,
                                          const std::vector<bool>& protectedFile, qelNode* editNode) {
  editNode_ = editNode;
  savePaths_.assign(sheetPath.begin(), sheetPath.begin() + std::min<size_t>(nSheet, sheetPath.size()));
  nodeEditMode_ = true;
  loadObjectCore(nSheet, sheetPath, sheetName, protectedFile);
  fitWindow();
  // The edit needs the table of the first sheet on the grid.
  return nSheet < 1 || pageCount() > 0;
}

// Copies the three lists into vectors of exactly nSheet entries, so that one index is valid in all
// of them even when a caller's list is shorter. A negative nSheet counts as zero.
bool DataSheet::loadObjectCore(int16_t nSheet, const std::vector<std::string>& sheetPath,
                               const std::vector<std::string>& sheetName, const std::vector<bool>& protectedFile,
                               int16_t shown) {
  const size_t n = std::max<int16_t>(nSheet, 0);
  sheetPath_.assign(n, {});
  sheetName_.assign(n, {});
  // A sheet without a flag of its own counts as protected, so unloadCleanUp does not delete its
  // file.
  protectedFile_.assign(n, true);
  for (size_t i = 0; i < n; ++i) {
    if (i < sheetPath.size()) sheetPath_[i] = sheetPath[i];
    if (i < sheetName.size()) sheetName_[i] = sheetName[i];
    if (i < protectedFile.size()) protectedFile_[i] = protectedFile[i];
  }
  Combo3->clear();
  for (const auto& name : sheetName_) Combo3->addItem(QString::fromStdString(name));
  curSheet_ = 1;
  if (n == 0) return true;
  // A number outside 1 to n falls back to the first sheet: with three sheets, 3 stays 3, while 0
  // and 4 become 1.
  const size_t first = shown >= 1 && static_cast<size_t>(shown) <= n ? static_cast<size_t>(shown) : 1;
  // An untitled window takes the first sheet's file as its title whichever
  // sheet shows first.
  if (first > 1 && windowTitle().isEmpty()) setWindowTitle(QString::fromStdString(sheetPath_[0]));
  curSheet_ = static_cast<int32_t>(first);
  Combo3->setCurrentIndex(static_cast<int>(first) - 1);
  loadFile(sheetPath_[first - 1], "");
  return true;
}

// Sizes the window to the grid in twips, at most 10000 by 6000. The loops stop once the limit is
// passed, so a long page is not walked to its end. Twelve columns of 1000 stop at 325 + 10 * 1000
// = 10325, which is cut to 10000.
void DataSheet::fitWindow() {
  int w = 325, h = 1000;
  for (int c = 0; c < MSFlexGrid1->Cols() && w <= 10000; ++c) w += MSFlexGrid1->ColWidth(c);
  for (int r = 0; r < MSFlexGrid1->Rows() && h <= 6000; ++r) h += MSFlexGrid1->RowHeight(r);
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  resize(twipsToPixels(std::min(w, 10000)), twipsToPixels(std::min(h, 6000)));
}

// Opens one sheet as plain text or as a paged table. The title is set only while it is empty, so
// changing sheets keeps the first one. A false result means that no table page was put on the
// grid; a text file that can't be read shows as empty text and still gives true.
bool DataSheet::loadFile(const std::string& fname, const std::string& sName) {
  if (textViewMode_ && (endsWith3(fname, "txt") || endsWith3(fname, "dat"))) {
    m_RichTextBox_directPrint->show();
    MSFlexGrid1->hide();
    Combo2->hide();
    auto text = platform::readTextFile(fname);
    m_RichTextBox_directPrint->setPlainText(QString::fromStdString(text.value_or("")));
    return true;
  }
  MSFlexGrid1->show();
  m_RichTextBox_directPrint->hide();
  Combo2->show();
  if (!platform::fileExists(fname)) return false;
  if (windowTitle().isEmpty()) setWindowTitle(QString::fromStdString(sName.empty() ? fname : sName));

  nCol_ = -1;
  dataPath_ = fname;
  // Whether the sheet is CP932 (it is saved back so) takes a read of the
  // whole file: that read runs beside the paging, which mostly waits for the
  // page program.
  // std::async, not a NamedTask: a task ended within this call, which runs
  // on this thread (deferred) where no other can be had.
  auto utf8 = std::async(std::launch::async | std::launch::deferred,
                         [fname] { return platform::isValidUtf8File(fname); });
  sheettext::Header header;
  nCol_ = 0;
  // If the header can't be read, nCol_ stays 0 and control falls through to the empty-table
  // message below.
  if (sheettext::readHeader(dataPath_, header)) {
    nCol_ = header.nCol;
    colNames_ = header.names;
  }
  // Leaving here without get() is allowed: if the encoding check runs on its own thread, the
  // future's destructor waits for it to end.
  if (Module2::getProductKind() == 2 && nCol_ >= 5648) {
    shellHooks::prtMessage("データの列数はが 5648以上なので、表示できません。");
    return false;
  }
  pageRows_.clear();
  if (nCol_ > 0) {
    sheetpages::Paging paging;
    sheetpages::pageTable(dataPath_, colNames_, header.hasData, sheettext::rowsPerPage(nCol_), paging);
    // Waits for the encoding check if it is still running. A future gives its result once only,
    // hence the valid() test further down for the path that skips this block.
    cp932_ = !utf8.get();
    pageBase_ = paging.base;
    pageRows_ = paging.rows;
    curPage_ = 1;
    if (!pageRows_.empty()) {
      fillPageSelector();
      fillPage();  // aligns the columns too
      MSFlexGrid1->selectBlock(1, 1, 1, 1);
      return true;
    }
  }
  if (utf8.valid()) cp932_ = !utf8.get();
  platform::msgBox("開くファイルは空テーブルです。");
  return false;
}

// The selector is hidden for a single page, where there is nothing to choose.
void DataSheet::fillPageSelector() {
  Combo2->clear();
  for (int32_t i = 1; i <= pageCount(); ++i) Combo2->addItem(QStringLiteral("Page. %1").arg(i));
  Combo2->setCurrentIndex(pageCount() > 0 ? 0 : -1);
  Combo2->setVisible(pageCount() > 1);
}

// Rebuilds the whole grid from the file of page curPage_, which must lie between 1 and
// pageCount(). Edits still on the grid are lost unless the caller has saved them first, as
// selectPage does.
void DataSheet::fillPage() {
  hideEditor();
  const std::string file = sheetpages::pageFile(pageBase_, curPage_);
  const std::string text = platform::readTextFile(file).value_or("");
  const int32_t nRows = pageRows_[curPage_ - 1];
  auto rows = sheettext::pageRows(text, nRows, nCol_);
  // Rows on the earlier pages, so that numbering runs on through the sheet. With pages of 500, 500
  // and 120 rows, page 3 has before = 1000 and its rows are numbered 1001 to 1120.
  int64_t before = 0;
  for (int32_t p = 1; p < curPage_; ++p) before += pageRows_[p - 1];

  auto* g = MSFlexGrid1;
  g->setRedraw(false);
  g->reset();
  g->setCols(nCol_ + 1);
  g->setRows(nRows + 1);
  for (int32_t c = 1; c <= nCol_; ++c) g->setText(0, c, colNames_[c - 1]);
  // The columns' alignment (as setAlignment gives it) from the page's first
  // rows, set before the fill: the cells are made with it.
  const int32_t tested = std::min(5, nRows);
  for (int32_t c = 1; c <= nCol_; ++c) {
    // A column goes right only if all tested cells are numeric; the first other cell ends the
    // test. A page without rows leaves its columns at the left.
    bool numeric = tested > 0;
    for (int32_t r = 0; r < tested && numeric; ++r) numeric = sheettext::isNumericCell(rows[r][c - 1]);
    g->setColAlignment(c, (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  // The callback's r counts from 0 at the first data row, while c counts from 0 at the row-number
  // column; hence r + 1 for the number and c - 1 for the data.
  g->setTexts(1, 0, nRows, nCol_ + 1, [&](int r, int c) {
    if (c == 0) return QString::number(static_cast<int32_t>(before + r + 1));
    return QString::fromStdString(rows[r][c - 1]);
  });
  g->setRedraw(true);
  setLayout(static_cast<int32_t>(before + nRows));
}

// Uses the widths and window size kept in parFileName if that line parses for the present column
// count. Otherwise the file is removed and the widths are measured from the text.
void DataSheet::setLayout(int32_t lastRow) {
  auto* g = MSFlexGrid1;
  if (!parFileName.empty() && platform::fileExists(parFileName)) {
    std::string line;
    if (auto lines = platform::readTextLines(parFileName); lines && !lines->empty()) line = (*lines)[0];
    sheettext::Layout layout;
    if (sheettext::parseLayout(line, g->Cols(), layout) == 1) {
      for (int c = 0; c < g->Cols(); ++c) g->setColWidth(c, layout.widths[c]);
      resize(twipsToPixels(layout.windowWidth), twipsToPixels(layout.windowHeight));
      g->setColAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
      return;
    }
    removeQuietly(parFileName);
  }
  frmCalTextWidth& measure = frmCalTextWidth::shared();
  measure.setFont(g->font());
  const int w2 = measure.getTextWidthInPoint(QStringLiteral("aa"));
  const int w7 = measure.getTextWidthInPoint(QStringLiteral("aaaaaaa"));
  // Measuring is limited to columns 1 to 29, the header and the first 49 data rows, which bounds
  // the time on a large page. Each width gets a margin of two letters and is at least seven
  // letters wide.
  const int lastCol = std::min(g->Cols(), 30) - 1;
  const int lastMeasured = std::min(g->Rows(), 50) - 1;
  for (int c = 1; c <= lastCol; ++c) {
    int w = measure.getTextWidthInPoint(g->TextMatrix(0, c));
    for (int r = 1; r <= lastMeasured; ++r) w = std::max(w, measure.getTextWidthInPoint(g->TextMatrix(r, c)));
    w += w2;
    if (w < w7) w = w7;
    g->setColWidth(c, w);
  }
  const int64_t m = static_cast<int64_t>(lastRow) + (curPage_ >= 1 && curPage_ <= pageCount() ? pageRows_[curPage_ - 1] : 0);
  // Allows 130 twips a digit for the row numbers: m = 2500 has four digits and gives 520. Below
  // 100 the width is fixed at 340.
  g->setColWidth(0, m < 100 ? 340 : 130 * decimalDigits(m));
  g->setColAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
}

// Aligns from cells already on the grid, for tables that do not pass through fillPage. Row 0 holds
// the headings and is not tested.
void DataSheet::setAlignment() {
  auto* g = MSFlexGrid1;
  const int tested = std::min(5, g->Rows() - 1);
  for (int c = 1; c < g->Cols(); ++c) {
    bool numeric = tested > 0;
    for (int r = 1; r <= tested && numeric; ++r) numeric = sheettext::isNumericCell(g->text(r, c));
    g->setColAlignment(c, (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
}

// Changes to sheet n and goes back to the old one if it can't be opened. A number out of range or
// the current sheet does nothing.
void DataSheet::selectSheet(int32_t n) {
  if (n == curSheet_ || n < 1 || n > static_cast<int32_t>(sheetPath_.size())) return;
  const int32_t old = curSheet_;
  curSheet_ = n;
  Combo3->setCurrentIndex(n - 1);
  // Must come before loadFile, which puts the new sheet's base into pageBase_; after that the old
  // page files could no longer be found.
  sheetpages::deletePages(pageBase_);
  if (loadFile(sheetPath_[curSheet_ - 1], "")) {
    Combo2->setVisible(pageCount() >= 2);
    return;
  }
  curSheet_ = old;
  Combo3->setCurrentIndex(old - 1);
  shellHooks::prtMessage("データ" + sheetName_[n - 1] + "の結果を開けません。");
  // The old sheet's page files are already deleted, so it has to be loaded and cut again.
  loadFile(sheetPath_[old - 1], "");
}

void DataSheet::selectPage(int32_t n) {
  if (n == curPage_ || n < 1 || n > pageCount()) return;
  commitEdit();
  // The open editor is committed first so that its text is on the grid when the page is written.
  // curPage_ must still be the old page here, as it names the file.
  saveFile(sheetpages::pageFile(pageBase_, curPage_));
  curPage_ = n;
  Combo2->setCurrentIndex(n - 1);
  fillPage();  // aligns the columns too
}

bool DataSheet::loadSta(const std::string& staF) {
  sheettext::Grid grid;
  std::string error;
  if (!sheettext::readStatistics(staF, grid, error)) {
    shellHooks::prtMessage(error);
    return false;
  }
  auto* g = MSFlexGrid1;
  g->reset();
  g->setCols(grid.cols);
  g->setRows(grid.rows);
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.cols; ++c) g->setText(r, c, grid.cells[r][c]);
  // The heading row is not counted: a grid of 11 rows gives a page of 10.
  pageRows_.assign(1, grid.rows - 1);
  curPage_ = 1;
  Combo2->clear();
  Combo2->addItem(QStringLiteral("Page. 1"));
  Combo2->hide();
  return true;
}

bool DataSheet::loadWebDg(const std::string& webF, const std::string& objRefPath) {
  if (objRefPath.empty()) return false;
  dataPath_ = objRefPath;
  sheettext::Grid grid;
  const int read = sheettext::readWebDiagram(objRefPath, grid);
  // A result of 1 fails silently, whereas a negative one also tells the user.
  if (read == 1) return false;
  if (read < 0) {
    shellHooks::prtMessage(sheettext::kWebDgReadFailed);
    return false;
  }
  auto* g = MSFlexGrid1;
  g->reset();
  g->setCols(grid.cols);
  g->setRows(grid.rows);
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.cols; ++c) g->setText(r, c, grid.cells[r][c]);
  // Column 0 holds the row headings, so the data columns and their names start at column 1.
  nCol_ = grid.cols - 1;
  colNames_.assign(grid.cells[0].begin() + 1, grid.cells[0].end());
  pageRows_.assign(1, grid.rows);
  curPage_ = 1;
  setAlignment();
  Combo2->clear();
  Combo2->addItem(QStringLiteral("Page. 1"));
  Combo2->hide();
  return true;
}

// ---- placement -----------------------------------------------------------

void DataSheet::initPosition() {
  float left = 0, top = 0;
  ZeltoCommon::getNextDataSheetPosition(left, top);
  move(twipsToPixels(static_cast<int>(left)), twipsToPixels(static_cast<int>(top)));
}

// Puts the next window 300 twips to the right of this one and 300 below: from (1500, 900) to
// (1800, 1200). initPosition reads the stored place.
void DataSheet::incrementPosition() {
  ZeltoCommon::setNextDataSheetPosition(static_cast<float>(pixelsToTwips(x()) + 300),
                                        static_cast<float>(pixelsToTwips(y()) + 300));
}

NodeFlowWindow* DataSheet::getParentPrjFlow() const { return editNode_ ? editNode_->getPrjFlow() : nullptr; }

// Index of a cell counted row by row from 0: with 5 columns, row 2 and column 3 give 3 + 2 * 5 =
// 13.
int32_t DataSheet::Fgi(int32_t R, int32_t c) const { return c + R * MSFlexGrid1->Cols(); }

void DataSheet::placeControls() {
  const int innerW = pixelsToTwips(width()), innerH = pixelsToTwips(height());
  platform::placeTwips(Combo3, 70, 100, 2000, 300);
  const int pageW = pixelsToTwips(Combo2->width());
  // The page selector follows the right edge only when there is room; at a width of 1215 twips the
  // window must be wider than 6740. In a narrower window it stays where it was.
  if (innerW > 70 + 2000 + 200 + pageW + 3255)
    platform::placeTwips(Combo2, innerW - 200 - pageW, 100, pageW, pixelsToTwips(Combo2->height()));
  const int top = 100 + pixelsToTwips(Combo2->height()) + 50;
  // The lower bound of 15 twips keeps the size positive when the window is smaller than its
  // margins.
  platform::placeTwips(MSFlexGrid1, 50, top, std::max(innerW - 100, 15), std::max(innerH - top - 50, 15));
  m_RichTextBox_directPrint->setGeometry(MSFlexGrid1->geometry());
}

void DataSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

// Becoming active registers this window as the current data edit window. Losing activation moves
// the place for the next window, but only if the caller has asked for it by the flag.
void DataSheet::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    shell::setActiveDataEditWindow(this);
  } else if (setNextPosAtFormDeActive_) {
    incrementPosition();
  }
}

// ---- closing -------------------------------------------------------------

void DataSheet::closeEvent(QCloseEvent* event) {
  // Text still in the editor has to reach the grid before tableChanged looks for differences.
  commitEdit();
  if (nodeEditMode_ && tableChanged()) {
    activateWindow();
    const int answer = platform::msgBox("データの内容は変更されています。\r\n変更を保存しますか？",
                                        (cancelAbleUnLoad_ ? platform::vbYesNoCancel : platform::vbYesNo));
    // Cancel and a failed save both keep the window open with its files untouched, as cleanup has
    // not started yet. Cancel is offered only while cancelAbleUnLoad_ is set.
    if (answer == platform::vbCancel || (answer == platform::vbYes && !saveBack())) {
      event->ignore();
      return;
    }
  }
  unloadCleanUp();
  shell::forgetDataEditWindow(this);
  event->accept();
}

// Runs once in the window's life, from closeEvent or else from the destructor. It deletes the page
// files, so whatever needs them must be done before.
void DataSheet::unloadCleanUp() {
  unloaded_ = true;
  sheetpages::deletePages(pageBase_);
  // Stores the layout in twips, the unit in which setLayout reads it back.
  if (!parFileName.empty()) {
    sheettext::Layout layout;
    for (int c = 0; c < MSFlexGrid1->Cols(); ++c) layout.widths.push_back(MSFlexGrid1->ColWidth(c));
    layout.windowWidth = pixelsToTwips(width());
    layout.windowHeight = pixelsToTwips(height());
    platform::writeFileBytes(parFileName, sheettext::formatLayout(layout));
  }
  // Deletes the sheet files the caller did not mark as protected; the two vectors have equal
  // length from loadObjectCore.
  for (size_t i = 0; i < sheetPath_.size(); ++i)
    if (!protectedFile_[i] && platform::fileExists(sheetPath_[i])) removeQuietly(sheetPath_[i]);
  if (!Module2::isStandAlone()) uploadSavePaths();
}
