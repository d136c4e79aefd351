/*
 * Edits the settings of one pivot table run in a five-column grid and passes them to the pivot
 * functions that check, save and run them. Loading sizes the grid and fills the choosers from the
 * node's input datasheet, then lays the saved info file over the blank grid. A click puts one of
 * three combo boxes over the cell, and a choice in it is written back to the cell at currentRow_
 * and currentCol_. errCheck turns the grid into items_, which run uses, so a run must follow a
 * check. filling_ is up while the form itself changes a chooser, so that no cell is written.
 */
#include "nodeservers/sheetbridge/gui/frmParameterWdn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "nodeservers/sheetbridge/PivotRun.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/SheetDLL.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace fs = std::filesystem;

namespace sheetbridge {

namespace {

using platform::pixelsToTwips;
using platform::twipsToPixels;

// The smallest outer size in twips, window frame included; resizeEvent enforces it.
constexpr int kMinWidth = 8220, kMinHeight = 3795;
// Limits the grid's item rows only; the choosers still offer the input columns beyond the
// twentieth.
constexpr int kItemRowsMax = 20;
// In twips, one for each header below.
constexpr int kColWidths[5] = {1600, 1600, 1600, 1800, 1300};
const char* const kHeaders[5] = {"   行", "   列", "   Page", "   内容", "   計算"};
constexpr const char* kProgramTitle = "SheetBridge";

using platform::qtext::qs;

using platform::place;

QFont formFont(bool bold) {
  QFont f("ＭＳ Ｐゴシック");
  f.setPointSize(9);
  f.setBold(bold);
  return f;
}

// A blank or count entry in the data column takes no aggregate. Column 4 stays empty beside it,
// and the click and both chooser handlers rely on this test.
bool isCountOrEmpty(const std::string& dataCell) {
  const std::string t = platform::trimBlanks(dataCell);
  return t.empty() || t == pivot::kCountItem;
}

}  // namespace

frmParameterWdn::frmParameterWdn(QWidget* parent) : QDialog(parent) {
  setObjectName("frmParameterWdn");
  setWindowTitle("ピボットテーブル作成");
  resize(twipsToPixels(8085), twipsToPixels(7515));
  Label6 = place(new QLabel("Excelファイル", this), "Label6", 240, 240, 1215, 255);
  Label6->setFont(formFont(true));
  Text1 = place(new QLineEdit(this), "Text1", 1560, 240, 4695, 270);
  cmdBrowser = place(new QPushButton("...", this), "cmdBrowser", 6240, 240, 495, 255);
  Command3 = place(new QPushButton("HELP", this), "Command3", 7200, 120, 855, 375);
  MSFlexGrid1 = place(new QTableWidget(this), "MSFlexGrid1", 0, 720, 8055, 6255);
  MSFlexGrid1->setFont(formFont(false));
  MSFlexGrid1->verticalHeader()->setVisible(false);
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo2 = new QComboBox(this);
  Combo2->setObjectName("Combo2");
  Combo3 = new QComboBox(this);
  Combo3->setObjectName("Combo3");
  Check1 = place(new QCheckBox("Excelを起動する", this), "Check1", 120, 7080, 2055, 255);
  Command4 = place(new QPushButton("適用", this), "Command4", 5160, 7080, 855, 375);
  Command1 = place(new QPushButton("OK", this), "Command1", 6240, 7080, 855, 375);
  Command2 = place(new QPushButton("Cancel", this), "Command2", 7200, 7080, 855, 375);
  QWidget* order[] = {Command2, Command1, Command3, cmdBrowser, Text1, MSFlexGrid1,
                      Combo1,   Combo2,   Combo3,   Check1,     Command4};
  // Each call links one neighbouring pair, so the loop starts at 1 and the array order becomes the
  // tab order.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  for (QComboBox* c : {Combo1, Combo2, Combo3}) {
    c->hide();
    c->installEventFilter(this);
  }
  // Mouse presses on cells arrive at the table's viewport and not at the table, so the filter has
  // to sit there.
  MSFlexGrid1->viewport()->installEventFilter(this);

