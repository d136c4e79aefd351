/*
 * Collects the settings for merging several input tables by rows or by columns, then writes them
 * to a parameter file and starts the merge. The widgets hold most of the state: mergeState reads
 * them into a MergeState, and setMergeState and showOutput write one back, while inputs_ and
 * order_ are kept beside them. Page one takes the method, options and key columns; for a merge by
 * columns, page two takes the output column names. Grid cells are edited through combo boxes laid
 * over them, so the LeaveCell methods must store an open editor's text before the state is read.
 */
#include "dialogs/prep/MergeForm.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

#include "platform/MsgBox.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;
constexpr int kMergeButtonW = 1095, kMergeButtonH = 375;

std::string mergeCell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// Creates the item on first use, without the editable flag, and hands it to the grid, which owns
// it from then on. Reading through mergeCell creates nothing and gives an empty text for a cell
// without an item.
QTableWidgetItem* itemAt(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
  }
  return item;
}

void setMergeCell(QTableWidget* grid, int row, int column, const QString& text) { itemAt(grid, row, column)->setText(text); }

// Cells in the grid's fixed colours cannot be edited.
void paintFixed(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = itemAt(grid, row, column);
  item->setBackground(grid->palette().button());
  item->setForeground(grid->palette().buttonText());
  // This flag, not the colour, is what isFixed tests. It goes away with the item, so clearing the
  // grid also lifts the lock.
  item->setData(Qt::UserRole, true);
}

bool isFixed(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item && item->data(Qt::UserRole).toBool();
}

}  // namespace

