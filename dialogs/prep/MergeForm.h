#pragma once
// The merge node's dialog (node kind 18), the one preprocessing dialog with
// several inputs: page 1 chooses rows or columns, the option, the inputs
// that keep their unmatched rows and the key columns; page 2 (columns only)
// the output columns and their names.  OK writes the "## Merge" parameter
// file and runs the export "dsMerge1" of Pellmond.
#include <vector>

#include "dialogs/prep/MergeParams.h"
#include "dialogs/prep/NodeForm.h"
#include "execution/MethodRun.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class MergeForm : public NodeForm, public execution::MultiInputNodeDialog {
 public:
  explicit MergeForm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(const std::vector<NodeIOData*>& data, const std::vector<std::string>& names,
                  const std::vector<std::string>& infofile, const std::string& tName, bool parflg) override;
  // A single input: the merge of that one input.
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  // The grids and choices as the dialog holds them, and back.
  mergedlg::MergeState mergeState() const;
  void setMergeState(const mergedlg::MergeState& state);
  bool onPage2() const;

  void Combo1_Click();
  void col_form_fit();
  void Command1_Click();  // OK
  void Command2_Click();  // Cancel
  void MSFlexGrid1_Click(int row, int column);
  void MSFlexGrid1_LeaveCell();
  void MSFlexGrid1_KeyDown(int key);
  void MSFlexGrid2_Click(int row, int column);
  void MSFlexGrid2_LeaveCell();
  void MSFlexGrid2_KeyDown(int key);

  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
         *Label6 = nullptr;
  QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo5 = nullptr;
  std::vector<QComboBox*> Combo4;  // element 0 the template, i + 1 the key editor of input i
  QFrame *Frame1 = nullptr, *Frame2 = nullptr;
  QGroupBox* Frame4 = nullptr;
  QListWidget *List1 = nullptr, *List2 = nullptr;
  QTableWidget *MSFlexGrid1 = nullptr, *MSFlexGrid2 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;  // OK, Cancel, Help

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showOutput(const mergedlg::MergeState& state);
  void rebuildOutput();
  void showPage2(bool on);
  void resizeTwips(int width, int height);
  void layoutControls();
  std::vector<mergedlg::Input> inputs_;
  std::vector<int32_t> order_;
  int keyRow_ = -1, keyColumn_ = -1;  // the cell the visible key editor serves
  int outRow_ = -1, outColumn_ = -1;  // the cell the output editor serves
};
