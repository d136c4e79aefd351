/*
 * Lets the user set up a cleaning run or an import from a text file or database, then runs it. A
 * loader (loadObject, loadQdtFile or loadDB) sets mode_, fills names_, codes_ and the settings
 * grid, and restores saved settings. Grid cells are edited in controls floating over the grid,
 * whose text reaches the cell through storeEditor. run takes a snapshot with settings(), checks
 * it, writes the parameter file and calls the export that belongs to mode_; the first long
 * argument then gives importedHandle_. The end of the code offers the dialog to other code through
 * ImportForm and runST.
 */
#include "dialogs/prep/CleaningFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>

#include "datasheet/DBDriver.h"
#include "framework/RunFailure.h"
#include "commonui/sheet/frmCalTextWidth.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "outside/textreform/TextReformWindow.h"
#include "platform/CsvText.h"
#include "platform/FailureFrames.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/ScreenPlace.h"
#include "platform/qt/Twips.h"
#include "system/GUIConfig.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"
#include "platform/qt/QtText.h"

namespace fs = std::filesystem;
using namespace cleaning;

namespace {

using platform::qtext::q;
using platform::qtext::s;

// The selection column: its mark says that an import takes the table column. Cleaning hides it,
// since there every column is taken.
constexpr int kSelCol = 6;
// The run's code of an input file whose content the library refused.
constexpr int kInputContentWrong = 104;

// Grid row 0 is the header row; rows from 1 are the table's rows.
std::string cleaningCell(const QTableWidget* g, int row, int col) {
  // Grid row r is table row r - 1. A cell without an item reads as empty text.
  const QTableWidgetItem* it = row == 0 ? g->horizontalHeaderItem(col) : g->item(row - 1, col);
  return it ? s(it->text()) : std::string();
}

// Uses the same row numbering as cleaningCell and creates the item when the cell has none, so
// callers need not prepare cells. The table owns the items.
void setCleaningCell(QTableWidget* g, int row, int col, const std::string& text) {
  if (row == 0) {
    g->setHorizontalHeaderItem(col, new QTableWidgetItem(q(text)));
    return;
  }
  if (QTableWidgetItem* it = g->item(row - 1, col)) it->setText(q(text));
  else g->setItem(row - 1, col, new QTableWidgetItem(q(text)));
}

QComboBox* makeCombo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
  auto* c = platform::named(new QComboBox(parent), name);
  for (const auto& i : items) c->addItem(q(i));
  c->hide();
  return c;
}

// The settings flag of the import dialog: 0 = imports run unseen.
bool importFormShown() {
  // An installed hook decides before the configuration. With neither hook nor configuration the
  // result is false, so the import runs unseen.
  auto& flag = dataFormatHooks().dataImportFormShowFlag;
  if (flag) return flag();
  const GUIConfig* config = theGUIConfig();
  return config && config->getDataImportFormShowFlag();
}

// A value of a connection string: the text after the key up to ";".
std::optional<std::string> connectionValue(const std::string& conn, const std::string& key) {
  // From "DSN=abc;User ID=u" the key "DSN=" gives "abc". The last value may lack its ";" and then
  // runs to the end. A missing key gives nullopt, which differs from a key with an empty value.
  const size_t at = conn.find(key);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + key.size();
  const size_t end = conn.find(';', from);
  return conn.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The message-window line of a source wider than the dialog shows: the
// limit and the advice, after the user's file where there is one.
void tooManyColumns(const std::string& file, const std::string& advice) {
  const std::string reason =
      "データインポートが表示可能な最大列数(" + std::to_string(kMaxColumns) + "列)を超えています．" + advice;
  shellHooks::prtMessage(file.empty() ? reason : platform::fileRefusalText(file, reason));
}

// Column type of a driver (ADO) type code.
int16_t codeOfAdo(int16_t ado) {
  // Integer codes give 2, codes with fractions give 3, and the rest, such as texts and dates, give
  // 1. For example, ADO's adInteger (3) gives 2 and adDouble (5) gives 3.
  switch (ado) {
    case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21: return 2;
    case 4: case 5: case 6: case 14: case 131: return 3;
    default: return 1;
  }
}

}  // namespace

CleaningFrm::CleaningFrm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Frame3 = platform::named(new QGroupBox("区切り文字", this), "Frame3");
  Check1 = platform::named(new QCheckBox("カンマ", Frame3), "Check1");
  Check2 = platform::named(new QCheckBox("タブ", Frame3), "Check2");
  Check3 = platform::named(new QCheckBox("セミコロン", Frame3), "Check3");
  Check4 = platform::named(new QCheckBox("スペース", Frame3), "Check4");
  chkColOpt = platform::named(new QCheckBox(this), "chkColOpt");
  Frame1 = platform::named(new QGroupBox("列形式選択", this), "Frame1");
  MSFlexGrid1 = platform::named(new QTableWidget(Frame1), "MSFlexGrid1");
  Frame2 = platform::named(new QGroupBox("先頭データ表示", this), "Frame2");
  MSFlexGrid2 = platform::named(new QTableWidget(Frame2), "MSFlexGrid2");
  Frame4 = platform::named(new QGroupBox("行選択", this), "Frame4");
  Combo1 = makeCombo(Frame4, "Combo1", {});
  // makeCombo hides what it creates, which suits the cell editors; Combo1 is an ordinary control
  // of Frame4 and has to be shown again.
  Combo1->show();
  Label2 = platform::named(new QLabel("データ数", Frame4), "Label2");
  Text2 = platform::named(new QLineEdit(Frame4), "Text2");
  Label3 = platform::named(new QLabel(Frame4), "Label3");
  Text3 = platform::named(new QLineEdit(Frame4), "Text3");
  Command1 = platform::named(new QPushButton("HELP", this), "Command1");
  Command2 = platform::named(new QPushButton("OK", this), "Command2");
  Command3 = platform::named(new QPushButton("Cancel", this), "Command3");
  cmdFormat = platform::named(new QPushButton("テキスト整形", this), "cmdFormat");
  ComboAttr = makeCombo(this, "ComboAttr", kTypeTexts);
  ComboNum = makeCombo(this, "ComboNum", kNumDetections);
  ComboChar = makeCombo(this, "ComboChar", kCharDetections);
  ComboNum2 = makeCombo(this, "ComboNum2", kNumCompletions);
  ComboChar2 = makeCombo(this, "ComboChar2", kCharCompletions);
  Text1 = platform::named(new QLineEdit(this), "Text1");
  Text1->hide();
  Text1->installEventFilter(this);

  for (QTableWidget* g : {MSFlexGrid1, MSFlexGrid2}) {
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  // The grid's key presses pass through eventFilter, so that typing a character starts editing the
  // cell.
  MSFlexGrid1->installEventFilter(this);
  // A block of rows can be selected, so one Shift click can mark or clear several columns of the
  // source.
  MSFlexGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // cellClicked carries no modifier keys, so the Shift state is asked from the application.
  connect(MSFlexGrid1, &QTableWidget::cellClicked, this,
          [this](int, int) { MSFlexGrid1_MouseUp(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
  // The editors do not move with the cells. A change of cell or a vertical scroll therefore stores
  // and hides the open one.
  connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { storeEditor(); });
  connect(MSFlexGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { storeEditor(); });
  // clicked comes from the user, not from setChecked. Code that sets a box must call the handler
  // itself when it wants the effect; the same holds for chkColOpt and for activated of the combos.
  for (int i = 0; i < 4; ++i)
    connect(delimiterBox(i), &QCheckBox::clicked, this, [this, i](bool) { Check_MouseUp(i); });
  connect(chkColOpt, &QCheckBox::clicked, this, [this](bool) { chkColOpt_Click(); });
  connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo1_Click(); });
  for (QComboBox* c : {ComboAttr, ComboNum, ComboChar, ComboNum2, ComboChar2})
    connect(c, qOverload<int>(&QComboBox::activated), this, [this](int) { storeEditor(); });
  connect(Command1, &QPushButton::clicked, this,
          [this] { Module2::showNodeHelp(mode_ == kCleaning ? "クリーニング" : "データインポート", false); });
  connect(Command2, &QPushButton::clicked, this, [this] {
    // Tells run that the user pressed OK; without it a refused file is not offered for
    // reformatting.
    okPressed_ = true;
    run(true);
  });
  connect(Command3, &QPushButton::clicked, this, [this] { unloadMe(); });
  connect(cmdFormat, &QPushButton::clicked, this, [this] { formatWinGui(); });
  connect(this, &QDialog::rejected, this, [this] { unloadMe(); });

  resize(platform::twipsToPixels(7255), platform::twipsToPixels(6000));
  initEnvSet();
}