MergeForm::MergeForm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint));
  Label1 = platform::named(new QLabel("マージ方法", this), "Label1");
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  Frame1 = platform::named(new QFrame(this), "Frame1");
  Label4 = platform::named(new QLabel("オプション", Frame1), "Label4");
  Combo2 = platform::named(new QComboBox(Frame1), "Combo2");
  Label5 = platform::named(new QLabel("入力ファイル", Frame1), "Label5");
  List1 = platform::named(new QListWidget(Frame1), "List1");
  Frame2 = platform::named(new QFrame(this), "Frame2");
  Label2 = platform::named(new QLabel("オプション", Frame2), "Label2");
  Combo3 = platform::named(new QComboBox(Frame2), "Combo3");
  Label3 = platform::named(new QLabel("マッチしない行を含む", Frame2), "Label3");
  List2 = platform::named(new QListWidget(Frame2), "List2");
  Label6 = platform::named(new QLabel("マージキー列", Frame2), "Label6");
  MSFlexGrid1 = platform::named(new QTableWidget(Frame2), "MSFlexGrid1");
  // Combo4[0] stays hidden and serves as the pattern for the editor height. The key editor of
  // input i is Combo4[i + 1], added by loadObject.
  Combo4.push_back(platform::named(new QComboBox(Frame2), "Combo4"));
  Combo4[0]->hide();
  Frame4 = platform::named(new QGroupBox("出力列指定", this), "Frame4");
  MSFlexGrid2 = platform::named(new QTableWidget(Frame4), "MSFlexGrid2");
  Combo5 = platform::named(new QComboBox(Frame4), "Combo5");
  Combo5->setEditable(true);
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");
  for (QTableWidget* grid : {MSFlexGrid1, MSFlexGrid2}) {
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->installEventFilter(this);
  }
  // activated fires for a choice by the user, not for one set by code, so loadObject has to call
  // Combo1_Click itself after a restore.
  connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
  connect(Combo3, &QComboBox::activated, this, [this] {
    if (Frame2->isVisible()) col_form_fit();
  });
  connect(MSFlexGrid1, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGrid1_Click(r, c); });
  // The current cell changes on the mouse press and cellClicked follows on release, so the old
  // cell gets its text before the click handler points keyRow_ and keyColumn_ at the new one.
  connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, [this] { MSFlexGrid1_LeaveCell(); });
  connect(MSFlexGrid2, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGrid2_Click(r, c); });
  connect(MSFlexGrid2, &QTableWidget::currentCellChanged, this, [this] { MSFlexGrid2_LeaveCell(); });
  // An editor is positioned once, over the cell as it was when clicked. Scrolling would leave it
  // over another cell, so it is stored and closed first.
  for (QScrollBar* bar : {MSFlexGrid1->verticalScrollBar(), MSFlexGrid1->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { MSFlexGrid1_LeaveCell(); });
  for (QScrollBar* bar : {MSFlexGrid2->verticalScrollBar(), MSFlexGrid2->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { MSFlexGrid2_LeaveCell(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp(mergedlg::kCaption); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  resizeTwips(10635, 7680);
  initEnvSet();
}

// Puts the dialog back to its empty first page. It should run before another loadObject on the
// same form, because loadObject appends to List1, List2 and Combo4 without clearing them.
void MergeForm::initEnvSet() {
  MSFlexGrid1->clear();
  MSFlexGrid1->setRowCount(1);  // the key rows below the heading: one to begin with
  MSFlexGrid1->setColumnCount(0);
  MSFlexGrid2->clear();
  MSFlexGrid2->setRowCount(0);
  MSFlexGrid2->setColumnCount(0);
  for (QComboBox* c : {Combo1, Combo2, Combo3, Combo5}) c->clear();
  // The editors belong to the previous inputs and are deleted here; the pattern at index 0 is
  // kept, since later code reads its size.
  for (size_t i = 1; i < Combo4.size(); ++i) delete Combo4[i];
  Combo4.resize(1);
  Combo4[0]->clear();
  List1->clear();
  List2->clear();
  setWindowTitle(q(mergedlg::kCaption));
  Combo1->addItems({q(mergedlg::kRows), q(mergedlg::kColumns)});
  Combo3->addItems({q(mergedlg::kOnKeys), q(mergedlg::kPlain)});
  Combo2->addItems({q(mergedlg::kFill), q(mergedlg::kCommonOnly)});
  for (QComboBox* c : {Combo1, Combo2, Combo3}) c->setCurrentIndex(0);
  for (QWidget* w : std::initializer_list<QWidget*>{Combo1, Label1, Combo2, Label4, Frame1}) w->show();
  Frame2->hide();
  Frame4->hide();
  Combo5->hide();
  inputs_.clear();
  order_.clear();
  keyRow_ = keyColumn_ = outRow_ = outColumn_ = -1;
  state_.started = false;
}

bool MergeForm::loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) {
  return loadObject(std::vector<NodeIOData*>{data}, {""}, {infofile}, tName, parflg);
}

// Needs at least one name and a data entry for each name, else it returns false before touching
// the lists. Each input adds a list entry, a key grid column, a key editor and an entry in
// inputs_, all at the same position i. tName is the path of the saved parameter file, read here
// and written again by run.
bool MergeForm::loadObject(const std::vector<NodeIOData*>& data, const std::vector<std::string>& names,
                           const std::vector<std::string>&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data.empty() ? nullptr : data[0];
  const size_t n = names.size();
  if (data.size() < n || n == 0) return false;
  inputs_.clear();
  order_.clear();
  MSFlexGrid1->setColumnCount(static_cast<int>(n));
  MSFlexGrid1->setRowCount(1);
  MSFlexGrid1->setRowHeight(0, Combo4[0]->sizeHint().height());
  for (size_t i = 0; i < n; ++i) {
    List1->addItem(q(names[i]));
    auto* item = new QListWidgetItem(q(names[i]), List2);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    MSFlexGrid1->setHorizontalHeaderItem(static_cast<int>(i), new QTableWidgetItem(q(names[i])));
    MSFlexGrid1->setColumnWidth(static_cast<int>(i), platform::twipsToPixels(500));
    nodedlg::DialogState input;
    input.parflg = parflg;
    input.inputData = data[i];
    if (!nodedlg::readTableInfo(data[i], input.table)) return false;
    if (!nodedlg::loadInputSheet(input)) return false;
    auto* editor = new QComboBox(Frame2);
    editor->setObjectName("Combo4");
    for (const std::string& column : input.table.names) editor->addItem(q(column));
    editor->setCurrentIndex(0);
    editor->hide();
    Combo4.push_back(editor);
    inputs_.push_back(mergedlg::makeInput(names[i], input.table));
    // The inputs start in the order given; order_[p] is the index in inputs_ of the input shown at
    // position p.
    order_.push_back(static_cast<int32_t>(i));
  }
  mergedlg::MergeState s = mergedlg::makeState(inputs_);
  // The output grid must be filled before mergeState is called, because mergeState takes the
  // output names from its cells.
  showOutput(s);
  state_.infoPath = tName;
  s = mergeState();
  if (mergedlg::restoreSaved(s, tName)) {
    // A restored state opens directly on page two. showPage2 comes last because Combo1_Click shows
    // one of the page one frames, which has to be hidden again.
    setMergeState(s);
    Combo1_Click();
    col_form_fit();
    showPage2(true);
  } else if (s.method == mergedlg::kRows) {
    setMergeState(s);
  }
  return true;
}

// Reads the whole dialog into one record without changing a widget. An editor that is still open
// is not considered, so callers close it first. Each key grid row is copied, including the blank
// one kept at the bottom for a new key.
mergedlg::MergeState MergeForm::mergeState() const {
  mergedlg::MergeState s;
  s.inputs = inputs_;
  s.order = order_;
  const size_t n = inputs_.size();
  s.method = Combo1->currentText().toStdString();
  s.rowOption = Combo2->currentText().toStdString();
  s.columnOption = Combo3->currentText().toStdString();
  for (int i = 0; i < List2->count(); ++i) s.unmatched.push_back(List2->item(i)->checkState() == Qt::Checked);
  s.unmatched.resize(n, false);
  for (int r = 0; r < MSFlexGrid1->rowCount(); ++r) {
    std::vector<std::string> row;
    for (size_t i = 0; i < n; ++i) row.push_back(mergeCell(MSFlexGrid1, r, static_cast<int>(i)));
    s.keys.push_back(row);
  }
  s.output.assign(n, {});
  // Output is stored by position p, not by input index. Position p has its input's names in grid
  // column 2p + 1 and the chosen names in 2p + 2, below a heading row: the first column (k = 0) of
  // the second position (p = 1) is read from row 1, column 4.
  for (size_t p = 0; p < n && static_cast<size_t>(p) < order_.size(); ++p) {
    const auto& columns = inputs_[order_[p]].table.names;
    for (size_t k = 0; k < columns.size(); ++k) {
      const int row = static_cast<int>(k) + 1, column = 2 * static_cast<int>(p) + 2;
      s.output[p].push_back({mergeCell(MSFlexGrid2, row, column), isFixed(MSFlexGrid2, row, column)});
    }
  }
  return s;
}

void MergeForm::setMergeState(const mergedlg::MergeState& s) {
  order_ = s.order;
  // These boxes are not editable, so setCurrentText leaves the selection as it was when the text
  // is not among the entries.
  Combo1->setCurrentText(q(s.method));
  Combo2->setCurrentText(q(s.rowOption));
  Combo3->setCurrentText(q(s.columnOption));
  for (int i = 0; i < List2->count(); ++i)
    List2->item(i)->setCheckState(i < static_cast<int>(s.unmatched.size()) && s.unmatched[i] ? Qt::Checked
                                                                                           : Qt::Unchecked);
  MSFlexGrid1->setRowCount(static_cast<int>(s.keys.size()));
  for (size_t r = 0; r < s.keys.size(); ++r)
    for (size_t i = 0; i < s.keys[r].size(); ++i) setMergeCell(MSFlexGrid1, static_cast<int>(r), static_cast<int>(i), q(s.keys[r][i]));
  showOutput(s);
}

// Rebuilds the output grid from inputs_ and the order and output cells of s. The grid has a
// heading row and as many rows as the widest input has columns: inputs with 3 and 5 columns give 6
// rows and 5 grid columns.
void MergeForm::showOutput(const mergedlg::MergeState& s) {
  const int n = static_cast<int>(inputs_.size());
  int rows = 0;
  for (const auto& in : inputs_) rows = std::max(rows, static_cast<int>(in.table.names.size()));
  // Dropping the old items also drops their fixed marks; otherwise cells locked for an earlier
  // order or key choice would stay locked.
  MSFlexGrid2->clear();
  MSFlexGrid2->setColumnCount(2 * n + 1);
  MSFlexGrid2->setRowCount(rows + 1);
  MSFlexGrid2->horizontalHeader()->hide();
  MSFlexGrid2->setColumnWidth(0, platform::twipsToPixels(800));
  for (int c = 0; c <= 2 * n; ++c) paintFixed(MSFlexGrid2, 0, c);
  for (int k = 1; k <= rows; ++k) {
    setMergeCell(MSFlexGrid2, k, 0, "列名 " + QString::number(k));
    paintFixed(MSFlexGrid2, k, 0);
  }
  for (int p = 0; p < n && p < static_cast<int>(s.order.size()); ++p) {
    const mergedlg::Input& in = inputs_[s.order[p]];
    setMergeCell(MSFlexGrid2, 0, 2 * p + 1, q(in.name));
    setMergeCell(MSFlexGrid2, 0, 2 * p + 2, "選択列名");
    MSFlexGrid2->setColumnWidth(2 * p + 1, platform::twipsToPixels(1300));
    MSFlexGrid2->setColumnWidth(2 * p + 2, platform::twipsToPixels(1300));
    for (int k = 1; k <= rows; ++k) {
      paintFixed(MSFlexGrid2, k, 2 * p + 1);
      // A narrower input has no column for this row, so both of its cells are locked and stay
      // blank.
      if (k > static_cast<int>(in.table.names.size())) {
        paintFixed(MSFlexGrid2, k, 2 * p + 2);
        continue;
      }
      setMergeCell(MSFlexGrid2, k, 2 * p + 1, q(in.table.names[k - 1]));
      // Where the state has no output cell yet, as on the first call from loadObject, the column
      // keeps its own name and can be edited.
      const mergedlg::OutputCell& out =
          p < static_cast<int>(s.output.size()) && k - 1 < static_cast<int>(s.output[p].size())
              ? s.output[p][k - 1]
              : mergedlg::OutputCell{in.table.names[k - 1], false};
      setMergeCell(MSFlexGrid2, k, 2 * p + 2, q(out.name));
      if (out.fixed) paintFixed(MSFlexGrid2, k, 2 * p + 2);
    }
  }
  for (int r = 0; r <= rows; ++r) MSFlexGrid2->setRowHeight(r, Combo5->sizeHint().height());
}

void MergeForm::rebuildOutput() {
  mergedlg::MergeState s = mergeState();
  mergedlg::buildOutput(s);
  showOutput(s);
}

// isHidden reflects the explicit hide or show of the frame even while the dialog itself is not on
// screen, as can be the case when loadObject opens page two. isVisible would be false then.
bool MergeForm::onPage2() const { return !Frame4->isHidden(); }

// Turning page two off brings back the method box but neither frame, as the right one depends on
// the method; Command2_Click shows it.
void MergeForm::showPage2(bool on) {
  Frame4->setVisible(on);
  Combo1->setVisible(!on);
  Label1->setVisible(!on);
  if (on) {
    Frame1->hide();
    Frame2->hide();
  }
}

void MergeForm::resizeTwips(int width, int height) {
  resize(platform::twipsToPixels(width), platform::twipsToPixels(height));
}

void MergeForm::Combo1_Click() {
  if (Combo1->currentText().toStdString() == mergedlg::kColumns) {
    Frame2->show();
    Frame1->hide();
    if (Combo3->currentText().toStdString() == mergedlg::kOnKeys) {
      resize(platform::twipsToPixels(7000), height());
      const int n = std::max(MSFlexGrid1->columnCount(), 1);
      // The key columns share the grid width equally, less 50 twips each, and never go below zero.
      for (int i = 0; i < MSFlexGrid1->columnCount(); ++i)
        MSFlexGrid1->setColumnWidth(i, std::max(0, MSFlexGrid1->width() / n - platform::twipsToPixels(50)));
    }
  } else {
    Frame2->hide();
    Frame1->show();
    resizeTwips(3315, 4800);
  }
}

void MergeForm::col_form_fit() {
  if (Combo1->currentText().toStdString() == mergedlg::kRows) return;
  if (Combo3->currentText().toStdString() == mergedlg::kOnKeys) {
    MSFlexGrid1->show();
    Label6->show();
    resize(platform::twipsToPixels(7000), height());
  } else {
    // The key editors are children of Frame2, not of the grid, so hiding the grid alone would
    // leave an open one on screen. Its choice is stored in the cell first.
    MSFlexGrid1_LeaveCell();
    MSFlexGrid1->hide();
    Label6->hide();
    resizeTwips(3315, 4800);
  }
}

// OK has two meanings. On page two, or for a merge by rows, it runs the merge; for a merge by
// columns on page one, it rebuilds the output names and moves on to page two, provided the keys
// match.
void MergeForm::Command1_Click() {
  if (onPage2()) {
    MSFlexGrid2_LeaveCell();
    run(true);
    return;
  }
  if (!MSFlexGrid1->isHidden()) MSFlexGrid1_LeaveCell();
  if (Combo1->currentText().toStdString() == mergedlg::kRows) {
    run(true);
    return;
  }
  rebuildOutput();
  // The state is read again because rebuildOutput has just changed the output grid.
  const mergedlg::MergeState s = mergeState();
  if (s.withKeys() && !mergedlg::keysMatch(s)) {
    platform::msgBox(mergedlg::kKeyMessage, platform::vbOKOnly, mergedlg::kCaption);
    return;
  }
  showPage2(true);
}

// Cancel closes the dialog from page one, but from page two it only goes back. The name being
// edited is stored before the page changes.
void MergeForm::Command2_Click() {
  if (!onPage2()) {
    hide();
    return;
  }
  MSFlexGrid2_LeaveCell();
  showPage2(false);
  if (Combo1->currentText().toStdString() == mergedlg::kColumns) {
    Frame2->show();
    col_form_fit();
  } else {
    Frame1->show();
  }
}

void MergeForm::MSFlexGrid1_Click(int row, int column) {
  for (size_t i = 1; i < Combo4.size(); ++i) Combo4[i]->hide();
  // The bound is column + 1 because editor 0 is the pattern and belongs to no input.
  if (row < 0 || column < 0 || column + 1 >= static_cast<int>(Combo4.size())) return;
  QComboBox* editor = Combo4[column + 1];
  const QRect r = MSFlexGrid1->visualRect(MSFlexGrid1->model()->index(row, column));
  // visualRect is relative to the grid's viewport while the editor is placed in Frame2, so the
  // corner has to be mapped between the two.
  const QPoint at = MSFlexGrid1->viewport()->mapTo(Frame2, r.topLeft());
  editor->setGeometry(at.x(), at.y(), r.width(), editor->sizeHint().height());
  keyRow_ = row;
  keyColumn_ = column;
  editor->show();
  editor->raise();
  // The last row always leaves a free row below it for a new key.
  if (row == MSFlexGrid1->rowCount() - 1) {
    MSFlexGrid1->setRowCount(row + 2);
    MSFlexGrid1->setRowHeight(row + 1, Combo1->sizeHint().height());
  }
}

// Stores the open editor's text in the cell it was opened for, then hides it. Hidden editors are
// skipped, so a second call in a row changes nothing.
void MergeForm::MSFlexGrid1_LeaveCell() {
  for (size_t i = 1; i < Combo4.size(); ++i) {
    if (Combo4[i]->isHidden()) continue;
    if (keyRow_ >= 0 && keyRow_ < MSFlexGrid1->rowCount() && keyColumn_ >= 0)
      setMergeCell(MSFlexGrid1, keyRow_, keyColumn_, Combo4[i]->currentText());
    Combo4[i]->hide();
  }
}

void MergeForm::MSFlexGrid1_KeyDown(int key) {
  // The editors are closed without storing. Otherwise removing a row could change the current
  // cell, and MSFlexGrid1_LeaveCell would write the old choice into whatever row has moved up.
  for (size_t i = 1; i < Combo4.size(); ++i) Combo4[i]->hide();
  if (key != Qt::Key_Backspace && key != Qt::Key_Delete) return;
  std::vector<int> rows;
  for (const QTableWidgetSelectionRange& s : MSFlexGrid1->selectedRanges())
    for (int r = s.topRow(); r <= s.bottomRow(); ++r) rows.push_back(r);
  if (rows.empty() && MSFlexGrid1->currentRow() >= 0) rows.push_back(MSFlexGrid1->currentRow());
  // Rows are removed from the bottom up, so a removal does not shift those still to come: for rows
  // 1 and 3, row 3 goes first and row 1 keeps its number. Sorting also brings duplicates from
  // overlapping ranges together for unique.
  std::sort(rows.rbegin(), rows.rend());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // At least one key row always remains.
  for (int r : rows)
    if (MSFlexGrid1->rowCount() >= 2) MSFlexGrid1->removeRow(r);
}

void MergeForm::MSFlexGrid2_Click(int row, int column) {
  if (MSFlexGrid2->selectedRanges().size() > 1) return;
  // Names can be chosen in the even columns from 2 on, below the heading; the odd ones show the
  // input's own column names.
  if (row < 1 || column < 2 || column % 2 != 0) return;
  const std::string name = mergeCell(MSFlexGrid2, row, column - 1);
  if (name.empty() || isFixed(MSFlexGrid2, row, column)) return;
  Combo5->clear();
  // The list offers a blank or the input column's own name, but the box is editable, so another
  // name can be typed.
  Combo5->addItems({"", q(name)});
  const QRect r = MSFlexGrid2->visualRect(MSFlexGrid2->model()->index(row, column));
  const QPoint at = MSFlexGrid2->viewport()->mapTo(Frame4, r.topLeft());
  Combo5->setGeometry(at.x(), at.y(), r.width(), Combo5->sizeHint().height());
  Combo5->setCurrentText(q(name));
  outRow_ = row;
  outColumn_ = column;
  Combo5->show();
  Combo5->raise();
  Combo5->setFocus();
}

// Writes the edited name to each unlocked cell between the clicked row and the far end of the
// selection. With the editor opened on row 2 and rows 2 to 5 selected, other becomes 5 and rows 2
// to 5 get the same text; without a selection only the clicked row does.
void MergeForm::MSFlexGrid2_LeaveCell() {
  if (Combo5->isHidden()) return;
  Combo5->hide();
  if (outRow_ < 1 || outColumn_ < 0) return;
  int other = outRow_;
  for (const QTableWidgetSelectionRange& s : MSFlexGrid2->selectedRanges())
    other = s.topRow() == outRow_ ? s.bottomRow() : s.topRow();
  for (int r = std::min(outRow_, other); r <= std::max(outRow_, other); ++r)
    if (r >= 1 && !isFixed(MSFlexGrid2, r, outColumn_)) setMergeCell(MSFlexGrid2, r, outColumn_, Combo5->currentText());
}

void MergeForm::MSFlexGrid2_KeyDown(int key) {
  if (key != Qt::Key_Backspace && key != Qt::Key_Delete) return;
  const int column = MSFlexGrid2->currentColumn();
  if (column < 2 || column % 2 != 0) return;
  std::vector<int> rows;
  for (const QTableWidgetSelectionRange& s : MSFlexGrid2->selectedRanges())
    for (int r = s.topRow(); r <= s.bottomRow(); ++r) rows.push_back(r);
  if (rows.empty()) rows.push_back(MSFlexGrid2->currentRow());
  // Cells are blanked and no row is removed, so neither the order of the rows nor a repeated one
  // matters here, unlike in the key grid.
  for (int r : rows)
    if (r >= 1 && !isFixed(MSFlexGrid2, r, column)) setMergeCell(MSFlexGrid2, r, column, "");
}

bool MergeForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == MSFlexGrid1) MSFlexGrid1_KeyDown(key);
    if (watched == MSFlexGrid2) MSFlexGrid2_KeyDown(key);
  }
  // The key is passed on after handling, so the grid still gets it for its normal navigation.
  return NodeForm::eventFilter(watched, event);
}

