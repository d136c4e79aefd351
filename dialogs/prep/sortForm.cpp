/*
 * Collects sort keys in a grid and turns them into a parameter file and a library call. The grid
 * is the only store of the keys: a click reads all rows with keyRows, changes one through the
 * sortdlg helpers and writes the changed cells back. One combo box serves every row, and
 * servedRow_ says which row it edits at the moment. loadObject has to come before run, because it
 * fills state_ with the table, the parameter path and the mode that run depends on.
 */
#include "dialogs/prep/sortForm.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>

#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "system/ClientPackage.h"
#include "system/Module2.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;
constexpr int kLabel = 0, kNameCol = 1, kDirection = 2;
constexpr int kSortButtonW = 1095, kSortButtonH = 375;

// A cell that was never filled has no item and reads as an empty string.
std::string sortCell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// The item is made on the first write and reused later. Its flags leave out ItemIsEditable, so
// text changes only through the code here.
void setSortCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

}  // namespace

sortForm::sortForm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint));
  MSFlexGrid1 = platform::named(new QTableWidget(this), "MSFlexGrid1");
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSFlexGrid1->verticalHeader()->hide();
  MSFlexGrid1->setColumnCount(3);
  MSFlexGrid1->setHorizontalHeaderLabels({"", "列選択", "昇順・降順"});
  MSFlexGrid1->setColumnWidth(kNameCol, platform::twipsToPixels(2000));
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command5 = platform::named(new QPushButton("Help", this), "Command5");
  // Mouse presses in a table view arrive at its viewport, not at the table itself, so the filter
  // has to sit there.
  MSFlexGrid1->viewport()->installEventFilter(this);
  Combo1->installEventFilter(this);
  connect(MSFlexGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) { MSFlexGrid1_Click(row, column); });
  // activated is emitted only for a choice made by the user. Filling the list or calling
  // setCurrentText therefore never writes back into the grid.
  connect(Combo1, &QComboBox::activated, this, [this](int index) { Combo1_Click(Combo1->itemText(index)); });
  connect(Command1, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command5, &QPushButton::clicked, this, [this] { showHelp(sortdlg::kCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  resize(platform::twipsToPixels(4755), platform::twipsToPixels(5000));
  initEnvSet();
}

// Also called from the constructor. With no rows left, keyRows answers an empty list until
// loadObject fills the grid again.
void sortForm::initEnvSet() {
  MSFlexGrid1->setRowCount(0);
  Combo1->clear();
  Combo1->hide();
  setWindowTitle(q(sortdlg::kCaption));
  Command1->setText("OK");
  Command2->setText("Cancel");
  state_.started = false;
}

std::vector<sortdlg::KeyRow> sortForm::keyRows() const {
  std::vector<sortdlg::KeyRow> out;
  for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
    out.push_back({sortCell(MSFlexGrid1, r, kNameCol), sortCell(MSFlexGrid1, r, kDirection)});
  return out;
}

// The row count follows the list, so surplus rows vanish. Labels count from 1: row 0 reads
// "1番目キー".
void sortForm::setKeyRows(const std::vector<sortdlg::KeyRow>& rows) {
  MSFlexGrid1->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    setSortCell(MSFlexGrid1, r, kLabel, QString::number(r + 1) + "番目キー");
    setSortCell(MSFlexGrid1, r, kNameCol, q(rows[r].name));
    setSortCell(MSFlexGrid1, r, kDirection, q(rows[r].direction));
  }
}

bool sortForm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  // A handle of 0 means the table has to come from elsewhere, and then null data is refused. The
  // error_code form of exists does not throw; a failed test counts as no file and leads to loading
  // the input.
  if (state_.table.handle == 0) {
    if (!data) return false;
    std::error_code ec;
    // With a qdt file the library reads it itself; otherwise the input is loaded.
    if (!std::filesystem::exists(state_.table.qdtPath, ec) && !nodedlg::loadInputSheet(state_)) return false;
  }
  std::vector<sortdlg::KeyRow> rows = sortdlg::emptyRows(state_.table.nCols);
  setKeyRows(rows);
  Combo1->clear();
  Combo1->addItem("");
  for (const std::string& name : state_.table.names) Combo1->addItem(q(name));
  state_.infoPath = tName;
  servedRow_ = 0;
  if (MSFlexGrid1->rowCount() > 0) {
    MSFlexGrid1->setCurrentCell(0, kNameCol);
    placeEditor(0);
  }
  // Saved keys replace the blank rows set above. The editor placed on row 0 still shows its blank
  // entry and would cover the restored name, so it is hidden until a cell is clicked.
  if (nodedlg::savedFileFits(tName, state_.table)) {
    sortdlg::restoreSaved(rows, tName, state_.table.nCols);
    setKeyRows(rows);
    Combo1->hide();
  }
  return true;
}