// Puts the dialog back to its state before loading. The loaders later show the frames their mode
// needs.
void CleaningFrm::initEnvSet() {
  setWindowTitle("Cleaning");
  Combo1->clear();
  for (const auto& c : kRowChoices) Combo1->addItem(q(c));
  Text1->hide();
  Text1->resize(platform::twipsToPixels(1000), platform::twipsToPixels(295));
  for (QComboBox* c : {ComboAttr, ComboNum, ComboChar, ComboNum2, ComboChar2}) c->hide();
  okPressed_ = previewShown_ = headerRowInPreview_ = unloaded_ = false;
  state_.started = false;
  // The delimiter and its box are set together, because settings() prefers a ticked box to
  // delimiter_.
  delimiter_ = ',';
  Check1->setChecked(true);
  for (QCheckBox* b : {Check2, Check3, Check4}) b->setChecked(false);
  Frame2->hide();
  Frame3->hide();
  chkColOpt->setChecked(true);
  chkColOpt->hide();
  Frame1->show();
  Frame4->hide();
  cmdFormat->hide();
  unloadAfterRun_ = true;
  // Left empty, so the next text load records its file as the first one.
  initialFile_.clear();
  importedHandle_ = 0;
  layoutControls();
}

QCheckBox* CleaningFrm::delimiterBox(int index) const {
  QCheckBox* const boxes[] = {Check1, Check2, Check3, Check4};
  // An index outside 0 to 3 is pulled to the nearest box.
  return boxes[std::clamp(index, 0, 3)];
}

bool CleaningFrm::unseen() const { return !importFormShown(); }

// ---------------------------------------------------------------- grids

void CleaningFrm::fillSettingsGrid(const std::vector<std::string>& names, const std::vector<int16_t>& codes) {
  QTableWidget* g = MSFlexGrid1;
  g->clear();
  g->setColumnCount(7);
  g->setRowCount(static_cast<int>(names.size()));
  for (int c = 0; c < 7; ++c) setCleaningCell(g, 0, c, cleaning::kGridTitles[c]);
  // Rows are as high as a combo, so an editor opened over a cell covers it without overlapping the
  // next row.
  const int height = ComboNum->sizeHint().height();
  for (size_t i = 0; i < names.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const GridRow r = initialRow(names[i], codes[i], mode_);
    setCleaningCell(g, row, 0, r.name);
    setCleaningCell(g, row, 1, r.type);
    setCleaningCell(g, row, 2, r.detect);
    setCleaningCell(g, row, 3, r.criterion);
    setCleaningCell(g, row, 4, r.complete);
    setCleaningCell(g, row, 5, r.user);
    // An import starts with every column selected. Cleaning leaves the cell blank, since
    // settings() counts its rows as taken anyway.
    setCleaningCell(g, row, kSelCol, mode_ == kCleaning ? "" : kSelMark);
    g->setRowHeight(static_cast<int>(i), height);
  }
}

// The file's header goes into the table's header row and data row r into grid row r + 1.
// chkColOpt_Click later moves the names into the data when they are not to serve as names.
void CleaningFrm::fillPreview(const TextHead& head) {
  QTableWidget* g = MSFlexGrid2;
  g->clear();
  g->setColumnCount(static_cast<int>(head.header.size()));
  g->setRowCount(static_cast<int>(head.rows.size()));
  for (size_t c = 0; c < head.header.size(); ++c) setCleaningCell(g, 0, static_cast<int>(c), head.header[c]);
  for (size_t r = 0; r < head.rows.size(); ++r)
    for (size_t c = 0; c < head.rows[r].size(); ++c)
      setCleaningCell(g, static_cast<int>(r) + 1, static_cast<int>(c), head.rows[r][c]);
}