// Checks the settings, fills the call record, writes the parameter file and starts the merge,
// stopping with false at the first step that fails. The argument is not used.
bool MergeForm::run(bool) {
  mergedlg::MergeState s = mergeState();
  // Checked again because a restored state opens on page two and so has not gone through the check
  // in Command1_Click.
  if (s.withKeys() && !mergedlg::keysMatch(s)) {
    platform::msgBox(mergedlg::kKeyMessage, platform::vbOKOnly, mergedlg::kCaption);
    return false;
  }
  if (s.method == mergedlg::kColumns) {
    // Names are made unique before the comma check and the call record, so both work on the final
    // names. Showing them first lets the user see the changed names even if the check stops the
    // run.
    mergedlg::makeNamesUnique(s);
    showOutput(s);
  }
  const std::string message = mergedlg::commaCheck(s);
  if (!message.empty()) {
    platform::msgBox(message, platform::vbOKOnly, mergedlg::kCaption);
    return false;
  }
  mergedlg::fillCallRecord(call_, s, state_.infoPath);
  // Without a path no parameter file is written and the run goes on.
  if (!state_.infoPath.empty() &&
      !writeParameters(mergedlg::kCaption, [&] { mergedlg::writeParameterFile(state_.infoPath, myQelnode, s); }))
    return false;
  // In this mode the dialog ends once the parameters are written. The result is false although
  // nothing failed, because no merge was run.
  if (state_.parflg) {
    hide();
    return false;
  }
  call_.dllPath = nodedlg::commandLibrary("Pellmond.dll");
  call_.funName = "dsMerge1";
  return runAndHide(mergedlg::kCaption);
}