// visualRect answers in viewport coordinates, but the combo box is a child of the form, hence the
// mapping. It is also a sibling of the grid and must be raised to lie on top of it.
void sortForm::placeEditor(int row) {
  const QRect r = MSFlexGrid1->visualRect(MSFlexGrid1->model()->index(row, kNameCol));
  const QPoint at = MSFlexGrid1->viewport()->mapTo(this, r.topLeft());
  Combo1->setGeometry(at.x(), at.y(), r.width(), Combo1->sizeHint().height());
  servedRow_ = row;
  Combo1->show();
  Combo1->raise();
}

void sortForm::MSFlexGrid1_Click(int row, int column) {
  if (row < 0 || row >= MSFlexGrid1->rowCount()) return;
  if (column == kNameCol) {
    placeEditor(row);
    // The list is not editable, so setCurrentText only selects an entry that matches; a name not
    // in the list leaves the selection as it was.
    Combo1->setCurrentText(q(sortCell(MSFlexGrid1, row, kNameCol)));
    Combo1->setFocus();
  } else if (column == kDirection) {
    std::vector<sortdlg::KeyRow> rows = keyRows();
    sortdlg::toggleDirection(rows[row]);
    setSortCell(MSFlexGrid1, row, kDirection, q(rows[row].direction));
  }
}

// The choice goes to servedRow_, not to the grid's current cell. chooseColumn gets the whole key
// row, so both name and direction are written back.
void sortForm::Combo1_Click(const QString& text) {
  if (servedRow_ < 0 || servedRow_ >= MSFlexGrid1->rowCount()) return;
  std::vector<sortdlg::KeyRow> rows = keyRows();
  sortdlg::chooseColumn(rows[servedRow_], text.toStdString());
  setSortCell(MSFlexGrid1, servedRow_, kNameCol, q(rows[servedRow_].name));
  setSortCell(MSFlexGrid1, servedRow_, kDirection, q(rows[servedRow_].direction));
}

// A press in the grid hides the editor before the click that may place it again. Opening the
// drop-down also takes focus from the combo box, so the view's visibility is tested; otherwise the
// editor would vanish while its list is open. Events are passed on, not swallowed.
bool sortForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MSFlexGrid1->viewport() && event->type() == QEvent::MouseButtonPress) Combo1->hide();
  else if (watched == Combo1 && event->type() == QEvent::FocusOut && !Combo1->view()->isVisible()) Combo1->hide();
  return NodeForm::eventFilter(watched, event);
}

// False covers more than failure: with parflg set, the parameters are saved and the dialog closes,
// but nothing is run. A failed check or write returns earlier and leaves the dialog open for
// correction.
bool sortForm::run(bool) {
  const std::vector<sortdlg::KeyRow> rows = keyRows();
  const std::string message = sortdlg::checkKeys(rows);
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly, sortdlg::kCaption);
    return false;
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  if (!state_.infoPath.empty() &&
      !writeParameters(sortdlg::kCaption,
                       [&] { sortdlg::writeParameterFile(state_.infoPath, myQelnode, rows, state_.table); }))
    return false;
  if (state_.parflg) {
    hide();
    return false;
  }
  // The path swap below changes only the call record; state_.infoPath keeps the local path under
  // which the parameter file was just written.
  call_.dllPath = nodedlg::commandLibrary("Pellmond.dll");
  call_.funName = "dsSort1";
  // In the client/server package the library gets the server's path of the file.
  if (!Module2::isStandAlone())
    if (shell::ClientPackage* client = shell::clientPackage())
      call_.strArg1 = client->toServerPath(call_.strArg1);
  return runAndHide(sortdlg::kCaption);
}

bool sortForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return sortdlg::makeScriptOptions(fn, nd, infoFileName);
}

void sortForm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

// Works in twips. At 4755 x 5000, OK starts at 2505 and Cancel at 3630, 30 apart; the grid runs
// from 435 to 4535, and the buttons begin at 4595. The editor is not part of the grid's own
// layout, so it is placed again at the end.
void sortForm::layoutControls() {
  setMinimumSize(platform::twipsToPixels(4755), platform::twipsToPixels(3420));
  const int W = platform::pixelsToTwips(width()), H = platform::pixelsToTwips(height());
  platform::placeTwips(Command5, W - kSortButtonW - 30, 30, kSortButtonW, kSortButtonH);
  const int top = 30 + kSortButtonH + 30;
  platform::placeTwips(MSFlexGrid1, 30, top, W - 60, std::max(0, H - kSortButtonH - kSortButtonH - 150));
  platform::placeTwips(Command2, W - kSortButtonW - 30, H - kSortButtonH - 30, kSortButtonW, kSortButtonH);
  platform::placeTwips(Command1, W - 2 * kSortButtonW - 60, H - kSortButtonH - 30, kSortButtonW, kSortButtonH);
  if (Combo1->isVisible()) placeEditor(servedRow_);
}
