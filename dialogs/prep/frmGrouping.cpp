/*
 * Drives a dialog that splits a table column into groups, by numeric intervals for number columns
 * and by named sets of values for string columns. loadObject opens the input, builds one record
 * per column in columns_ and restores saved settings; Combo4_Click then commits the shown page and
 * shows the page of the chosen column. The split table lives in its grid until commitPage writes
 * it to the record, while category edits go straight to the record and the grid is redrawn from
 * it. Grid cells are edited through one floating line edit per grid, which eventFilter opens,
 * fills and stores. OK commits, checks the records, writes the parameter file and runs the
 * library.
 */
#include "dialogs/prep/frmGrouping.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <algorithm>

#include "execution/modForDLL.h"
#include "model/clsInfoReader.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "system/ClientPackage.h"
#include "system/Module2.h"
#include "platform/qt/QtText.h"
#include "platform/FailureLog.h"

using namespace grouping;
namespace bin = execution::modForDLL;

namespace {

using platform::qtext::q;

// A cell that was not written yet has no item and reads as an empty string, so callers need not
// tell the two apart.
std::string groupingCell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// Creates the item on first use and reuses it afterwards. New items lack the editable flag, since
// text is entered through the floating editor.
void setGroupingCell(QTableWidget* grid, int row, int column, const std::string& text,
             Qt::Alignment align = Qt::AlignHCenter | Qt::AlignVCenter) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
  }
  item->setText(q(text));
  item->setTextAlignment(align);
}

// A grid laid out as the form's: row 0 and column 0 are its fixed cells.
QTableWidget* makeGrid(QWidget* parent, const char* name) {
  auto* grid = platform::named(new QTableWidget(parent), name);
  // The grid's own editing is off, because changes must pass through openEditor and storeEditor,
  // which apply the page's rules.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  // Contiguous selection yields one rectangle, the form MSFlexGrid2_DeleteKey insists on.
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  return grid;
}

// The editor is a child of the frame and not of the grid, so it does not scroll with the cells and
// its position has to be mapped from the viewport.
QLineEdit* makeEditor(QWidget* parent, const char* name) {
  auto* editor = platform::named(new QLineEdit(parent), name);
  editor->setFrame(false);
  editor->hide();
  return editor;
}

// The lowest byte is red and the third is blue: 0xFFFF80 gives rgb(128,255,255). The text gets the
// same colour as the background, so a bar shows as a plain block.
QString colourSheet(unsigned bgr) {
  const unsigned r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return QString("background-color: rgb(%1,%2,%3); color: rgb(%1,%2,%3);").arg(r).arg(g).arg(b);
}

// Twips. Both pages take this one rectangle, as they are shown in turn and not together.
constexpr int kFrameLeft = 120, kFrameTop = 520, kFrameWidth = 8760, kFrameHeight = 6000;
constexpr int kPictureWidth = 8400, kPictureHeight = 2000;
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

