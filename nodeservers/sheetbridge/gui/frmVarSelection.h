#pragma once
// The settings dialog of a spreadsheet-link node: workbook, macro, and per
// worksheet whether it takes the node's input, gives its output, or both.
// OK writes the node's info file; closing the dialog closes the workbook.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class FlexGrid;
}

namespace sheetbridge {

// The mark of a chosen cell: six blanks, U+2169, four blanks.
inline constexpr const char* kMark = "      Ⅹ    ";

class frmVarSelection : public QDialog {
 public:
  explicit frmVarSelection(QWidget* parent = nullptr);
  ~frmVarSelection() override;

  bool openXls(std::string& xlsPathFile, bool calledByPivot);
  bool loadObject(std::string& ifoFile, std::string& excelFile, bool calledByPivot);
  bool setInfo(const std::string& infoFile, bool calledByPivot);
  bool saveInfoFile(std::string& ifoFile);
  void initSetGrid();
  void doResize();
  void Command1_Click();
  void setCheckCell(int stRow, int edRow, int colIdx, bool flg);
  // The grid's mouse-up: toggles marks (see the form's description).
  void MSFlexGrid1_MouseUp(Qt::KeyboardModifiers shift);

  int32_t sheetCount() const { return sheetCount_; }
  const std::vector<std::string>& sheetNames() const { return sheetNames_; }

  QLabel* Label3 = nullptr;
  QLineEdit* Text1 = nullptr;
  QPushButton* cmdBrowser = nullptr;
  QPushButton* Command3 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Text2 = nullptr;
  QLabel* Label1 = nullptr;
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;

 protected:
  void done(int result) override;

 private:
  bool checkSelection();
  bool marked(int row, int col) const;
  void cmdBrowser_Click();
  void Command3_Click();
  void showGrid(bool on);

  int32_t sheetCount_ = 0;
  std::vector<std::string> sheetNames_;  // from index 1
  int32_t colWidth_[3] = {0, 0, 0};
  bool closed_ = false;
};

// Shows (or, in the automatic mode, runs without showing) the dialog for a
// node; installed as the settings dialog of Module1.
void runLinkSettings(const std::string& infoPath, const std::string& workbook, bool autoMode);

}  // namespace sheetbridge
