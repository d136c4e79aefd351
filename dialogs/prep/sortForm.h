#pragma once
// The sort node's dialog (node kind 11): key columns in order of priority,
// each ascending or descending.  A drop-down list laid over a key cell picks
// the column; a click on a direction cell toggles it.  OK writes the "## Sort"
// parameter file and runs the export "dsSort1" of Pellmond.
#include <vector>

#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SortParams.h"

class QComboBox;
class QPushButton;
class QTableWidget;

class sortForm : public NodeForm {
 public:
  explicit sortForm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  // The key rows of the grid (grid rows from 1), and back; the row labels
  // are written again.
  std::vector<sortdlg::KeyRow> keyRows() const;
  void setKeyRows(const std::vector<sortdlg::KeyRow>& rows);

  // A click on key row `row` (0-based), grid column 1 or 2.
  void MSFlexGrid1_Click(int row, int column);
  // An entry chosen in the column editor.
  void Combo1_Click(const QString& text);

  QTableWidget* MSFlexGrid1 = nullptr;
  QComboBox* Combo1 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command5 = nullptr;  // OK, Cancel, Help

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeEditor(int row);
  void layoutControls();
  int servedRow_ = 0;  // the key row the editor serves
};