// Fits column widths to the measured texts and aligns the cells. It has to run after the texts are
// in place, since cells added later are neither measured nor aligned.
void CleaningFrm::sizeColumns(QTableWidget* g) {
  frmCalTextWidth& measure = frmCalTextWidth::shared();
  measure.setFont(g->font());
  const int extra = measure.getTextWidthInPoint("aaa"), least = measure.getTextWidthInPoint("aaaaaaa");
  // At most 160 rows, header included, and 1000 columns are measured, which bounds the time for a
  // large preview. Columns beyond that keep their width.
  const int rowsMeasured = std::min(g->rowCount() + 1, 160);
  for (int c = 0; c < std::min(g->columnCount(), 1000); ++c) {
    int widest = 0;
    for (int r = 0; r < rowsMeasured; ++r) widest = std::max(widest, measure.getTextWidthInPoint(q(cleaningCell(g, r, c))));
    // The inner max keeps the upper bound at or above the lower one, even with a font whose least
    // width exceeds 3200; std::clamp is undefined otherwise.
    g->setColumnWidth(c, platform::twipsToPixels(std::clamp(widest + extra, least, std::max(least, 3200))));
    const Qt::Alignment align =
        c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
               : (g == MSFlexGrid2 || c == 5 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    for (int r = 0; r < g->rowCount(); ++r)
      if (QTableWidgetItem* it = g->item(r, c)) it->setTextAlignment(align);
  }
  if (g == MSFlexGrid1 && mode_ == kCleaning) g->setColumnHidden(kSelCol, true);
}

void CleaningFrm::makeCurrent(int gridRow, int column) {
  // Takes the 1-based grid row that check() reports; a row outside the table is ignored.
  if (gridRow >= 1 && gridRow <= MSFlexGrid1->rowCount()) MSFlexGrid1->setCurrentCell(gridRow - 1, column);
}

// ---------------------------------------------------------------- settings

cleaning::Settings CleaningFrm::settings() const {
  // Copies the controls and members into one value for check, restore and the parameter file. It
  // sees what is stored in the cells, so an open editor must be stored first, as run does.
  cleaning::Settings st;
  st.mode = mode_;
  st.source = source_;
  st.initialFile = initialFile_;
  st.infoPath = state_.infoPath;
  st.masked = masked_;
  st.table = table_;
  st.delimiter = delimiter_;
  st.delimiterMarked = false;
  // The first ticked box wins: with boxes 1 and 2 ticked, kDelimiters[1] is taken. With none
  // ticked, delimiter_ stands and delimiterMarked stays false.
  for (int i = 0; i < 4; ++i)
    if (delimiterBox(i)->isChecked() && !st.delimiterMarked) {
      st.delimiterMarked = true;
      st.delimiter = kDelimiters[i];
    }
  st.firstRow = chkColOpt->isChecked();
  st.remarksAvailable = remarksAvailable_;
  st.names = names_;
  st.remarks = remarks_;
  for (int r = 1; r <= MSFlexGrid1->rowCount(); ++r) {
    GridRow row;
    row.name = cleaningCell(MSFlexGrid1, r, 0);
    row.type = cleaningCell(MSFlexGrid1, r, 1);
    row.detect = cleaningCell(MSFlexGrid1, r, 2);
    row.criterion = cleaningCell(MSFlexGrid1, r, 3);
    row.complete = cleaningCell(MSFlexGrid1, r, 4);
    row.user = cleaningCell(MSFlexGrid1, r, 5);
    // In cleaning mode the hidden column is blank, so the mode itself makes the row count as
    // taken.
    row.taken = mode_ == kCleaning || cleaningCell(MSFlexGrid1, r, kSelCol) == kSelMark;
    st.rows.push_back(row);
  }
  st.rowChoice = s(Combo1->currentText());
  st.count = s(Text2->text());
  st.option = s(Text3->text());
  return st;
}

// The reverse of settings() for what the user can change. Column names are left alone, and the
// loop stops at the shorter of the saved rows and the grid.
void CleaningFrm::applySettings(const cleaning::Settings& st) {
  for (size_t i = 0; i < st.rows.size() && static_cast<int>(i) < MSFlexGrid1->rowCount(); ++i) {
    const int r = static_cast<int>(i) + 1;
    const GridRow& row = st.rows[i];
    setCleaningCell(MSFlexGrid1, r, 1, row.type);
    setCleaningCell(MSFlexGrid1, r, 2, row.detect);
    setCleaningCell(MSFlexGrid1, r, 3, row.criterion);
    setCleaningCell(MSFlexGrid1, r, 4, row.complete);
    setCleaningCell(MSFlexGrid1, r, 5, row.user);
    if (mode_ != kCleaning) setCleaningCell(MSFlexGrid1, r, kSelCol, row.taken ? kSelMark : "");
  }
  if (mode_ == kTextImport) {
    delimiter_ = st.delimiter;
    const size_t at = kDelimiters.find(st.delimiter);
    // A delimiter not found in kDelimiters gives npos, which matches no box and leaves the four
    // unticked.
    for (int i = 0; i < 4; ++i) delimiterBox(i)->setChecked(st.delimiterMarked && static_cast<size_t>(i) == at);
  }
  chkColOpt->setChecked(st.firstRow);
  if (mode_ == kDbImport || mode_ == kDbSelect) {
    // findText gives -1 for an unknown choice; max turns that into the first entry.
    Combo1->setCurrentIndex(std::max(0, Combo1->findText(q(st.rowChoice))));
    // setCurrentIndex does not emit activated, so the option's title and the enabled state are
    // brought up to date here.
    Combo1_Click();
    Text2->setText(q(st.count));
    Text3->setText(q(st.option));
  }
}

// ---------------------------------------------------------------- loaders

bool CleaningFrm::loadQdtFile(const std::string& fname, const std::string& tName) {
  return loadQdtFileCore(fname, tName, 20);
}

// Reads the head of the text file, fills both grids and restores saved settings. It also serves
// for reading the same file again, after a delimiter change or with the saved delimiter; false
// means there is nothing to import.
bool CleaningFrm::loadQdtFileCore(const std::string& fname, const std::string& tName, int32_t SmplRow) {
  Frame2->show();
  Frame3->show();
  chkColOpt->setText("先頭行を列名として使う");
  chkColOpt->show();
  previewShown_ = true;
  okPressed_ = false;
  // With the import running unseen, the caller's row limit is replaced by 100,000,000.
  if (unseen()) SmplRow = 100000000;
  if (!Module2::isStandAlone()) {
    std::error_code ec;
    // With the error code, file_size reports a failure by its return value instead of throwing.
    if (!platform::pathExists(fname) || fs::file_size(fname, ec) == 0) {
      shellHooks::prtMessage("サーバー側のファイルの取得ができませんでした。");
      return false;
    }
  }
  // initialFile_ keeps the first file, while source_ follows a later reformatted copy.
  if (initialFile_.empty()) initialFile_ = fname;
  source_ = fname;
  state_.infoPath = tName;
  setWindowTitle(q("Data Import :" + fname));

  TextHead head;
  if (!readTextHead(fname, delimiter_, SmplRow, head)) {
    if (head.tooManyColumns) {
      tooManyColumns(fname, "スクリプトの「read_file(csv,atr);」でデータインポートを行ってください．");
    }
    if (head.empty) shellHooks::prtMessage(platform::csvEmptyText(fname, false));
    return false;
  }
  // Kept for reading again after a delimiter change, so that the same limit applies.
  rowLimit_ = head.rowLimit;
  names_ = head.header;
  codes_ = head.types;
  // Must come before fillSettingsGrid, which chooses the starting rows and marks by mode.
  mode_ = kTextImport;
  // The refilled preview has the names in its header row, so an earlier inserted row no longer
  // counts.
  headerRowInPreview_ = false;
  fillSettingsGrid(names_, codes_);
  fillPreview(head);

  if (platform::pathExists(tName)) {
    cleaning::Settings st = settings();
    const RestoreResult restored = restore(st, tName);
    if (restored.rereadWith) {
      // The file is read again split at the saved delimiter; that read
      // restores everything.
      delimiter_ = *restored.rereadWith;
      const size_t at = kDelimiters.find(delimiter_);
      // The boxes must follow delimiter_, because the next call's settings() reads the delimiter
      // from the first ticked box.
      for (int i = 0; i < 4; ++i) delimiterBox(i)->setChecked(static_cast<size_t>(i) == at);
      return loadQdtFileCore(fname, tName, rowLimit_);
    }
    if (!restored.ok) return false;
    applySettings(st);
  }
  // The column names alone are no table.
  if (chkColOpt->isChecked() && head.rows.empty()) {
    shellHooks::prtMessage(platform::csvEmptyText(fname, true));
    return false;
  }
  // The grids were filled as if the first row held names. When the box is off, restored or left so
  // by the user, the click handler turns them into numbered names.
  if (!chkColOpt->isChecked()) chkColOpt_Click();
  makeCurrent(1, 3);
  // Sized at the end, when restored settings and changed names are in the cells.
  sizeColumns(MSFlexGrid1);
  sizeColumns(MSFlexGrid2);
  layoutControls();
  return true;
}

bool CleaningFrm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  // Set before the grid is filled, as its starting rows and the hidden selection column depend on
  // it.
  mode_ = kCleaning;
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  const nodedlg::TableInfo& t = state_.table;
  if (t.nCols > kMaxColumns) {
    tooManyColumns("", "テキストファイルへ出力してから，スクリプトの「read_file(csv,atr);」でデータインポートを行ってください．");
    return false;
  }
  source_ = t.qdtPath;
  names_ = t.names;
  codes_ = t.types;
  fillSettingsGrid(names_, codes_);
  state_.infoPath = tName;
  sizeColumns(MSFlexGrid1);
  // Saved settings are applied only when they fit the incoming table; otherwise the starting rows
  // stay.
  if (nodedlg::savedFileFits(tName, t)) {
    cleaning::Settings st = settings();
    restore(st, tName);
    applySettings(st);
  }
  setWindowTitle("Cleaning");
  layoutControls();
  return true;
}