bool MergeForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return mergedlg::makeScriptOptions(fn, nd, infoFileName);
}

// Positions are worked out from the dialog's size on each resize, so the methods that switch
// options only call resize and leave the placing to this.
void MergeForm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

// Works in twips, with the controls inside a frame placed relative to that frame. Widths and
// heights that shrink with the dialog are held at zero or more, as a small window would otherwise
// make them negative.
void MergeForm::layoutControls() {
  const int W = platform::pixelsToTwips(width()), H = platform::pixelsToTwips(height());
  platform::placeTwips(Label1, 120, 200, 1000, 255);
  platform::placeTwips(Combo1, 1200, 150, 1500, 300);
  platform::placeTwips(Frame1, 120, 925, std::max(0, W - 100), std::max(0, H - 1575));
  platform::placeTwips(Frame2, 120, 925, std::max(0, W - 100), std::max(0, H - 1575));
  const int frameW = std::max(0, W - 100), frameH = std::max(0, H - 1575);
  platform::placeTwips(Label4, 0, 0, 1000, 255);
  platform::placeTwips(Combo2, 1100, 0, 1500, 300);
  platform::placeTwips(Label5, 0, 450, 1500, 255);
  platform::placeTwips(List1, 0, 720, std::min(frameW, 2900), std::max(0, frameH - 720));
  platform::placeTwips(Label2, 0, 0, 1000, 255);
  platform::placeTwips(Combo3, 1100, 0, 1800, 300);
  platform::placeTwips(Label3, 0, 450, 2800, 255);
  platform::placeTwips(List2, 0, 720, 2900, std::max(0, frameH - 800));
  platform::placeTwips(Label6, 3000, 450, 1500, 255);
  // At the width of 7000 used for keys, frameW is 6900 and the grid gets 3780. At 3315 only 95
  // would be left, but col_form_fit hides the grid for that size.
  platform::placeTwips(MSFlexGrid1, 3000, 720, std::max(0, frameW - 3120), std::max(0, frameH - 800));
  // Frame4 covers the area of the page one controls, so the two pages must not be shown together;
  // showPage2 sees to that.
  platform::placeTwips(Frame4, 120, 200, std::max(0, W - 100), std::max(0, H - 900));
  platform::placeTwips(MSFlexGrid2, 100, 300, std::max(0, W - 300), std::max(0, H - 1300));
  // Buttons at the right edge are as wide as their captions need.
  const int okW = platform::atLeastContentTwips(Command1, 800), cancelW = platform::atLeastContentTwips(Command2, 800);
  const int helpW = platform::atLeastContentTwips(Command3, 800);
  // The buttons are placed from the right edge inwards, with 50 twips to the edge and 100 between
  // them. For W = 3315 and two buttons 800 wide, Cancel starts at 2465 and OK at 1565.
  platform::placeTwips(Command2, W - 50 - cancelW, H - 500, cancelW, kMergeButtonH);
  platform::placeTwips(Command1, W - 150 - cancelW - okW, H - 500, okW, kMergeButtonH);
  platform::placeTwips(Command3, W - 200 - helpW, 120, helpW, kMergeButtonH);
}
