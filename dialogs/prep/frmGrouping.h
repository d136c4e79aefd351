#pragma once
// The grouping node's dialog (node kind 59): per target column a result
// name and either intervals of a numeric column (histogram, split table,
// equal-count split, interval counts) or named sets of a string column's
// values.  OK commits the shown page, writes the "## Grouping" parameter
// file and runs the export "grouping" of ScriptPlug.  Closing the window
// writes no cancel record.
#include <vector>

#include "dialogs/prep/GroupingPages.h"
#include "dialogs/prep/GroupingParams.h"
#include "dialogs/prep/NodeForm.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;
class QTableWidget;

class frmGrouping : public NodeForm {
 public:
  explicit frmGrouping(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;
  bool paramCheck(std::vector<bool>& specified);

  // The records and the shown column (-1 none).
  std::vector<grouping::Column>& columns() { return columns_; }
  int currentColumn() const { return current_; }

  // Events.
  void Combo4_Click(int index);
  void cmdOK_Click();
  // Commits the shown page into its record; false (message shown) when its
  // check fails.
  bool commitPage();
  // Numeric page.
  void Slider1_Change(int value);
  void Label3_Click(int bin);
  void VScroll1_Change(int value);
  void Command1_Click();
  void Command5_Click();
  void refreshCounts();
  std::vector<grouping::SplitRow> splitTable() const;
  // Category page.
  void VScroll2_Change(int value);
  void MSFlexGrid2_DblClick();
  void MSFlexGrid2_DeleteKey();
  // The cell editor of a grid: opened on a cell when the page allows it,
  // its text stored through the page.
  bool openEditor(QTableWidget* grid, int row, int col);
  void storeEditor(QTableWidget* grid);
  void gridMouseUp(QTableWidget* grid, bool shift);
  void gridKeyPress(QTableWidget* grid, int key, const QString& text);
  bool editorKey(QTableWidget* grid, int key);
  // A histogram bar's place in twips (left, top, width, height) as drawn.
  QRect barTwips(int bin) const;
  int barCount() const { return static_cast<int>(Label3.size()); }

  QLabel *Label2 = nullptr, *Label5 = nullptr, *Label20 = nullptr, *Label21 = nullptr;
  QComboBox* Combo4 = nullptr;
  QLineEdit* Text1 = nullptr;
  QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
  QPushButton *cmdOK = nullptr, *cmdCancel = nullptr, *Command4 = nullptr;
  // Numeric page.
  QLabel *Label18 = nullptr, *Label19 = nullptr, *Label1 = nullptr, *Label10 = nullptr;
  QSlider* Slider1 = nullptr;
  QFrame* Picture1 = nullptr;
  std::vector<QLabel*> Label3;
  QLabel* Label9[6] = {};
  QLineEdit* Text2 = nullptr;
  QScrollBar* VScroll1 = nullptr;
  QPushButton *Command1 = nullptr, *Command5 = nullptr;
  QTableWidget* MSFlexGrid1 = nullptr;
  QLineEdit* Text4 = nullptr;
  // Category page.
  QLabel *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr;
  QListWidget* List1 = nullptr;
  QLineEdit* Text5 = nullptr;
  QScrollBar* VScroll2 = nullptr;
  QTableWidget* MSFlexGrid2 = nullptr;
  QLineEdit* Text3 = nullptr;

  static constexpr unsigned kBarColour = 0xFFFF80, kChosenBarColour = 0xFFC0FF;  // BGR

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshEntries();
  void showNumericPage();
  void showCategoryPage();
  void histogram();
  void drawHistogram();
  void setSplitTable(const std::vector<grouping::SplitRow>& rows);
  void setupSplitTable();
  void refreshCategory();
  void fetchValues(grouping::Column& column);
  void placeButtonsBelow(QWidget* frame);
  QLineEdit* editorOf(QTableWidget* grid) const;
  grouping::Column* current();

  std::vector<grouping::Column> columns_;
  int current_ = -1;
  std::vector<QRect> barPlaces_;
  int editRow_ = -1, editCol_ = -1;
  bool loading_ = false;
};