bool CleaningFrm::loadDB(const std::string& ConnectionStr, const std::string& ConnectionUnknowStr,
                         const std::string& table, const std::string& tName, int16_t, bool parflg) {
  setWindowTitle("Data Import(DB)");
  state_.infoPath = tName;
  source_ = ConnectionStr;
  masked_ = ConnectionUnknowStr;
  table_ = table;
  state_.parflg = parflg;
  // The table query goes to this machine's data source: the client/server
  // package is not built here.
  const std::string conn = ConnectionStr;
  datasheet::DBDriver driver;
  int32_t nCol = 0, nRow = 0;
  std::vector<std::string> names;
  std::vector<int16_t> types;
  if (!driver.getTableInfoOnODBC(conn, table, nCol, nRow, names, types)) return false;
  Text2->setText(QString::number(nRow));
  // The driver's lists hold the columns at 1 to nCol, so entry 0 is skipped here and in the loop
  // for the types.
  names_.assign(names.begin() + 1, names.begin() + 1 + nCol);
  codes_.clear();
  for (int32_t i = 1; i <= nCol; ++i) codes_.push_back(codeOfAdo(types[i]));
  mode_ = kDbImport;
  // Needs names_, codes_ and mode_, which are set just above.
  fillSettingsGrid(names_, codes_);
  sizeColumns(MSFlexGrid1);
  Combo1->setCurrentIndex(0);
  Combo1_Click();
  Text3->setText("1");
  Frame4->show();

  // Remarks of a DSN connection for a table named with its schema.
  remarks_.clear();
  remarksAvailable_ = false;
  const auto dsn = connectionValue(conn, "DSN="), user = connectionValue(conn, "User ID="),
             password = connectionValue(conn, "Password=");
  // The catalog is asked with the part after the first dot: "S.T" gives "T". A name without a dot,
  // or a connection lacking one of the three values, leaves the remarks unavailable and the box
  // hidden.
  const size_t dot = table.find('.');
  if (dsn && user && password && dot != std::string::npos)
    remarksAvailable_ = driver.getColumnCatalogOnODBC(*dsn, table.substr(dot + 1), *user, *password, nCol, remarks_);
  chkColOpt->setText("REMARKS");
  chkColOpt->setVisible(remarksAvailable_);
  // The database form reuses this box to switch between names and remarks; off at first, as the
  // grid shows the names.
  chkColOpt->setChecked(false);

  // A table description built from the query, just enough to test whether the saved settings
  // belong to these columns.
  nodedlg::TableInfo info;
  info.nCols = nCol;
  info.names = names_;
  info.types = codes_;
  if (nodedlg::savedFileFits(tName, info)) {
    cleaning::Settings st = settings();
    restore(st, tName);
    applySettings(st);
    // applySettings ticks the box without running its handler, so the remarks are put into the
    // grid here.
    if (remarksAvailable_ && chkColOpt->isChecked()) chkColOpt_Click();
  }
  layoutControls();
  return true;
}

// ---------------------------------------------------------------- first row, delimiter, row selection