  // Qt counts item rows from 0 without the header, the form from 1: a click on the first item row
  // arrives as 0 and is passed on as 1.
  connect(MSFlexGrid1, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGrid1_Click(r + 1, c); });
  // A choice made by the user or set by the form; the filling flag tells
  // them apart.
  using Handler = void (frmParameterWdn::*)();
  const std::pair<QComboBox*, Handler> handlers[] = {{Combo1, &frmParameterWdn::Combo1_Click},
                                                      {Combo2, &frmParameterWdn::Combo2_Click},
                                                      {Combo3, &frmParameterWdn::Combo3_Click}};
  for (const auto& h : handlers) {
    const Handler handler = h.second;
    // Both signals are needed: currentIndexChanged is silent when the user picks the entry already
    // showing, and activated covers that case. A new choice runs the handler twice, which writes
    // the same texts again.
    connect(h.first, &QComboBox::currentIndexChanged, this, [this, handler] { (this->*handler)(); });
    connect(h.first, &QComboBox::activated, this, [this, handler] { (this->*handler)(); });
  }
  connect(Check1, &QCheckBox::toggled, this, [this](bool on) { Command4->setEnabled(on); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(cmdBrowser, &QPushButton::clicked, this, [this] { cmdBrowser_Click(); });
  connect(Command3, &QPushButton::clicked, this, [] {
    platform::showHelp(serverGlobals::systemCmd + "/kobixstudioHELP.chm", platform::HelpCommand::Topic, 1522);
  });
}

// ---- the grid ----------------------------------------------------------------

int frmParameterWdn::rows() const { return MSFlexGrid1->rowCount() + 1; }

// A cell that has no item yet reads as an empty string, so callers need no null check.
std::string frmParameterWdn::cell(int row, int col) const {
  const QTableWidgetItem* item = row == 0 ? MSFlexGrid1->horizontalHeaderItem(col) : MSFlexGrid1->item(row - 1, col);
  return item ? item->text().toStdString() : std::string();
}

void frmParameterWdn::setCell(int row, int col, const std::string& text) {
  if (row == 0) {
    MSFlexGrid1->setHorizontalHeaderItem(col, new QTableWidgetItem(qs(text)));
    return;
  }
  // The table owns its items. An existing one is reused, and a new one is handed over by setItem.
  if (QTableWidgetItem* item = MSFlexGrid1->item(row - 1, col)) item->setText(qs(text));
  else MSFlexGrid1->setItem(row - 1, col, new QTableWidgetItem(qs(text)));
}

// Copies the header too, so index r in the result is the same row number that cell and setCell
// take.
pivot::PivotGrid frmParameterWdn::grid() const {
  pivot::PivotGrid g;
  g.cells.resize(static_cast<size_t>(rows()));
  for (int r = 0; r < rows(); ++r)
    for (int c = 0; c < 5; ++c) g.cells[r][c] = cell(r, c);
  return g;
}

// Stops at the shorter of the two row counts, so a longer PivotGrid never adds rows to the table.
void frmParameterWdn::showGrid(const pivot::PivotGrid& g) {
  for (int r = 0; r < rows() && r < static_cast<int>(g.cells.size()); ++r)
    for (int c = 0; c < 5; ++c) setCell(r, c, g.cells[r][c]);
}

// The chooser is a child of the form, while visualRect answers in viewport coordinates, hence the
// mapping. The width follows the cell; the height stays the chooser's own.
void frmParameterWdn::layOver(QComboBox* chooser, int row, int col) {
  const QRect rect = MSFlexGrid1->visualRect(MSFlexGrid1->model()->index(row - 1, col));
  const QPoint at = MSFlexGrid1->viewport()->mapTo(this, rect.topLeft());
  chooser->move(at);
  chooser->resize(rect.width(), chooser->height());
}

void frmParameterWdn::hideChoosers() {
  for (QComboBox* c : {Combo1, Combo2, Combo3}) c->hide();
}

// setCurrentIndex emits its signal before it returns, so raising the flag around the call is
// enough. The flag is lowered without restoring its former value, so do not call this inside
// another filling section.
void frmParameterWdn::setChooserText(QComboBox* chooser, const std::string& text) {
  filling_ = true;
  // A text the list lacks leaves the chooser as it was.
  if (const int i = chooser->findText(qs(text), Qt::MatchExactly); i >= 0) chooser->setCurrentIndex(i);
  filling_ = false;
}

// Columns 0 to 2 share Combo1, column 3 takes Combo2 and column 4 Combo3. For example, row 2,
// column 3 lays Combo2 over model row 1. Column 4 does not react while column 3 of the row is
// blank or holds the count item.
void frmParameterWdn::MSFlexGrid1_Click(int row, int col) {
  if (row < 1 || row >= rows() || col < 0 || col > 4) return;
  QComboBox* chooser = col <= 2 ? Combo1 : col == 3 ? Combo2 : Combo3;
  if (col == 4 && isCountOrEmpty(cell(row, 3))) return;
  layOver(chooser, row, col);
  chooser->show();
  chooser->raise();
  setChooserText(chooser, cell(row, col));
  currentRow_ = row;
  currentCol_ = col;
}

// Writes to the cell clicked last, in whichever of the three field columns it lies.
void frmParameterWdn::Combo1_Click() {
  if (filling_) return;
  setCell(currentRow_, currentCol_, Combo1->currentText().toStdString());
}

// A new data item resets the aggregate to the sum, even if another one was chosen before; blank or
// the count item empties it. Column 3 and column 4 thus stay consistent.
void frmParameterWdn::Combo2_Click() {
  if (filling_) return;
  const std::string choice = Combo2->currentText().toStdString();
  setCell(currentRow_, currentCol_, choice);
  setCell(currentRow_, 4, isCountOrEmpty(choice) ? std::string() : std::string("合計"));
}

// Tests the data column again before writing, so an aggregate cannot land beside a blank or count
// entry.
void frmParameterWdn::Combo3_Click() {
  if (filling_) return;
  setCell(currentRow_, 4, isCountOrEmpty(cell(currentRow_, 3)) ? std::string() : Combo3->currentText().toStdString());
}

// ---- filling and saving ------------------------------------------------------

void frmParameterWdn::setCaption(const std::string& caption) {
  ensureLoaded();
  setWindowTitle(qs(caption));
}

// The flag goes up before the load and the result is not kept, so a failed load is not repeated
// until unload lowers the flag.
void frmParameterWdn::ensureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  filling_ = false;
  loadObject();
}

