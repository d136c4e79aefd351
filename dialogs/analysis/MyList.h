#pragma once
// MyList: a drop-down list control that hosts place over grid cells.  A text
// box with a search button; the drop-down is a grid of one or more columns
// (row 0 the titles) that opens under the text box.  Typing searches the
// first column by prefix, Enter repeats the search from the next row and
// wraps, a click on a title sorts by that column ("↓" ascending, "↑"
// descending), a click on a row takes its first-column text.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

class MyList : public QWidget {
 public:
  explicit MyList(QWidget* parent = nullptr);

  // Public members in the order of the original control.
  void closeDList();
  void setEnable(bool on);
  int ListCount() const;
  void setText(const std::string& text);
  std::string Text() const;
  void setNCols(int16_t n);
  // The list: rows of nCols items; row 0 holds the titles.  With one column
  // each row holds one item.
  const std::vector<std::vector<std::string>>& list() const { return list_; }
  void setList(const std::vector<std::vector<std::string>>& rows) { list_ = rows; }
  void setCellwidths(const std::vector<int>& twips);

  // Key-down of the text box passed on (key code, Shift state).
  std::function<void(int key, Qt::KeyboardModifiers shift)> onKeyDown;

  QLineEdit* Text1 = nullptr;
  QPushButton* Command1 = nullptr;
  platform::FlexGrid* MSFlexGrid1 = nullptr;  // list column c is grid column c + 1

  // Handlers (also called by tests).
  void Command1_Click();
  void sortBy(int column);
  // A left-button press in the drop-down.
  void dropDownMouseDown();
  bool isOpen() const;
  // The drop-down's current row (0 before any).
  int currentRow() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string item(int row, int col) const;
  void fill();
  void find(int from);
  void textChanged();
  void layoutControls();
  void showDropDown(bool on);

  int16_t nCols_ = 0;
  std::vector<std::vector<std::string>> list_;
  std::vector<int> cellwidths_;
  bool cellwidthsGiven_ = false;
  int lastSorted_ = -1;
  int sortDirection_ = 1;
  bool filled_ = false;
  bool suppress_ = false;
  bool laying_ = false;
};