void CleaningFrm::chkColOpt_Click() {
  const bool marked = chkColOpt->isChecked();
  const int n = MSFlexGrid1->rowCount();
  if (mode_ == kDbImport || mode_ == kDbSelect) {
    for (int r = 1; r <= n; ++r) {
      const size_t i = static_cast<size_t>(r - 1);
      // A column without an entry in remarks_ keeps its own name.
      setCleaningCell(MSFlexGrid1, r, 0, marked && i < remarks_.size() ? remarks_[i] : names_[i]);
    }
    return;
  }
  for (int r = 1; r <= n; ++r) {
    const size_t i = static_cast<size_t>(r - 1);
    // Without a header row in the file, columns are called A1, A2 and so on, and their type is set
    // to text.
    setCleaningCell(MSFlexGrid1, r, 0, marked ? names_[i] : "A" + std::to_string(r));
    setCleaningCell(MSFlexGrid1, r, 1, marked ? typeText(codes_[i]) : "文字列");
  }
  if (!previewShown_) return;
  QTableWidget* p = MSFlexGrid2;
  // The first line is data now, so it becomes a preview row. A file starting with "id,name" then
  // shows A1 and A2 as headers and id, name below. The flag keeps a second call from inserting the
  // row twice.
  if (!marked && !headerRowInPreview_) {
    p->insertRow(0);
    for (int c = 0; c < p->columnCount(); ++c) {
      setCleaningCell(p, 1, c, c < static_cast<int>(names_.size()) ? names_[c] : "");
      setCleaningCell(p, 0, c, "A" + std::to_string(c + 1));
    }
    headerRowInPreview_ = true;
  } else if (marked && headerRowInPreview_) {
    // The way back: the inserted row goes and the names return to the header.
    p->removeRow(0);
    for (int c = 0; c < p->columnCount(); ++c) setCleaningCell(p, 0, c, c < static_cast<int>(names_.size()) ? names_[c] : "");
    headerRowInPreview_ = false;
  }
}

// With the comma ticked, a click on the tab box unticks the comma and reads the file again split
// at tabs. When no other box is ticked, the file is not read again.
void CleaningFrm::Check_MouseUp(int index) {
  delimiter_ = kDelimiters[static_cast<size_t>(std::clamp(index, 0, 3))];
  bool otherMarked = false;
  for (int i = 0; i < 4; ++i) otherMarked = otherMarked || (i != index && delimiterBox(i)->isChecked());
  if (!otherMarked) return;
  for (int i = 0; i < 4; ++i) delimiterBox(i)->setChecked(i == index);
  loadQdtFileCore(source_, state_.infoPath, rowLimit_);
}

void CleaningFrm::Combo1_Click() {
  const std::string choice = s(Combo1->currentText());
  // A choice without a title keeps the label's former text.
  if (const std::string title = cleaning::optionTitle(choice); !title.empty()) Label3->setText(q(title));
  // Taking every row needs neither a count nor an option, so both boxes are disabled.
  const bool all = choice == "全件選択";
  Text2->setEnabled(!all);
  Text3->setEnabled(!all);
}

// ---------------------------------------------------------------- grid editing

void CleaningFrm::openEditor(QWidget* editor, int row, int column) {
  const QRect r = MSFlexGrid1->visualRect(MSFlexGrid1->model()->index(row - 1, column));
  // visualRect is relative to the grid's viewport, but the editors are children of the dialog, so
  // the corner is mapped to the dialog.
  const QPoint at = MSFlexGrid1->viewport()->mapTo(this, r.topLeft());
  const int height = editor == Text1 ? r.height() : editor->sizeHint().height();
  editor->setGeometry(at.x(), at.y(), r.width(), height);
  const QString text = q(cleaningCell(MSFlexGrid1, row, column));
  // A cell text missing from the list gives index -1 and leaves the combo without a choice.
  if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentIndex(combo->findText(text));
  else Text1->setText(text);
  // The target cell is remembered, because storeEditor may run after the grid's current cell has
  // already moved on.
  editRow_ = row;
  editCol_ = column;
  editor->show();
  editor->raise();
  editor->setFocus();
}

// Writes the visible editor's text to the cell it was opened for and hides it. With no editor
// visible nothing happens, so callers may call it freely.
void CleaningFrm::storeEditor() {
  QWidget* const editors[] = {ComboAttr, ComboNum, ComboChar, ComboNum2, ComboChar2, Text1};
  for (QWidget* e : editors) {
    if (!e->isVisible()) continue;
    const QString text = e == Text1 ? Text1->text() : static_cast<QComboBox*>(e)->currentText();
    // The grid may have been refilled with fewer rows since the editor was opened; then the text
    // is dropped.
    if (editRow_ >= 1 && editRow_ <= MSFlexGrid1->rowCount() && editCol_ >= 0) setCleaningCell(MSFlexGrid1, editRow_, editCol_, s(text));
    e->hide();
    return;
  }
}

// Opens the editor that fits the clicked cell, or switches the selection mark. Also called with
// shift true for typed characters.
void CleaningFrm::MSFlexGrid1_MouseUp(bool shift) {
  // Finds the rectangle around the selected ranges, with 0-based rows. With no selection, right
  // and bottom stay -1.
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  for (const QTableWidgetSelectionRange& r : MSFlexGrid1->selectedRanges()) {
    left = std::min(left, r.leftColumn());
    right = std::max(right, r.rightColumn());
    top = std::min(top, r.topRow());
    bottom = std::max(bottom, r.bottomRow());
  }
  auto hideAll = [this] {
    for (QWidget* e : std::initializer_list<QWidget*>{ComboAttr, ComboNum, ComboChar, ComboNum2, ComboChar2, Text1})
      e->hide();
  };
  // A selection over several columns, or over several rows without Shift, is no request to edit;
  // open editors are hidden without storing.
  if (right > left || (bottom > top && !shift)) return hideAll();
  if (shift) storeEditor();
  const int row = MSFlexGrid1->currentRow() + 1, column = MSFlexGrid1->currentColumn();
  if (row < 1) return;
  // The type decides between the lists for texts and those for numbers in columns 2 and 4.
  const bool text = cleaningCell(MSFlexGrid1, row, 1) == "文字列";
  switch (column) {
    case 1:
      // Types can be changed for a text file; in the other modes they come from the table.
      if (mode_ == kTextImport) openEditor(ComboAttr, row, column);
      break;
    case 2: openEditor(text ? ComboChar : ComboNum, row, column); break;
    case 3:
    case 5: openEditor(Text1, row, column); break;
    case 4: openEditor(text ? ComboChar2 : ComboNum2, row, column); break;
    case kSelCol: {
      if (mode_ == kCleaning) break;
      // The current row's mark decides for the whole range. With table rows 1 to 4 selected, grid
      // rows 2 to 5 are written; if the current row is marked, they are cleared, otherwise all
      // four get the mark.
      const bool clear = cleaningCell(MSFlexGrid1, row, kSelCol) == kSelMark;
      const int from = top >= 0 && top != INT32_MAX ? top + 1 : row, to = bottom >= 0 ? bottom + 1 : row;
      for (int r = std::min(from, row); r <= std::max(to, row); ++r) setCleaningCell(MSFlexGrid1, r, kSelCol, clear ? "" : kSelMark);
      break;
    }
    default: break;
  }
}