// Starts the form afresh from nodeIO. It returns false with the widgets untouched if the datasheet
// cannot be read; otherwise the result is that of loadObjectNew.
bool frmParameterWdn::loadObject() {
  loaded_ = true;
  const std::string input = nodeIO.inputFiles.empty() ? std::string() : nodeIO.inputFiles[0];
  const int32_t handle = nodeIO.inputDsp.empty() ? 0 : nodeIO.inputDsp[0];
  std::vector<int16_t> types;
  std::vector<std::string> titles;
  int32_t nRows = 0, nCols = 0;
  if (!modDLL::getDataSheetInfos(input, handle, types, nRows, nCols, titles)) return false;

  // Adding the first entry to an empty combo box selects it and emits currentIndexChanged. Without
  // the flag the handlers would write into the grid during the fill.
  filling_ = true;
  MSFlexGrid1->clear();
  MSFlexGrid1->setColumnCount(5);
  // One item row for each input column up to the limit: 5 columns give 5 rows, 30 columns give 20.
  MSFlexGrid1->setRowCount(std::min(nCols, kItemRowsMax));
  for (int c = 0; c < 5; ++c) {
    setCell(0, c, kHeaders[c]);
    MSFlexGrid1->setColumnWidth(c, twipsToPixels(kColWidths[c]));
    for (int r = 1; r < rows(); ++r) setCell(r, c, "");
  }
  // Rows are made as high as a chooser, so that it covers its cell when laid over it.
  for (int r = 0; r < MSFlexGrid1->rowCount(); ++r) MSFlexGrid1->setRowHeight(r, Combo1->sizeHint().height());

  Combo1->clear();
  Combo2->clear();
  Combo3->clear();
  Combo1->addItem("");
  Combo2->addItem("");
  Combo2->addItem(pivot::kCountItem);
  // Types 1 and 2 go to the field chooser, 2 and 3 to the data chooser, so type 2 is in both. With
  // types 1, 2, 3 Combo1 gets the first two titles and Combo2 the last two. A column without a
  // type counts as 0 and is offered in neither.
  for (int32_t i = 0; i < nCols && i < static_cast<int32_t>(titles.size()); ++i) {
    const int16_t type = i < static_cast<int32_t>(types.size()) ? types[i] : 0;
    if (type == 1 || type == 2) Combo1->addItem(qs(titles[i]));
    if (type == 2 || type == 3) Combo2->addItem(qs(titles[i]));
  }
  for (const auto& a : pivot::kAggregates) Combo3->addItem(qs(a));
  filling_ = false;
  Combo3->hide();
  // Without item rows there is no cell whose place could be taken.
  if (rows() > 1) {
    layOver(Combo2, 1, 3);
    layOver(Combo1, 1, 0);
  }
  Combo2->hide();
  Combo1->show();
  // Matches the place where Combo1 now shows, so a choice made before any click goes to that cell.
  currentRow_ = 1;
  currentCol_ = 0;
  Check1->setChecked(false);
  // toggled is emitted only on a change, so unchecking a box that is already unchecked would leave
  // the button enabled.
  Command4->setEnabled(false);
  return loadObjectNew();
}