// Builds both pages, then connects the signals, then sets the start state. Range and text set
// before the connections cannot reach the handlers, which expect all widgets to exist.
frmGrouping::frmGrouping(QWidget* parent) : NodeForm(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);
  using platform::named;
  using platform::placeTwips;
  Label2 = named(new QLabel("対象列", this), "Label2");
  Combo4 = named(new QComboBox(this), "Combo4");
  Label5 = named(new QLabel("結果列名", this), "Label5");
  Text1 = named(new QLineEdit(this), "Text1");
  placeTwips(Label2, 120, 140, 900, 255);
  placeTwips(Combo4, 1020, 90, 3600, 330);
  placeTwips(Label5, 4800, 140, 900, 255);
  placeTwips(Text1, 5700, 90, 3160, 330);

  // The numeric page.
  Frame2 = named(new QGroupBox("グループ指定", this), "Frame2");
  placeTwips(Frame2, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
  Label18 = named(new QLabel("数値範囲", Frame2), "Label18");
  Label19 = named(new QLabel(Frame2), "Label19");
  Label1 = named(new QLabel("Hist数", Frame2), "Label1");
  Slider1 = named(new QSlider(Qt::Horizontal, Frame2), "Slider1");
  Slider1->setRange(1, 100);
  placeTwips(Label18, 120, 300, 900, 255);
  placeTwips(Label19, 1020, 300, 4000, 255);
  placeTwips(Label1, 5200, 300, 700, 255);
  placeTwips(Slider1, 5900, 270, 2600, 330);
  Picture1 = named(new QFrame(Frame2), "Picture1");
  Picture1->setStyleSheet("background-color: white;");
  Picture1->setFrameShape(QFrame::Box);
  placeTwips(Picture1, 180, 660, kPictureWidth, kPictureHeight);
  // The labels are centred on the inner sevenths of the picture. For i = 0 the left edge is 180 +
  // 8400 / 7 - 450 = 930, so a 900 wide label has its centre at 1380, one seventh (1200) into the
  // picture.
  for (int i = 0; i < 6; ++i) {
    Label9[i] = named(new QLabel(Frame2), "Label9");
    placeTwips(Label9[i], 180 + (i + 1) * kPictureWidth / 7 - 450, 2700, 900, 255);
    Label9[i]->setAlignment(Qt::AlignHCenter);
  }
  Label10 = named(new QLabel("グループ数", Frame2), "Label10");
  Text2 = named(new QLineEdit("2", Frame2), "Text2");
  Text2->setReadOnly(true);
  VScroll1 = named(new QScrollBar(Qt::Vertical, Frame2), "VScroll1");
  // Raising the minimum to 2 moves the value from 0 to 2, which matches the "2" that Text2 starts
  // with.
  VScroll1->setRange(2, 500);
  VScroll1->setInvertedAppearance(true);  // the up arrow increases it
  Command1 = named(new QPushButton("等数分割", Frame2), "Command1");
  Command5 = named(new QPushButton("クリア", Frame2), "Command5");
  placeTwips(Label10, 120, 3060, 900, 255);
  placeTwips(Text2, 1020, 3000, 600, 330);
  placeTwips(VScroll1, 1620, 3000, 255, 330);
  placeTwips(Command1, 2100, 2980, 1200, 375);
  placeTwips(Command5, 3400, 2980, 1200, 375);
  MSFlexGrid1 = makeGrid(Frame2, "MSFlexGrid1");
  placeTwips(MSFlexGrid1, 120, 3460, 8500, 2400);
  Text4 = makeEditor(Frame2, "Text4");

  // The category page.
  Frame1 = named(new QGroupBox("グループ指定", this), "Frame1");
  placeTwips(Frame1, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
  Label11 = named(new QLabel("対象データの列選択（複数選択、対応表の導入先グループ列タイトルをダブルクリック）", Frame1),
                  "Label11");
  placeTwips(Label11, 120, 300, 8500, 255);
  List1 = named(new QListWidget(Frame1), "List1");
  List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List1->setStyleSheet("color: rgb(0,0,255);");
  placeTwips(List1, 120, 600, 3000, 5250);
  Label13 = named(new QLabel("グループ数", Frame1), "Label13");
  Text5 = named(new QLineEdit("2", Frame1), "Text5");
  Text5->setReadOnly(true);
  VScroll2 = named(new QScrollBar(Qt::Vertical, Frame1), "VScroll2");
  VScroll2->setRange(2, 500);
  VScroll2->setInvertedAppearance(true);
  placeTwips(Label13, 3300, 660, 900, 255);
  placeTwips(Text5, 4200, 600, 600, 330);
  placeTwips(VScroll2, 4800, 600, 255, 330);
  Label12 = named(new QLabel("対応表（Deleteキー：指定削除）", Frame1), "Label12");
  placeTwips(Label12, 3300, 1020, 5000, 255);
  MSFlexGrid2 = makeGrid(Frame1, "MSFlexGrid2");
  placeTwips(MSFlexGrid2, 3300, 1320, 5320, 4530);
  Text3 = makeEditor(Frame1, "Text3");

  Label20 = named(new QLabel("データ件数", this), "Label20");
  Label21 = named(new QLabel(this), "Label21");
  cmdOK = named(new QPushButton("OK", this), "cmdOK");
  cmdCancel = named(new QPushButton("Cancel", this), "cmdCancel");
  Command4 = named(new QPushButton("Help", this), "Command4");
  placeButtonsBelow(Frame2);

  // activated is sent for a choice by the user and not for setCurrentIndex, so code that changes
  // the entry has to call Combo4_Click itself, and resetting the entry there causes no recursion.
  connect(Combo4, qOverload<int>(&QComboBox::activated), this, [this](int i) { Combo4_Click(i); });
  // This also runs when code sets the text. current_ must therefore already name the column whose
  // name is shown, or be -1, or the name would land in another column's record.
  connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (Column* c = current()) c->resultName = text.toStdString();
  });
  connect(Slider1, &QSlider::valueChanged, this, [this](int v) { Slider1_Change(v); });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { VScroll1_Change(v); });
  connect(VScroll2, &QScrollBar::valueChanged, this, [this](int v) { VScroll2_Change(v); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
  connect(MSFlexGrid2, &QTableWidget::cellDoubleClicked, this, [this] { MSFlexGrid2_DblClick(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command4, &QPushButton::clicked, this, [this] { showHelp(kCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  // Mouse events arrive at the viewport, keys at the grid and typing at the editor, so the filter
  // is needed on each of the three.
  for (QTableWidget* grid : {MSFlexGrid1, MSFlexGrid2}) {
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    editorOf(grid)->installEventFilter(this);
    connect(grid, &QTableWidget::currentCellChanged, this, [this, grid](int, int, int pr, int pc) {
      // The current cell has already moved here. storeEditor uses the remembered editRow_ and
      // editCol_, so the text still goes to the cell it was typed for. A previous cell of -1 means
      // there was none.
      if (pr >= 0 && pc >= 0 && editorOf(grid)->isVisible()) storeEditor(grid);
    });
    for (QScrollBar* bar : {grid->verticalScrollBar(), grid->horizontalScrollBar()})
      connect(bar, &QScrollBar::valueChanged, this, [this, grid] {
        // Scrolling moves the cell away from under the editor, so its text is put into the current
        // cell and the editor is closed.
        QLineEdit* editor = editorOf(grid);
        if (!editor->isVisible()) return;
        setGroupingCell(grid, grid->currentRow(), grid->currentColumn(), editor->text().toStdString());
        editor->hide();
      });
  }
  initEnvSet();
}

void frmGrouping::initEnvSet() {
  Combo4->clear();
  List1->clear();
  Frame1->hide();
  Frame2->hide();
  {
    // Blocked so that resetting the slider does not start a histogram; the tooltip is set by hand
    // for that reason.
    QSignalBlocker block(Slider1);
    Slider1->setValue(20);
  }
  Slider1->setToolTip("20");
  setWindowTitle(q(kCaption));
}

// Returns null when no column is shown or the index is out of range, and callers test for it. The
// pointer goes into columns_ and is invalid once loadObject assigns a new list.
grouping::Column* frmGrouping::current() {
  return current_ >= 0 && current_ < static_cast<int>(columns_.size()) ? &columns_[current_] : nullptr;
}

QLineEdit* frmGrouping::editorOf(QTableWidget* grid) const { return grid == MSFlexGrid1 ? Text4 : Text3; }

// Puts the count and the buttons 100 twips under the frame and sizes the dialog to fit. The frame
// must already have its geometry.
void frmGrouping::placeButtonsBelow(QWidget* frame) {
  const int top = platform::pixelsToTwips(frame->geometry().bottom()) + 100;
  platform::placeTwips(Label20, 240, top + 60, 1000, 255);
  platform::placeTwips(Label21, 1240, top + 60, 1500, 255);
  platform::placeTwips(cmdOK, 4800, top, 1200, 375);
  platform::placeTwips(cmdCancel, 6100, top, 1200, 375);
  platform::placeTwips(Command4, 7400, top, 1200, 375);
  resize(platform::twipsToPixels(9100), platform::twipsToPixels(top + 900));
}

void frmGrouping::closeEvent(QCloseEvent* event) {
  // No unload handling: closing the window leaves the result file alone.
  QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- frame

bool frmGrouping::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  // The enabled state of this button doubles as the sign that data is loaded: Combo4_Click and
  // histogram do nothing while it is off. A failed load returns with it still off.
  Command1->setEnabled(false);
  Frame1->hide();
  Frame2->hide();
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  // Both pages need the data, in parameter-setting mode too.
  nodedlg::DialogState loading = state_;
  // The flag is cleared in a copy, so the sheet is loaded while state_ keeps the caller's value.
  // The table handle is the one thing taken back from the copy.
  loading.parflg = false;
  if (!nodedlg::loadInputSheet(loading)) return false;
  state_.table.handle = loading.table.handle;

  columns_ = columnsOf(state_.table);
  // Column 0 is current just long enough for the Text1 handler to write the name back to the
  // record it came from.
  current_ = 0;
  Combo4->clear();
  for (const Column& c : columns_) Combo4->addItem(q(entryText(c)));
  if (!columns_.empty()) Text1->setText(q(columns_[0].resultName));
  Label21->setText(QString::number(state_.table.nRows));
  Command1->setEnabled(true);
  state_.infoPath = tName;
  // Back to no column, so that a choice of column 0 is not taken as unchanged in Combo4_Click and
  // commitPage finds nothing to store.
  current_ = -1;
  Combo4->setCurrentIndex(-1);

  if (nodedlg::savedFileFits(tName, state_.table)) {
    // Stays -1 unless the restore gives a column to show; in that case the dialog opens with no
    // page until the user picks a column.
    int32_t first = -1;
    nodedlg::restoreSavedFile(
        tName,
        [&](const clsInfoReader& reader) {
          first = restoreFromInfo(
              columns_, reader,
              [this](int32_t column, std::vector<std::string>& v, std::vector<int32_t>& n) {
                return columnValueCounts(state_.table, column, v, n);
              },
              [] { platform::msgBox("カテゴリ値取得失敗", platform::vbOKOnly, kCaption); });
        },
        [](const std::string&) { platform::msgBox("旧バージョンの指定を再設定して下さい", platform::vbOKOnly, kCaption); });
    if (first >= 0) {
      refreshEntries();
      // current_ is still -1 here, so the Text1 handler stores nothing. Combo4_Click then makes
      // the column current and shows its page.
      Text1->setText(q(columns_[first].resultName));
      Combo4->setCurrentIndex(first);
      Combo4_Click(first);
    }
  }
  return true;
}

// Rewrites the texts in place, which keeps the selected entry; clearing and refilling the list
// would lose it.
void frmGrouping::refreshEntries() {
  for (size_t i = 0; i < columns_.size() && static_cast<int>(i) < Combo4->count(); ++i)
    Combo4->setItemText(static_cast<int>(i), q(entryText(columns_[i])));
}

// Leaves the old column before showing the new one. If the old page fails its check, the list goes
// back to the old entry and the page stays as it was, so unfinished input is not lost.
void frmGrouping::Combo4_Click(int index) {
  if (index == current_) return;
  if (!commitPage()) {
    Combo4->setCurrentIndex(current_);
    return;
  }
  current_ = index;
  if (!Command1->isEnabled() || !current()) return;
  Column& c = *current();
  if (c.isString()) {
    Frame2->hide();
    Frame1->show();
    showCategoryPage();
  } else {
    Frame1->hide();
    Frame2->show();
    // A column without a histogram yet has binCount 0 and takes over the slider's present
    // position; one that has been shown gets its own number of bars back.
    if (c.binCount > 0) {
      QSignalBlocker block(Slider1);
      Slider1->setValue(c.binCount);
    }
    Slider1->setToolTip(QString::number(Slider1->value()));
    showNumericPage();
  }
  // Must follow the change of current_, because the Text1 handler writes the text into the current
  // record.
  Text1->setText(q(c.resultName));
  // refreshCounts reads the intervals from the grid, so it has to come after showNumericPage has
  // filled it.
  if (!c.isString()) refreshCounts();
}

// With no column shown there is nothing to check and the result is true. Both callers stop on
// false: Combo4_Click stays on the column, cmdOK_Click does not run.
bool frmGrouping::commitPage() {
  Column* c = current();
  if (!c) return true;
  // Text still in an open editor is stored first, so that the check covers what the user sees.
  for (QTableWidget* grid : {MSFlexGrid1, MSFlexGrid2})
    if (editorOf(grid)->isVisible()) storeEditor(grid);
  // A string column passes an empty table, since its edits are already in the record. An empty
  // message means the page was accepted.
  const std::string message = grouping::commitPage(*c, c->isString() ? std::vector<SplitRow>{} : splitTable());
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly, kCaption);
    return false;
  }
  refreshEntries();
  return true;
}

bool frmGrouping::paramCheck(std::vector<bool>& specified) {
  const Check check = grouping::paramCheck(columns_, specified);
  if (!check.ok) platform::msgBox(check.message, platform::vbOKOnly, kCaption);
  return check.ok;
}

// A page that fails its check keeps the dialog open and starts no run.
void frmGrouping::cmdOK_Click() {
  if (commitPage()) run(true);
}

// The argument is ignored. A failed paramCheck returns before anything is written and leaves the
// dialog open; after that point the dialog is hidden whether or not the run succeeds.
bool frmGrouping::run(bool) {
  std::vector<bool> specified;
  if (!paramCheck(specified)) return false;
  try {
    writeParameterFile(state_.infoPath, myQelnode, columns_, state_.table);
  } catch (const std::exception&) {
    // The run reports what the file misses.
    platform::logCaught("writing the grouping parameter file");
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  // On a client the library is given the server's form of the path, so the conversion must come
  // after fillCallRecord and before runLibrary.
  if (!Module2::isStandAlone())
    if (shell::ClientPackage* client = shell::clientPackage())
      call_.strArg1 = client->toServerPath(call_.strArg1);
  call_.dllPath = nodedlg::commandLibrary("ScriptPlug.dll");
  call_.funName = "grouping";
  runLibrary(windowTitle().toStdString());
  const bool ok = takeRunResult();
  // Set on success and left unchanged on failure, so an earlier successful run stays recorded.
  if (ok) state_.started = true;
  hide();
  return ok;
}

bool frmGrouping::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  // The namespace is needed: the bare name would find this method and call itself without end.
  return grouping::makeScriptOptions(fn, nd, infoFileName);
}

// ---------------------------------------------------------------- numeric page

void frmGrouping::showNumericPage() {
  histogram();
  setupSplitTable();
}

void frmGrouping::histogram() {
  Column* c = current();
  if (!Command1->isEnabled() || !c || c->isString()) return;
  const int k = Slider1->value();
  // Counts are kept in the record, so returning to a prepared column with the same number of bars
  // draws it without asking the library again.
  if (!(k == c->binCount && c->prepared && !c->binCounts.empty())) {
    c->binCount = k;
    std::vector<double> range;
    std::vector<int32_t> largest, counts;
    if (bin::callNumberInfo(state_.table.handle, current_, range, largest, k, counts)) {
      storeHistogram(*c, k, range[0], range[1], largest[0], counts);
    } else {
      // After a failure the empty binCounts makes the next call ask again, and largest = 0 makes
      // drawHistogram return before it draws.
      c->binCounts.clear();
      c->binLower.clear();
      c->largest = 0;
    }
  }
  drawHistogram();
}

void frmGrouping::drawHistogram() {
  Column* c = current();
  if (!c || c->largest == 0) return;
  Label19->setText(q(nodedlg::formatReal(c->minimum) + "～" + nodedlg::formatReal(c->maximum)));
  for (int i = 0; i < 6; ++i) Label9[i]->setText(q(axisLabel(*c, i)));
  // Bar labels are reused and not deleted. Going from 50 bars to 20 leaves 30 of them hidden, so
  // Label3 can hold more labels than there are bars shown.
  for (QLabel* bar : Label3) bar->hide();
  const int k = static_cast<int>(c->binCounts.size());
  while (static_cast<int>(Label3.size()) < k) {
    auto* bar = platform::named(new QLabel(Picture1), "Label3");
    // Lets eventFilter turn a mouse release on the bar into Label3_Click with the bar's index.
    bar->installEventFilter(this);
    Label3.push_back(bar);
  }
  // Places are kept in twips as computed, so barTwips does not suffer from rounding to pixels.
  barPlaces_.assign(k, QRect());
  const int width = platform::pixelsToTwips(Picture1->width()), height = platform::pixelsToTwips(Picture1->height());
  for (int i = 0; i < k; ++i) {
    const Bar b = barGeometry(i, k, c->binCounts[i], c->largest, width, height);
    barPlaces_[i] = QRect(b.left, b.top, b.width, b.height);
    QLabel* bar = Label3[i];
    bar->setText("");
    platform::placeTwips(bar, b.left, b.top, b.width, b.height);
    bar->setToolTip(q(barTip(*c, i)));
    // Also takes back the colour of a bar chosen earlier.
    bar->setStyleSheet(colourSheet(kBarColour));
    bar->show();
  }
  placeButtonsBelow(Frame2);
}

// An index without a bar gives a null rectangle.
QRect frmGrouping::barTwips(int bin) const {
  return bin >= 0 && bin < static_cast<int>(barPlaces_.size()) ? barPlaces_[bin] : QRect();
}

void frmGrouping::Slider1_Change(int value) {
  Slider1->setToolTip(QString::number(value));
  Column* c = current();
  if (c && !c->isString() && value != c->binCount) histogram();
}

// Uses the lower edge of the clicked bar as a split point: it becomes the upper bound of one row
// and the lower bound of the next, so the intervals stay joined. With three groups the grid has
// rows 1 to 3; a click with row 1 current fills row 1 column 2 and row 2 column 1. Row 3 is left
// out because no row follows it.
void frmGrouping::Label3_Click(int bin) {
  Column* c = current();
  if (!c || bin < 0 || bin >= static_cast<int>(c->binLower.size())) return;
  for (size_t i = 0; i < Label3.size(); ++i)
    Label3[i]->setStyleSheet(colourSheet(static_cast<int>(i) == bin ? kChosenBarColour : kBarColour));
  const std::string edge = nodedlg::formatReal(c->binLower[bin]);
  const int last = MSFlexGrid1->rowCount() - 1;
  // A label takes no focus on a click, so an editor open on an upper bound is still there. It
  // receives the edge as text, and the row itself is stored when the editor closes.
  if (Text4->isVisible() && editCol_ == 2) {
    Text4->setText(q(edge));
    if (editRow_ + 1 <= last) setGroupingCell(MSFlexGrid1, editRow_ + 1, 1, edge);
  } else if (MSFlexGrid1->currentColumn() == 2 && MSFlexGrid1->currentRow() >= 1 &&
             MSFlexGrid1->currentRow() < last) {
    setGroupingCell(MSFlexGrid1, MSFlexGrid1->currentRow(), 2, edge, kRight);
    setGroupingCell(MSFlexGrid1, MSFlexGrid1->currentRow() + 1, 1, edge);
  }
}

// Reads the grid without its heading row, so grid row r becomes rows[r - 1]. A grid that was not
// filled yet gives an empty list.
std::vector<SplitRow> frmGrouping::splitTable() const {
  std::vector<SplitRow> rows;
  for (int r = 1; r < MSFlexGrid1->rowCount(); ++r)
    rows.push_back({groupingCell(MSFlexGrid1, r, 1), groupingCell(MSFlexGrid1, r, 2), groupingCell(MSFlexGrid1, r, 3), groupingCell(MSFlexGrid1, r, 4)});
  return rows;
}

void frmGrouping::setSplitTable(const std::vector<SplitRow>& rows) {
  // Resizing can move the current cell; without the block that would store an open editor in the
  // middle of the refill.
  QSignalBlocker block(MSFlexGrid1);
  MSFlexGrid1->setColumnCount(5);
  MSFlexGrid1->setRowCount(static_cast<int>(rows.size()) + 1);
  const char* headings[] = {" ", "From≦", "＜To      ", "グループ名", "件数"};
  for (int c = 0; c < 5; ++c) setGroupingCell(MSFlexGrid1, 0, c, headings[c]);
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
    const SplitRow& row = rows[r - 1];
    setGroupingCell(MSFlexGrid1, r, 0, std::to_string(r), kRight);
    setGroupingCell(MSFlexGrid1, r, 1, row.lower);
    setGroupingCell(MSFlexGrid1, r, 2, row.upper, kRight);
    setGroupingCell(MSFlexGrid1, r, 3, row.name);
    setGroupingCell(MSFlexGrid1, r, 4, row.count);
  }
}

void frmGrouping::setupSplitTable() {
  Column* c = current();
  if (!c) return;
  const std::vector<SplitRow> rows = splitRows(*c);
  setSplitTable(rows);
  const int widths[] = {300, 1500, 1500, 2500, 1500};
  for (int i = 0; i < 5; ++i) MSFlexGrid1->setColumnWidth(i, platform::twipsToPixels(widths[i]));
  Text4->hide();
  platform::placeTwips(Text4, 0, 0, 1000, 295);
  // Blocked because VScroll1_Change would apply a change of group count to the table just filled.
  // Text2 is therefore set here.
  QSignalBlocker block(VScroll1);
  VScroll1->setValue(static_cast<int>(rows.size()));
  Text2->setText(QString::number(rows.size()));
}

// Changes the rows in the grid alone; the record follows at commitPage. An empty table means the
// page was not set up yet.
void frmGrouping::VScroll1_Change(int value) {
  Text2->setText(QString::number(value));
  std::vector<SplitRow> rows = splitTable();
  if (rows.empty()) return;
  changeGroupCount(rows, value);
  setSplitTable(rows);
}

// Asks the library for the split points of as many groups as the scroll bar shows. If that fails
// the table stays as it is.
void frmGrouping::Command1_Click() {
  Column* c = current();
  if (!c) return;
  std::vector<double> points;
  if (!bin::callEqualBlockInfo(state_.table.handle, current_, VScroll1->value(), points)) return;
  std::vector<SplitRow> rows = splitTable();
  applyEqualSplit(rows, points);
  setSplitTable(rows);
  refreshCounts();
}

// Clears the grid's rows; the record keeps its old intervals until commitPage.
void frmGrouping::Command5_Click() {
  std::vector<SplitRow> rows = splitTable();
  clearRows(rows);
  setSplitTable(rows);
}

// Takes the bounds from the grid, not from the record, so the counts match edits that are not
// committed yet. If the count fails, the column is blanked so that no outdated numbers remain.
void frmGrouping::refreshCounts() {
  Column* c = current();
  if (!c || c->isString()) return;
  std::vector<SplitRow> rows = splitTable();
  std::vector<int32_t> counts;
  const bool ok = bin::callCounterInfo(state_.table.handle, current_, static_cast<int32_t>(rows.size()),
                                       intervalBounds(rows), counts);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].count = ok ? std::to_string(counts[i]) : "";
  setSplitTable(rows);
}

// ---------------------------------------------------------------- category page

void frmGrouping::fetchValues(Column& column) {
  std::vector<std::string> values;
  std::vector<int32_t> counts;
  // Reads the values of current_, so the record passed in must be that of the current column. On
  // failure the user is told and default groups are still made, from an empty list of values.
  if (!columnValueCounts(state_.table, current_, values, counts) || values.empty()) {
    values.clear();
    platform::msgBox("カテゴリ値取得失敗", platform::vbOKOnly, kCaption);
  }
  makeDefaultGroups(column, values, counts, VScroll2->value());
}

void frmGrouping::showCategoryPage() {
  Column* c = current();
  if (!c) return;
  // A prepared record keeps its groups; fetching again would replace the user's work with default
  // groups.
  if (!c->prepared) fetchValues(*c);
  if (c->groupCount >= VScroll2->minimum() && c->groupCount <= VScroll2->maximum()) {
    {
      QSignalBlocker block(VScroll2);
      VScroll2->setValue(c->groupCount);
    }
    Text5->setText(QString::number(c->groupCount));
    refreshCategory();
  }
  placeButtonsBelow(Frame1);
}

void frmGrouping::refreshCategory() {
  Column* c = current();
  if (!c) return;
  List1->clear();
  for (const auto& [index, text] : listEntries(*c)) {
    auto* item = new QListWidgetItem(q(text), List1);
    // The value's index travels with the entry, and MSFlexGrid2_DblClick reads it from here
    // instead of relying on the list row.
    item->setData(Qt::UserRole, index);
  }
  const auto table = groupTable(*c);
  // Clearing and resizing can move the current cell, which would otherwise try to store an open
  // editor.
  QSignalBlocker block(MSFlexGrid2);
  MSFlexGrid2->clear();
  MSFlexGrid2->setRowCount(static_cast<int>(table.size()));
  MSFlexGrid2->setColumnCount(table.empty() ? 1 : static_cast<int>(table[0].size()));
  for (int r = 0; r < static_cast<int>(table.size()); ++r)
    for (int col = 0; col < static_cast<int>(table[r].size()); ++col)
      setGroupingCell(MSFlexGrid2, r, col, table[r][col], col == 0 ? kRight : Qt::AlignHCenter | Qt::AlignVCenter);
  MSFlexGrid2->setColumnWidth(0, platform::twipsToPixels(900));
  for (int col = 1; col < MSFlexGrid2->columnCount(); ++col)
    MSFlexGrid2->setColumnWidth(col, platform::twipsToPixels(1000));
  // The cells were rebuilt, so an editor left open could lie over a cell it does not belong to.
  Text3->hide();
  platform::placeTwips(Text3, 0, 0, 1000, 295);
}

void frmGrouping::VScroll2_Change(int value) {
  Text5->setText(QString::number(value));
  Column* c = current();
  // An unchanged count is ignored, which spares a rebuild of the table.
  if (!c || !c->isString() || value == c->groupCount) return;
  setGroupCount(*c, value);
  refreshCategory();
}

// Puts the values selected in the list into the group whose column was double-clicked. Column 0
// holds the row numbers, so groups start at column 1.
void frmGrouping::MSFlexGrid2_DblClick() {
  Column* c = current();
  const int group = MSFlexGrid2->currentColumn();
  if (!c || !c->isString() || group < 1) return;
  std::vector<int32_t> selected;
  for (QListWidgetItem* item : List1->selectedItems()) selected.push_back(item->data(Qt::UserRole).toInt());
  assignValues(*c, group, selected);
  refreshCategory();
  // Rebuilding the grid can lose the current cell, so the group's column is made current again.
  MSFlexGrid2->setCurrentCell(3, group);
}

// Works on a single range within one group column; a selection over several groups or in column 0
// is ignored. When removeMembers returns false the grid is not redrawn.
void frmGrouping::MSFlexGrid2_DeleteKey() {
  Column* c = current();
  const QList<QTableWidgetSelectionRange> ranges = MSFlexGrid2->selectedRanges();
  if (!c || ranges.size() != 1) return;
  const QTableWidgetSelectionRange& s = ranges.front();
  if (s.leftColumn() != s.rightColumn() || s.leftColumn() < 1) return;
  if (!removeMembers(*c, s.leftColumn(), s.topRow(), s.bottomRow())) return;
  refreshCategory();
  MSFlexGrid2->setCurrentCell(3, s.leftColumn());
}

// ---------------------------------------------------------------- cell editors

bool frmGrouping::openEditor(QTableWidget* grid, int row, int col) {
  Column* c = current();
  if (!c || row < 0 || col < 0) return false;
  if (grid == MSFlexGrid1) {
    const int last = grid->rowCount() - 1;
    // Upper bounds can be edited except in the last row, and group names in each row. With three
    // groups that is column 2 in rows 1 and 2, and column 3 in rows 1 to 3. Lower bounds follow
    // from the row above.
    const bool editable = row >= 1 && ((col == 2 && row < last) || col == 3);
    if (!editable) return false;
  } else {
    if (!canEditCell(*c, row, col)) return false;
    // Opening in the last row gives the table one more row to type into.
    if (row == grid->rowCount() - 1) {
      QSignalBlocker block(grid);
      grid->setRowCount(grid->rowCount() + 1);
      // The number is two less than the grid row: opening in last row 5 adds row 6 with the number
      // 4.
      setGroupingCell(grid, row + 1, 0, std::to_string(row - 1), kRight);
    }
  }
  QLineEdit* editor = editorOf(grid);
  const QRect r = grid->visualRect(grid->model()->index(row, col));
  // visualRect is relative to the viewport, while the editor is placed relative to the frame,
  // hence the mapping.
  const QPoint at = grid->viewport()->mapTo(editor->parentWidget(), r.topLeft());
  editor->setGeometry(at.x(), at.y(), r.width(), r.height());
  editor->setText(q(groupingCell(grid, row, col)));
  // Remembered because the current cell may have moved by the time the text is stored.
  editRow_ = row;
  editCol_ = col;
  editor->show();
  editor->raise();
  editor->setFocus();
  return true;
}

void frmGrouping::storeEditor(QTableWidget* grid) {
  QLineEdit* editor = editorOf(grid);
  if (!editor->isVisible()) return;
  // Hidden before the text is stored, so that a focus or cell change set off by the steps below
  // returns at the visibility test instead of storing twice.
  editor->hide();
  const std::string text = editor->text().toStdString();
  const int row = editRow_, col = editCol_;
  Column* c = current();
  if (!c || row < 0 || col < 0) return;
  if (grid == MSFlexGrid1) {
    if (col == 2) {
      std::vector<SplitRow> rows = splitTable();
      // Grid rows start at 1 behind the heading, the list at 0: row 2 changes rows[1]. The whole
      // table is written back and recounted, as a moved bound can affect more than one row.
      storeUpper(rows, static_cast<size_t>(row - 1), text);
      setSplitTable(rows);
      refreshCounts();
    } else {
      setGroupingCell(MSFlexGrid1, row, col, text);
    }
    return;
  }
  // Unchanged text skips the rebuild of the table.
  if (text == groupingCell(grid, row, col)) return;
  // Category text goes into the record at once, and the grid is drawn again from it.
  storeCell(*c, row, col, text);
  refreshCategory();
}

void frmGrouping::gridMouseUp(QTableWidget* grid, bool shift) {
  // Start values for the bounding box of the selection. With nothing selected both comparisons
  // below are false, and openEditor rejects a current cell of -1.
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  for (const QTableWidgetSelectionRange& s : grid->selectedRanges()) {
    left = std::min(left, s.leftColumn());
    right = std::max(right, s.rightColumn());
    top = std::min(top, s.topRow());
    bottom = std::max(bottom, s.bottomRow());
  }
  QLineEdit* editor = editorOf(grid);
  // A selection across columns or, without Shift, across rows is meant as a range, so the editor
  // is closed. Shift alone leaves the editor as it is, and a single cell opens it.
  if (right > left) return editor->hide();
  if (shift) return;
  if (bottom > top) return editor->hide();
  openEditor(grid, grid->currentRow(), grid->currentColumn());
}

void frmGrouping::gridKeyPress(QTableWidget* grid, int key, const QString& text) {
  QLineEdit* editor = editorOf(grid);
  if (editor->isVisible()) return;
  if (!openEditor(grid, grid->currentRow(), grid->currentColumn())) return;
  // Enter opens the editor with the cell's present text. Other keys are first offered to
  // editorKey, so Escape closes the editor again.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) editorKey(grid, key);
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up ||
      key == Qt::Key_Down)
    return;
  // Typing replaces the cell's text: pressing 7 on a cell with 12 opens the editor with 7 and the
  // cursor behind it. Backspace opens it empty.
  editor->setText(key == Qt::Key_Backspace ? QString() : text);
  editor->setCursorPosition(editor->text().size());
}

bool frmGrouping::editorKey(QTableWidget* grid, int key) {
  QLineEdit* editor = editorOf(grid);
  // Read before the store, which can rebuild the grid and move the current cell.
  const int row = grid->currentRow();
  switch (key) {
    case Qt::Key_Escape:
      // Hiding comes before the change of focus: the focus-out handler stores a visible editor, so
      // the other order would keep the text that Escape should drop.
      editor->hide();
      grid->setFocus();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Moving the focus already stores the text through the focus-out handler; the call after it
      // covers an editor that did not have the focus and otherwise returns at once.
      grid->setFocus();
      storeEditor(grid);
      return true;
    case Qt::Key_Up:
      grid->setFocus();
      storeEditor(grid);
      // Row 0 holds headings, so moving up stops at row 1.
      if (row > 1) grid->setCurrentCell(row - 1, grid->currentColumn());
      return true;
    case Qt::Key_Down:
      grid->setFocus();
      storeEditor(grid);
      if (row < grid->rowCount() - 1) grid->setCurrentCell(row + 1, grid->currentColumn());
      return true;
    default:
      return false;
  }
}

bool frmGrouping::eventFilter(QObject* watched, QEvent* event) {
  for (QTableWidget* grid : {MSFlexGrid1, MSFlexGrid2}) {
    QLineEdit* editor = editorOf(grid);
    if (watched == grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
      // The release is not consumed, so the grid still handles it itself.
      gridMouseUp(grid, static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier);
    } else if (watched == grid && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Delete acts on release in this grid. The press is passed on, or gridKeyPress would open an
      // editor on the cell.
      if (grid == MSFlexGrid2 && key->key() == Qt::Key_Delete) return false;
      // Navigation keys are left to the grid; they must not open an editor.
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left ||
          key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab)
        return false;
      gridKeyPress(grid, key->key(), key->text());
      return true;
    } else if (watched == grid && event->type() == QEvent::KeyRelease &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && grid == MSFlexGrid2) {
      MSFlexGrid2_DeleteKey();
      return true;
    } else if (watched == editor && event->type() == QEvent::KeyPress) {
      // Keys that editorKey does not handle go on to the line edit as normal typing.
      if (editorKey(grid, static_cast<QKeyEvent*>(event)->key())) return true;
    } else if (watched == editor && event->type() == QEvent::FocusOut && editor->isVisible()) {
      // Leaving the editor by a click elsewhere keeps the typed text. Escape has hidden the editor
      // by then and does not get here.
      storeEditor(grid);
    }
  }
  if (event->type() == QEvent::MouseButtonRelease)
    for (size_t i = 0; i < Label3.size(); ++i)
      if (watched == Label3[i]) {
        // The position in Label3 is the bar's number, since drawHistogram gives bar i to label i.
        Label3_Click(static_cast<int>(i));
        return true;
      }
  return NodeForm::eventFilter(watched, event);
}