// A character typed on a grid cell opens Text1 and replaces the cell's text, as in a spreadsheet.
// In columns that do not use Text1, the work ends with what MSFlexGrid1_MouseUp did.
void CleaningFrm::MSFlexGrid1_KeyPress(int keyAscii) {
  if (Text1->isVisible()) return;
  MSFlexGrid1_MouseUp(true);
  EditKeyCode(MSFlexGrid1, Text1, keyAscii, Qt::NoModifier);
  if (!Text1->isVisible()) return;
  if (keyAscii == 8) {
    Text1->clear();
  } else if (keyAscii != 27 && keyAscii != 13 && keyAscii != 38 && keyAscii != 40) {
    Text1->setText(QString(QChar(keyAscii)));
    Text1->setCursorPosition(Text1->text().size());
  }
}

void CleaningFrm::EditKeyCode(QTableWidget* grid, QWidget* editor, int keyCode, Qt::KeyboardModifiers) {
  // Taken before the focus changes and events run, since either could move the current cell.
  const int row = grid->currentRow();
  switch (keyCode) {
    case 27:
    // Hides without storing, so Escape leaves the cell as it was.
    case Qt::Key_Escape: editor->hide(); break;
    case 13:
    case Qt::Key_Return: grid->setFocus(); break;
    case 38:
    case Qt::Key_Up:
      grid->setFocus();
      // Lets events caused by the focus change finish before the current cell moves.
      QApplication::processEvents();
      if (row > 0) grid->setCurrentCell(row - 1, grid->currentColumn());
      break;
    case 40:
    case Qt::Key_Down:
      grid->setFocus();
      QApplication::processEvents();
      // The last row is the end; Down does not wrap to the top.
      if (row + 1 < grid->rowCount()) grid->setCurrentCell(row + 1, grid->currentColumn());
      break;
    default: break;
  }
}

bool CleaningFrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == Text1) {
      if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
          key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        // Escape alone skips the storing; Return and the arrow keys keep the edit.
        if (key->key() != Qt::Key_Escape) storeEditor();
        // The keypad's Enter is passed as Return, as EditKeyCode has no case for it.
        EditKeyCode(MSFlexGrid1, Text1, key->key() == Qt::Key_Enter ? Qt::Key_Return : key->key(), key->modifiers());
        // The key is used up here, so neither the text box nor the dialog acts on it again.
        return true;
      }
    } else if (watched == MSFlexGrid1 && !key->text().isEmpty() && key->text()[0].isPrint()) {
      MSFlexGrid1_KeyPress(key->text()[0].unicode());
      return true;
    }
  }
  return NodeForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- run

bool CleaningFrm::run(bool) {
  storeEditor();
  const cleaning::Settings st = settings();
  if (auto failed = check(st)) {
    // Moves to the cell at fault; failures outside the grid have no row.
    if (failed->row > 0) makeCurrent(failed->row, failed->column);
    platform::msgBox("パラメータが正しく入力されていません。\r\n" + failed->field, platform::vbOKOnly,
                     s(windowTitle()));
    return false;
  }
  // A table handle goes along for cleaning; an import has no input table yet and passes 0.
  nodedlg::fillCallRecord(call_, mode_ == kCleaning ? state_.table.handle : 0, state_.infoPath);
  int16_t written = mode_;
  if (!writeParameters(s(windowTitle()), [&] { written = writeParameterFile(st, myQelnode); })) return false;
  // writeParameterFile returns the mode it wrote for. A database import may so change mode_, and
  // with it the export called below.
  if (mode_ == kDbImport) mode_ = written;
  // In parameter-setting mode the written file is the whole result; no library call is made.
  if (state_.parflg) {
    unloadMe();
    return false;
  }
  call_.dllPath = nodedlg::commandLibrary("ImportKit.dll", '\\');
  // Indexed by mode_, so the order must follow the values of the mode constants.
  static const char* const kExports[] = {"", "import", "cleaning", "db_import", "dbs_import"};
  call_.funName = kExports[mode_];
  // The database exports get the connection string as their second text argument; source_ holds it
  // in these modes.
  if (mode_ == kDbImport || mode_ == kDbSelect) call_.strArg2 = source_;
  // The run's code is read after it: an older run's must not stand for it.
  {
    std::error_code ec;
    // A missing file is no error here, hence the error code that nobody reads.
    fs::remove(initGS::runResultFilePath(), ec);
  }
  // A text import the disk refused is told by the user's file, not by the
  // run's own files that its failure text names.
  if (mode_ == kTextImport) runFailure::keepNext();
  const bool ended = runLibrary(s(windowTitle()));
  // Taken right after the run, so a kept failure cannot be mistaken for that of a later one.
  const runFailure::Kept failure = mode_ == kTextImport ? runFailure::takeKept() : runFailure::Kept{};
  importedHandle_ = call_.lngArgs.empty() ? 0 : call_.lngArgs[0];
  // A stopped import says so; its text is not offered for reformatting.
  if (!ended) {
    // A stopped run gives no table, whatever handle was left in the call record.
    importedHandle_ = 0;
    shellHooks::prtMessage(s(windowTitle()) + "：" + Module2::getRunResultMessage(1));
  } else if (failure.refusal != 0 && importedHandle_ == 0) {
    // A refused write without a table is told with the name of the user's file, and the end of the
    // run is marked as told.
    shellHooks::prtMessage(
        platform::frameText<platform::Frame::ImportRefused>(source_, platform::writeFailureReason(failure.refusal)));
    Module2::setRunEndTold(true);
  } else if (!failure.text.empty()) {
    shellHooks::prtMessage(failure.text);
  }
  if (mode_ == kTextImport) {
    // Only a file the import found wrong is offered the text reform; any
    // other failure (a write the disk refused, ...) was told by the run.
    const bool contentRefused = importedHandle_ == 0 && ended &&
                                initGS::runResultCode(initGS::runResultFilePath()) == kInputContentWrong;
    if (contentRefused && okPressed_ && platform::pathExists(source_)) {
      const int answer = platform::msgBox("データ形式が正しくありませんので、テキスト整形を行いますか",
                                          platform::vbYesNo, "KobixStudio");
      if (answer == platform::vbYes) {
        std::error_code ec;
        // The saved settings belong to the file before reformatting. Removed first, they cannot be
        // restored when formatWinGui loads the new text.
        fs::remove(state_.infoPath, ec);
        okPressed_ = false;
        formatWinGui();
        // The dialog stays open so that the user can look at the reformatted text and press OK
        // again.
        return false;
      }
      modTransDataFormat::disconnectDllRunNode();
      modTransDataFormat::connectDllRunNode();
    }
    // The settings file is kept only when dllRunNode() holds and a table came out; otherwise it is
    // removed.
    if (!(modTransDataFormat::dllRunNode() && importedHandle_ != 0)) {
      std::error_code ec;
      fs::remove(state_.infoPath, ec);
    }
  }
  okPressed_ = false;
  state_.started = true;
  // Callers that want to go on using the form clear unloadAfterRun_ beforehand; then it is just
  // hidden.
  if (unloadAfterRun_) unloadMe();
  else hide();
  return true;
}

