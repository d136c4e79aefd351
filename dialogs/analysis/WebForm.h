#pragma once
// The relation-diagram dialog: the user lists items (column and value) and
// groups them into numbered diagram nodes; OK runs the export `wdiagram`,
// which measures the rules between the nodes, and shows the diagram file in
// the diagram viewer.  Made anew for every node run.
#include <string>
#include <vector>

#include "dialogs/analysis/WebSetup.h"
#include "dialogs/prep/NodeForm.h"
#include "execution/MethodRun.h"

class MyList;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace platform {
class FlexGrid;
}

class WebForm : public NodeForm, public execution::ResultFileNodeDialog {
 public:
  explicit WebForm(QWidget* parent = nullptr);
  ~WebForm() override;

  void initEnvSet() override {}
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;
  void setMyResultFile(const std::string& path) override { myResultFile = path; }

  std::string myResultFile;

  QTabBar* TabStrip1 = nullptr;
  QFrame *Frame1 = nullptr, *Frame2 = nullptr;
  QLineEdit *Text1 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr, *Text2 = nullptr;
  platform::FlexGrid* MSFlexGrid1 = nullptr;  // columns 1..3: "列名", "項目名", "節点"
  QComboBox* Combo2 = nullptr;
  std::vector<MyList*> Combo11;  // 1..n (index 0 unused)
  QComboBox* Combo3 = nullptr;
  platform::FlexGrid* MSFlexGrid2 = nullptr;
  QComboBox* Combo4 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

  // Event handlers (also called by tests); keys are Qt key codes.
  void tabClick(int tab);  // 1 or 2
  void grid1Click();
  void grid1KeyDown(int key);
  void grid1LeaveCell(bool scrolled);
  void commitCellEditors();
  void comboKeyDown(QComboBox* combo, int key);
  void combo3Chosen();
  void grid2Click();
  bool keyMarked(int row) const;
  const std::string& runParameterFile() const { return runFile_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutControls();
  void loadItemList(int column);
  void takeItemLists(bool firstOnly);
  void takeTextEditors();
  void deleteNodeRows();
  bool checkKeyColumns();
  bool writeRunParameterFile();
  void writeNodeParameterFile(const std::string& path);
  void readNodeParameterFile(const std::string& path);
  void showDiagram();
  std::vector<webdlg::NodeRow> nodeRows() const;
  void setNodeRows(const std::vector<webdlg::NodeRow>& rows);
  std::vector<bool> keyColumns() const;
  std::string getKeyColumnList() const;

  std::vector<bool> itemListLoaded_;
  std::string keyList_ = "0";
  std::string resultPath_;
  std::string runFile_;
};
