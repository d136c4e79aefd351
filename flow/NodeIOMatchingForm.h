#pragma once
// The two input-matching dialogs of a node.  NodeIOMatchingForm serves nodes
// with a fixed number of inputs (one row per input, only the data chosen);
// NodeIOMatchingWithUnfixInputForm serves nodes with a variable number of
// inputs (rows are added and deleted, and each input takes the name of the
// data chosen for it).  Lists are 1-based (slot 0 unused); a choice is the
// index of an entry of parentOutputArg, -1 for none.
//
// The grid's row 0 (the headers) is the table's header; grid row r >= 1 is
// table row r - 1.  A drop-down list placed over the clicked cell chooses
// the data; leaving the cell, scrolling, resizing and OK commit it.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

class NodeIOMatchingFormBase : public QDialog {
 public:
  // The controls, for the procedure that runs the dialog and for tests.
  QTableWidget* grid() const { return m_matchingCnt; }
  QComboBox* list() const { return m_userInputCnt; }
  QPushButton* okButton() const { return m_OKButton; }
  QPushButton* cancelButton() const { return m_CancelButton; }
  bool cancelled() const { return m_cancelFlg; }

  // Grid rows counted with the header row, and the text of a grid cell.
  int gridRows() const;
  std::string cellText(int row, int col) const;
  // A click on grid cell (row >= 1): the drop-down list moves onto it.
  void clickCell(int row, int col);
  // A key pressed in the grid (Qt key code).
  void gridKey(int key);
  // Commits a visible drop-down list into its cell.
  void commitList();
  void okClicked();
  void cancelClicked();

 protected:
  NodeIOMatchingFormBase(bool variableInputs, QWidget* parent);
  void fillList(const std::vector<std::string>& parentOutputArg, int nParentOutputArg);
  void setCell(int row, int col, const std::string& text);
  void setGridRows(int rows);  // with the header row
  void setGridLayout();
  void resizeEvent(QResizeEvent* event) override;
  // Places the grid and the buttons by the window's size.
  void placeControls();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Whether two data rows hold the same name; the name when they do.
  bool findDuplicate(std::string& name) const;

  QTableWidget* m_matchingCnt = nullptr;
  QComboBox* m_userInputCnt = nullptr;
  QPushButton* m_OKButton = nullptr;
  QPushButton* m_CancelButton = nullptr;
  bool m_cancelFlg = true;

 private:
  void leaveCell();

  bool m_variable;
  int m_listRow = -1, m_listCol = -1;  // grid cell under the list
};

class NodeIOMatchingForm : public NodeIOMatchingFormBase {
 public:
  explicit NodeIOMatchingForm(QWidget* parent = nullptr);
  // True when the user accepted; ioMatching then holds the new choices.
  bool runForm(const std::vector<std::string>& myInputArg, int16_t nMyInputArg,
               const std::vector<std::string>& parentOutputArg, int16_t nParentOutputArg,
               std::vector<int16_t>& ioMatching);
};

class NodeIOMatchingWithUnfixInputForm : public NodeIOMatchingFormBase {
 public:
  explicit NodeIOMatchingWithUnfixInputForm(QWidget* parent = nullptr);
  // True when the user accepted; then the inputs (names and choices) are the
  // grid's rows, re-dimensioned when their count is above 0.
  bool runForm(const std::vector<std::string>& parentOutputArg, int16_t nParentOutputArg,
               std::vector<std::string>& myInputArg, std::vector<int16_t>& myInputBind, int16_t& nMyInputArg);
  // Deletes grid rows r1..r2 (either order); the empty last row stays.
  void deleteMatchingRow(int r1, int r2);
};