void CleaningFrm::pushOKButton() {
  okPressed_ = true;
  run(true);
}

// Replaces the source without reading it, so grids and column names stay those of the last load.
void CleaningFrm::setNewPathNameAndUnloadMeFlg(const std::string& fpath, bool doUnloadMeFlg) {
  source_ = fpath;
  unloadAfterRun_ = doUnloadMeFlg;
}

void CleaningFrm::unloadMe() {
  // unloadForm runs once even when Cancel, rejected and the end of a run all lead here; initEnvSet
  // clears the flag.
  if (!unloaded_) unloadForm();
  unloaded_ = true;
  hide();
}

bool CleaningFrm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return cleaning::makeScriptOptions(fn, nd, infoFileName);
}

// ---------------------------------------------------------------- text reform

namespace {

// Copies the source to a new temporary name; "" on failure.
std::string tempCopy(const std::string& source) {
  // The reform tool gets a copy, so the user's own file is not changed.
  const std::string copy = Module2::getTempFileName();
  std::error_code ec;
  if (copy.empty() || !fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec)) return "";
  return copy;
}

}  // namespace

// Offers the text reform window and, when it produced a file, loads that file in place of the
// source. On failure or without a result, source_ stays as it is.
void CleaningFrm::formatWinGui() {
  automation::ObjectPtr tool = automation::createObject(textreform::kProgId);
  if (!tool) return;
  const std::string copy = tempCopy(source_);
  if (copy.empty()) return;
  std::error_code ec;
  // The copy may take over the rights of a read-only source; the tool needs to write to it.
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  automation::tryCall(tool, "loadObject", {automation::Variant(initGS::systemCmd),
                                           automation::Variant(initGS::systemTemp), automation::Variant(copy)});
  auto produced = automation::tryGet(tool, "result_produced");
  if (!produced || !produced->toBool()) return;
  auto file = automation::tryGet(tool, "result_file");
  if (!file) return;
  source_ = file->toString();
  loadQdtFile(source_, state_.infoPath);
  // Reached after a reformatted file was taken, so the button is not offered a second time.
  cmdFormat->setEnabled(false);
}

// Like formatWinGui, but asks the tool for doRewrite and does not load the result: source_
// changes, while the grids still show the previous text.
void CleaningFrm::formatWinRewrite() {
  automation::ObjectPtr tool = automation::createObject(textreform::kProgId);
  if (!tool) return;
  const std::string copy = tempCopy(source_);
  if (copy.empty()) return;
  automation::tryCall(tool, "doRewrite", {automation::Variant(initGS::systemCmd),
                                          automation::Variant(initGS::systemTemp), automation::Variant(copy)});
  auto produced = automation::tryGet(tool, "result_produced");
  auto file = automation::tryGet(tool, "result_file");
  if (produced && produced->toBool() && file) source_ = file->toString();
}

// ---------------------------------------------------------------- layout

void CleaningFrm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  if (!previewShown_) storeEditor();
  layoutControls();
}

namespace {

// The height in twips of `grid` showing its first `rows` rows whole, with
// its header and, when its columns are wider than it, the scroll bar below.
int gridTwipsFor(const QTableWidget* grid, int rows) {
  int h = 2 * grid->frameWidth() + (grid->horizontalHeader()->isHidden() ? 0 : grid->horizontalHeader()->height());
  for (int r = 0; r < std::min(rows, grid->rowCount()); ++r) h += grid->rowHeight(r);
  // Columns wider than the viewport bring up the horizontal scroll bar, which takes its height
  // from the rows.
  if (grid->horizontalHeader()->length() > grid->viewport()->width())
    h += grid->horizontalScrollBar()->sizeHint().height();
  return platform::pixelsToTwips(h);
}

}  // namespace

int CleaningFrm::leastHeight() const {
  if (!previewShown_) return 0;
  // The settings grid shows a row for each column (up to ten), the preview
  // its first five rows: the frames' unit u (the settings 3u, the preview
  // 2u, each grid 510 twips less than its frame) gives the window's height.
  const int u = std::max((gridTwipsFor(MSFlexGrid1, 10) + 510 + 2) / 3, (gridTwipsFor(MSFlexGrid2, 5) + 510 + 1) / 2);
  // This is the reverse of the height split in layoutControls. With u = 800 it gives 5 * 870 +
  // 1440 = 5790 twips, and layoutControls gets back (5790 - 1440) / 5 - 70 = 800.
  const int height = platform::twipsToPixels(5 * (u + 70) + 150 + 855 + 60 + 375);
  // Never past the screen: the grids scroll there.
  const QRect area = platform::usableArea(this);
  // An empty area means the screen is unknown, and the height is then not limited.
  return area.isEmpty() ? height : std::min(height, area.height() - 40);
}