// An info file that cannot be read is no failure: the blank grid stands and the result is true. If
// fillGrid reports failure, the grid is still shown as far as it was filled, but the result is
// false.
bool frmParameterWdn::loadObjectNew() {
  pivot::PivotSettings settings;
  if (!pivot::readPivotInfo(nodeIO.infoFile, settings)) return true;
  Text1->setText(qs(settings.workbook));
  pivot::PivotGrid g = grid();
  const bool fits = pivot::fillGrid(g, settings);
  showGrid(g);
  if (!fits) return false;
  // Combo1 still shows its blank entry and would cover the restored text of the first cell.
  Combo1->hide();
  Check1->setChecked(false);
  Command4->setEnabled(false);
  if (settings.openWorkbook) {
    Check1->setChecked(true);
    Command4->setEnabled(true);
  }
  return true;
}

// Saves what the widgets hold now, not items_, so it does not depend on an earlier check.
bool frmParameterWdn::saveInfoFile(std::string& path) {
  const std::string input = nodeIO.inputFiles.empty() ? std::string() : nodeIO.inputFiles[0];
  return pivot::writePivotInfo(path, pivot::settingsOf(Text1->text().toStdString(), grid(), Check1->isChecked()),
                               input, serverGlobals::maxWorkMemory);
}

// ---- check and run -----------------------------------------------------------

bool frmParameterWdn::errCheck() {
  // An empty text from checkEntries means that the entries passed. items_ is handed over to be
  // filled for the run.
  ensureLoaded();
  const std::string error = pivot::checkEntries(Text1->text().toStdString(), grid(), items_);
  if (error.empty()) return true;
  platform::msgBox(error, platform::vbCritical, kProgramTitle);
  return false;
}

// Works on items_ from the last errCheck; later edits in the grid are not seen. The workbook name
// and the check box are read at the time of the call.
bool frmParameterWdn::run() {
  ensureLoaded();
  return pivot::runPivot(items_, platform::trimBlanks(Text1->text().toStdString()), Check1->isChecked());
}

// Cleared first, so that a form cancelled or closed by its title bar does not report the success
// of an earlier run.
void frmParameterWdn::showModal() {
  ensureLoaded();
  okRunSucceeded_ = false;
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  platform::execModal(*this);
}

// Lowering loaded_ makes the next showModal, errCheck, run or setCaption read nodeIO again. done
// ends the modal loop, and only a visible form has one to end.
void frmParameterWdn::unload() {
  loaded_ = false;
  hideChoosers();
  if (isVisible()) done(QDialog::Rejected);
  hide();
}

// ---- buttons -----------------------------------------------------------------

void frmParameterWdn::Command1_Click() {
  // A failed check or save leaves the form open for correction. Once the run has started the form
  // closes whatever the outcome, and okRunSucceeded tells the caller.
  if (!errCheck()) return;
  std::string path = nodeIO.infoFile;
  if (!saveInfoFile(path)) {
    prtMessage(platform::frameText<platform::Frame::PivotParametersNotSaved>());
    return;
  }
  okRunSucceeded_ = run();
  unload();
}

