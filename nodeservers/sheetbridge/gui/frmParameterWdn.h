#pragma once
// The parameter form of a pivot-table node: the workbook that receives the
// result, the item grid (row, column and page fields, data items and their
// aggregates, each cell edited through a chooser laid over it) and whether
// the workbook opens afterwards.  OK checks, writes the info file and runs;
// Apply checks and runs; Cancel sets the program's cancel flag and drops
// the form.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "nodeservers/sheetbridge/PivotEntries.h"
#include "nodeservers/sheetbridge/clsPivotStart.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sheetbridge {

class frmParameterWdn : public QDialog, public PivotForm {
 public:
  explicit frmParameterWdn(QWidget* parent = nullptr);

  // PivotForm.
  void setCaption(const std::string& caption) override;
  bool loadObject() override;
  bool errCheck() override;
  bool run() override;
  void showModal() override;
  bool okRunSucceeded() const override { return okRunSucceeded_; }
  void unload() override;

  bool loadObjectNew();
  bool saveInfoFile(std::string& path);

  // The grid's cells as the form counts them: row 0 the headers, item rows
  // from 1.
  std::string cell(int row, int col) const;
  void setCell(int row, int col, const std::string& text);
  int rows() const;  // header row included
  // A click on a cell (row from 1).
  void MSFlexGrid1_Click(int row, int col);
  const pivot::PivotItems& items() const { return items_; }

  QLabel* Label6 = nullptr;
  QLineEdit* Text1 = nullptr;
  QPushButton* cmdBrowser = nullptr;
  QPushButton* Command3 = nullptr;
  QTableWidget* MSFlexGrid1 = nullptr;
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QComboBox* Combo3 = nullptr;
  QCheckBox* Check1 = nullptr;
  QPushButton* Command4 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;

  void Command1_Click();
  void Command2_Click();
  void Command4_Click();
  void cmdBrowser_Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  pivot::PivotGrid grid() const;
  void showGrid(const pivot::PivotGrid& g);
  void layOver(QComboBox* chooser, int row, int col);
  void hideChoosers();
  void setChooserText(QComboBox* chooser, const std::string& text);
  void Combo1_Click();
  void Combo2_Click();
  void Combo3_Click();
  void ensureLoaded();

  pivot::PivotItems items_;
  int32_t currentRow_ = 1, currentCol_ = 0;
  bool filling_ = false;
  bool loaded_ = false;
  bool okRunSucceeded_ = false;
};

// Makes the program's form (deleted through the event loop once dropped)
// and fills it once, as its load does.
std::shared_ptr<PivotForm> newPivotForm();

}  // namespace sheetbridge