// Computes the smallest window size, then places the controls by mode in twips. It depends on
// column widths and row counts, so the loaders call it after filling and sizing the grids.
void CleaningFrm::layoutControls() {
  // At least the design size, and wide enough that the settings grid (which
  // fills the window less 280 twips) shows all its columns.
  int columns = 2 * MSFlexGrid1->frameWidth() + MSFlexGrid1->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < MSFlexGrid1->columnCount(); ++c)
    if (!MSFlexGrid1->isColumnHidden(c)) columns += MSFlexGrid1->columnWidth(c);
  // An unfilled grid has no columns and asks for no width of its own.
  const int least = MSFlexGrid1->columnCount() > 0 ? columns + platform::twipsToPixels(280) : 0;
  setMinimumSize(std::max(platform::twipsToPixels(7255), least), std::max(platform::twipsToPixels(4500), leastHeight()));
  // Read after setMinimumSize, which may have enlarged the window.
  const int W = platform::pixelsToTwips(width()), H = platform::pixelsToTwips(height());
  // Buttons at the right edge are as wide as their captions need.
  const int bw = platform::atLeastContentTwips(Command2, 1095), bh = 375;
  const int helpW = platform::atLeastContentTwips(Command1, 1095), cancelW = platform::atLeastContentTwips(Command3, 1095);
  platform::placeTwips(Command1, W - helpW - 300, 100, helpW, bh);
  const int buttonsTop = H - bh - 100;
  platform::placeTwips(Command3, W - cancelW - 100, buttonsTop, cancelW, bh);
  platform::placeTwips(Command2, W - cancelW - 100 - bw - 80, buttonsTop, bw, bh);
  cmdFormat->setVisible(previewShown_);
  // The grid starts 360 below the frame's top and ends 150 above its bottom, together the 510 that
  // leastHeight adds.
  auto fitGrid = [](QGroupBox* frame, QTableWidget* grid, int w, int h) {
    platform::placeTwips(grid, 120, 360, std::max(0, w - 240), std::max(0, h - 510));
  };
  const int inner = W - 40;
  if (previewShown_) {
    platform::placeTwips(Frame3, 20, 150, 5055, 855);
    for (int i = 0; i < 4; ++i) platform::placeTwips(delimiterBox(i), 120 + i * 1220, 400, 1200, 300);
    platform::placeTwips(chkColOpt, 5200, 550, 3000, 300);
    platform::placeTwips(cmdFormat, 100, buttonsTop, 1500, bh);
    const int top = 150 + 855 + 60;
    // With H = 6000, u is (6000 - 1065 - 375) / 5 - 70 = 842. The settings frame is 2526 high and
    // the preview 1684, ending at 5275, above the buttons at 5525. The lower bound of 200 keeps
    // sizes positive in a small window.
    const int u = std::max(200, (H - top - bh) / 5 - 70);
    platform::placeTwips(Frame1, 20, top, inner, 3 * u);
    fitGrid(Frame1, MSFlexGrid1, inner, 3 * u);
    platform::placeTwips(Frame2, 20, top + 3 * u, inner, 2 * u);
    fitGrid(Frame2, MSFlexGrid2, inner, 2 * u);
  } else if (mode_ == kDbImport || mode_ == kDbSelect) {
    const int top = bh + 150, selH = 1100;
    // With H = 6000 this gives 5525 - 525 - 1100 - 500 = 3400, so the row selection below ends at
    // 5085, clear of the buttons.
    const int h = std::max(600, buttonsTop - top - selH - 500);
    platform::placeTwips(Frame1, 20, top, inner, h);
    fitGrid(Frame1, MSFlexGrid1, inner, h);
    platform::placeTwips(Frame4, 20, top + h + 60, inner, selH);
    platform::placeTwips(Combo1, 120, 360, 1800, 315);
    platform::placeTwips(Label2, 2100, 400, 900, 255);
    platform::placeTwips(Text2, 3000, 360, 1200, 315);
    platform::placeTwips(Label3, 4400, 400, 1200, 255);
    platform::placeTwips(Text3, 5600, 360, std::max(1000, inner - 5800), 315);
    platform::placeTwips(chkColOpt, 100, buttonsTop, 2000, 300);
  } else {
    const int top = bh + 150;
    const int h = std::max(600, buttonsTop - top - 100);
    platform::placeTwips(Frame1, 20, top, inner, h);
    fitGrid(Frame1, MSFlexGrid1, inner, h);
  }
  platform::fitToContent(this);
}

// ---------------------------------------------------------------- the results' import dialog

namespace cleaning {
namespace {

// One import window behind the results' interface.
class ImportForm : public DataImportForm {
 public:
  // The form has no parent widget, so this wrapper owns it and deletes it in its destructor.
  ImportForm() : form_(new CleaningFrm) {}
  ~ImportForm() override { delete form_; }
  bool loadQdtFile(const std::string& txtPath, const std::string& infoPath) override {
    return form_->loadQdtFile(txtPath, infoPath);
  }
  bool loadQdtFileCore(const std::string& txtPath, const std::string& infoPath, int32_t nRows) override {
    return form_->loadQdtFileCore(txtPath, infoPath, nRows);
  }
  void setNewPathNameAndUnloadMeFlg(const std::string& txtPath, bool unloadMe) override {
    form_->setNewPathNameAndUnloadMeFlg(txtPath, unloadMe);
  }
  void run(bool show) override { form_->run(show); }
  void showModal() override { form_->showModal(); }
  void pushOKButton() override { form_->pushOKButton(); }
  // A handle is given out after a finished run; until then the answer is 0.
  int32_t importedHandle() override { return form_->runDone() ? form_->importedHandle() : 0; }

 private:
  CleaningFrm* form_;
};

}  // namespace

std::unique_ptr<DataImportForm> newImportForm() { return std::make_unique<ImportForm>(); }

// Runs one database import from start to end and returns the handle of the new table, or 0 when
// there is no table name, loading fails or the run is not done. With show false, the saved or
// starting settings are used as they are.
int32_t runST(qelNode* node, const std::string& connection, const std::string& maskedConnection,
              const std::string& table, const std::string& tName, int16_t kind, bool parflg, bool show) {
  if (table.empty()) {
    platform::msgBox("テーブル名が選択されていません。", platform::vbOKOnly);
    return 0;
  }
  CleaningFrm form;
  form.myQelnode = node;
  if (!form.loadDB(connection, maskedConnection, table, tName, kind, parflg)) return 0;
  // A direct run that returns false may leave the form loaded, so it is unloaded here; where run
  // already did that, unloadMe does not repeat it.
  if (show) form.showModal();
  else if (!form.run(false)) form.unloadMe();
  return form.runDone() ? form.importedHandle() : 0;
}

void installImportForm() {
  // Code that needs an import window gets it through this hook and so does not depend on
  // CleaningFrm. Install it before the first such request.
  dataFormatHooks().newDataImportForm = newImportForm;
  textreform::registerTextReformWithWindow();
}

}  // namespace cleaning
