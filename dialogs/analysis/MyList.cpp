/*
 * A text box with a search button and a drop-down grid for picking an entry from a list whose row
 * 0 holds the titles. The grid is filled on first use; typing selects the first row that begins
 * with the text, the button opens the list or steps to the next match, and a click copies the
 * row's first column into the box. Grid column 0 has no width, so list column c sits in grid
 * column c + 1. suppress_ is set around texts the code writes itself, which keeps the list from
 * opening.
 */
#include "dialogs/analysis/MyList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

namespace {
// These sizes are in twips, while width() and resize() work in pixels, so layoutControls converts
// between them.
constexpr int kTextHeight = 300;
constexpr int kButtonWidth = 700;
constexpr int kDropDownHeight = 2000;

std::string rightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
}  // namespace

MyList::MyList(QWidget* parent) : QWidget(parent) {
  Text1 = platform::named(new QLineEdit(this), "Text1");
  Command1 = platform::named(new QPushButton("検索", this), "Command1");
  MSFlexGrid1 = platform::named(new platform::FlexGrid(this), "MSFlexGrid1");
  MSFlexGrid1->setColWidth(0, 0);
  MSFlexGrid1->hide();
  Text1->installEventFilter(this);
  connect(Text1, &QLineEdit::textChanged, this, [this] { textChanged(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  MSFlexGrid1->onMouseDown = [this](Qt::MouseButton b, int, int) {
    if (b == Qt::LeftButton) dropDownMouseDown();
  };
  connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    sortBy(section);
  });
  layoutControls();
}

// Positions outside the list, or past the end of a short row, read as empty, so callers need no
// bounds check.
std::string MyList::item(int row, int col) const {
  if (row < 0 || row >= static_cast<int>(list_.size())) return "";
  const auto& r = list_[row];
  return col < static_cast<int>(r.size()) ? r[col] : "";
}

// The title row is not counted: a list of 4 rows gives 3. A disabled control counts as empty.
int MyList::ListCount() const {
  if (nCols_ <= 0 || !Text1->isEnabled() || list_.empty()) return 0;
  return static_cast<int>(list_.size()) - 1;
}

// Tests the grid's own hidden flag, so the answer is also right while the parent window is not on
// screen.
bool MyList::isOpen() const { return !MSFlexGrid1->isHidden(); }

// No current row gives 0, the title row, which callers treat as no selection.
int MyList::currentRow() const { return MSFlexGrid1->currentRow() < 0 ? 0 : MSFlexGrid1->Row(); }

void MyList::setNCols(int16_t n) { nCols_ = n; }

void MyList::setCellwidths(const std::vector<int>& twips) {
  cellwidths_ = twips;
  cellwidthsGiven_ = true;
}

void MyList::setEnable(bool on) {
  Text1->setEnabled(on);
  Command1->setEnabled(on);
}

// Later calls return at once while filled_ is set, so column widths must be given before the first
// search or opening.
void MyList::fill() {
  if (filled_) return;
  filled_ = true;
  platform::FlexGrid& g = *MSFlexGrid1;
  const int rows = ListCount();
  g.setCols(nCols_ + 1);
  g.setRows(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < nCols_; ++c) g.setText(r, c + 1, item(r, c));
  if (cellwidthsGiven_) {
    // A column without a given width gets 0 and is not seen.
    for (int c = 0; c < nCols_; ++c) g.setColWidth(c + 1, c < static_cast<int>(cellwidths_.size()) ? cellwidths_[c] : 0);
  } else {
    size_t longest = 0;
    for (int r = 0; r < rows; ++r) longest = std::max<size_t>(longest, QString::fromStdString(item(r, 0)).size());
    // 90 twips per character of the longest first-column text, kept within 900 and 2000: 15
    // characters give 1350, 8 give 900 and 30 give 2000. The other columns get 80 percent of that,
    // here 1080.
    const int w = std::clamp(static_cast<int>(90 * longest), 900, 2000);
    g.setColWidth(1, w);
    for (int c = 1; c < nCols_; ++c) g.setColWidth(c + 1, static_cast<int>(std::lround(w * 0.8)));
  }
  g.setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
  if (rows > 1) {
    g.selectBlock(1, 1, 1, 1);
    g.setTopRow(1);
  }
}

// Searches from the given row to the end, then wraps: with 8 rows and from 5 it tries 5 to 7, then
// 1 to 4. The match is a case-sensitive prefix of the first column, and without one the selection
// stays.
void MyList::find(int from) {
  const std::string t = rightTrimmed(Text1->text().toStdString());
  if (t.empty()) return;
  platform::FlexGrid& g = *MSFlexGrid1;
  const int rows = g.Rows();
  auto matches = [&](int r) { return g.text(r, 1).compare(0, t.size(), t) == 0; };
  int found = -1;
  for (int r = std::max(from, 1); r < rows && found < 0; ++r)
    if (matches(r)) found = r;
  for (int r = 1; r < std::min(from, rows) && found < 0; ++r)
    if (matches(r)) found = r;
  if (found < 0) return;
  g.selectBlock(found, 1, found, 1);
  g.setTopRow(found);
}

void MyList::textChanged() {
  const std::string t = rightTrimmed(Text1->text().toStdString());
  if (t.empty() || t.find_first_not_of(' ') == std::string::npos) return;
  // find searches the grid and not the list, so the grid has to be filled first.
  fill();
  find(1);
  if (!suppress_) showDropDown(true);
}

void MyList::Command1_Click() {
  if (nCols_ <= 0) return;
  if (isOpen()) {
    const int row = currentRow();
    // From the last row this starts past the end, and find wraps round to row 1.
    find(row == 0 ? 1 : row + 1);
    return;
  }
  fill();
  showDropDown(true);
  const int row = std::max(currentRow(), 1);
  MSFlexGrid1->selectBlock(row, 1, row, 1);
}

void MyList::sortBy(int column) {
  platform::FlexGrid& g = *MSFlexGrid1;
  if (column < 0 || column >= nCols_) return;
  // A new column starts ascending and the old one gets its plain title back; another click on the
  // same column reverses the order.
  if (column != lastSorted_) {
    if (lastSorted_ >= 0) g.setText(0, lastSorted_ + 1, item(0, lastSorted_));
    sortDirection_ = 1;
  }
  lastSorted_ = column;
  const bool ascending = sortDirection_ == 1;
  // Row 0 stays out of the sort, and at least two data rows are needed for it to matter.
  if (g.Rows() > 2) g.sortRows(1, g.Rows() - 1, column + 1, ascending);
  // The title is taken from the list, not the grid, so arrows do not pile up.
  g.setText(0, column + 1, item(0, column) + (ascending ? "↓" : "↑"));
  sortDirection_ = ascending ? 2 : 1;
}

void MyList::dropDownMouseDown() {
  platform::FlexGrid& g = *MSFlexGrid1;
  const int rows = g.Rows();
  // A click on a title selects the whole column: that sorts by it.
  if (g.Row() == 1 && g.RowSel() == rows - 1 && rows > 2) {
    sortBy(g.Col() - 1);
    return;
  }
  const int row = currentRow();
  if (row >= 1 && row < rows) {
    suppress_ = true;
    Text1->setText(QString::fromStdString(g.text(row, 1)));
    suppress_ = false;
    showDropDown(false);
  }
}

// Accepts only an exact first-column entry and ignores any other text. The change signal still
// runs find, which selects the row that Text() reads.
void MyList::setText(const std::string& text) {
  if (text.empty()) return;
  for (int i = 1; i <= ListCount(); ++i)
    if (item(i, 0) == text) {
      suppress_ = true;
      Text1->setText(QString::fromStdString(text));
      suppress_ = false;
      return;
    }
}

// Returns the selected row's entry, not the typed letters: "ab" typed with "abc" selected gives
// "abc".
std::string MyList::Text() const {
  const int row = currentRow();
  if (Text1->text().isEmpty() || nCols_ <= 0 || !Text1->isEnabled() || row < 1 || row >= MSFlexGrid1->Rows())
    return "";
  return MSFlexGrid1->text(row, 1);
}

void MyList::closeDList() {
  const int row = currentRow();
  if (isOpen() && row >= 1 && row < MSFlexGrid1->Rows()) {
    suppress_ = true;
    Text1->setText(QString::fromStdString(MSFlexGrid1->text(row, 1)));
    suppress_ = false;
  }
  showDropDown(false);
}

void MyList::showDropDown(bool on) {
  MSFlexGrid1->setVisible(on);
  if (on) MSFlexGrid1->raise();
  // The height depends on isOpen(), so the layout must follow the change of visibility.
  layoutControls();
}

void MyList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
}

void MyList::layoutControls() {
  // resize() below can trigger resizeEvent, which calls this method again; the flag ends that
  // loop.
  if (laying_) return;
  laying_ = true;
  int w = platform::pixelsToTwips(width());
  // The width is at least 860 twips, which leaves 160 for the text box beside the button. The
  // height is 300 closed and 2300 open.
  if (w < kButtonWidth + 160) w = kButtonWidth + 160;
  platform::placeTwips(Text1, 0, 0, w - kButtonWidth, kTextHeight);
  platform::placeTwips(Command1, w - kButtonWidth, 0, kButtonWidth, kTextHeight);
  int h = kTextHeight;
  if (isOpen()) {
    platform::placeTwips(MSFlexGrid1, 0, kTextHeight, w, kDropDownHeight);
    h += kDropDownHeight;
  }
  resize(platform::twipsToPixels(w), platform::twipsToPixels(h));
  laying_ = false;
}

bool MyList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The owner's handler sees every key first, even Return, which then acts as the button and
    // goes no further.
    if (onKeyDown) onKeyDown(key->key(), key->modifiers());
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Command1_Click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