// Does not save the info file, and leaves the form open and okRunSucceeded_ unchanged.
void frmParameterWdn::Command4_Click() {
  if (errCheck()) run();
}

// The form drops itself only if pivotForm holds it. The deleter of newPivotForm defers the
// deletion, so this handler can still return through a living object.
void frmParameterWdn::Command2_Click() {
  pivotCancelled = true;
  unload();
  if (pivotForm.get() == this) pivotForm.reset();
}

// A save dialog, since the workbook may not exist yet. The current name is proposed only if its
// folder exists. A chosen "report" becomes "report.xls".
void frmParameterWdn::cmdBrowser_Click() {
  platform::FileDialogSpec spec;
  spec.title = windowTitle().toStdString();
  spec.filter = "Excel (*.xls)|*.xls";
  spec.save = true;
  const std::string current = Text1->text().toStdString();
  if (!current.empty() && platform::folderExists(fs::path(current).parent_path().string())) spec.fileName = current;
  std::string chosen = platform::chooseFile(spec, this);
  if (chosen.empty()) return;
  if (fs::path(chosen).extension().string() != ".xls") chosen += ".xls";
  Text1->setText(qs(chosen));
}

// ---- window events -----------------------------------------------------------

void frmParameterWdn::resizeEvent(QResizeEvent* event) {
  // Too small a size is corrected by a further resize, whose own event does the layout. The
  // constructor's width of 8085 twips is itself raised to 8220 unless the frame adds the missing
  // 135.
  QDialog::resizeEvent(event);
  const QSize frame = frameGeometry().size() - geometry().size();
  const int outerW = pixelsToTwips(width() + frame.width()), outerH = pixelsToTwips(height() + frame.height());
  if (outerW < kMinWidth || outerH < kMinHeight) {
    resize(twipsToPixels(std::max(outerW, kMinWidth)) - frame.width(),
           twipsToPixels(std::max(outerH, kMinHeight)) - frame.height());
    return;
  }
  const int sw = width(), sh = height();
  // Command1 is placed from Command2 and Command4 from Command1, so these moves must keep their
  // order.
  Command3->move(sw - Command3->width() - twipsToPixels(100), Command3->y());
  MSFlexGrid1->resize(sw - 2 * MSFlexGrid1->x(), sh - MSFlexGrid1->y() - Command1->height() - twipsToPixels(200));
  Check1->move(Check1->x(), sh - Check1->height() - twipsToPixels(100));
  Command2->move(sw - Command2->width() - twipsToPixels(200), sh - Command2->height() - twipsToPixels(100));
  Command1->move(Command2->x() - Command1->width() - twipsToPixels(100), Command2->y());
  Command4->move(Command1->x() - Command4->width() - twipsToPixels(400), Command2->y());
}

// Taking the focus makes an open chooser lose it, and eventFilter then hides that chooser.
void frmParameterWdn::mousePressEvent(QMouseEvent* event) {
  setFocus();
  QDialog::mousePressEvent(event);
}

// The press hides the old chooser before the click, sent on release, shows the new one. An opened
// drop-down list also takes the focus from its combo box, so the chooser stays while its list is
// visible. Events are passed on, not swallowed.
bool frmParameterWdn::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MSFlexGrid1->viewport() && event->type() == QEvent::MouseButtonPress) hideChoosers();
  if (event->type() == QEvent::FocusOut)
    if (auto* chooser = qobject_cast<QComboBox*>(watched); chooser && !chooser->view()->isVisible()) chooser->hide();
  return QDialog::eventFilter(watched, event);
}

// loadObject raises loaded_ itself, so the first later call does not load twice. The deleter casts
// back because deleteLater belongs to the QObject side of the form.
std::shared_ptr<PivotForm> newPivotForm() {
  auto* form = new frmParameterWdn;
  form->loadObject();
  return std::shared_ptr<PivotForm>(form, [](PivotForm* f) { static_cast<frmParameterWdn*>(f)->deleteLater(); });
}

}  // namespace sheetbridge
