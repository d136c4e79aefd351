#pragma once
// "スクリプトアイコン検索と置換": searches and replaces across the bodies of
// several Script nodes.  Each node's definition is loaded into a hidden script
// editor; the body of one node is shown and edited at a time.  Changes stay
// in the hidden editors until "終了" saves the nodes the user picks.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NodeSpecDefineForm;
class PrjFlow;
class ProjectFlow;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class qelNode;

class frmSearchScript : public QDialog {
 public:
  explicit frmSearchScript(QWidget* parent = nullptr);
  ~frmSearchScript() override;

  // Loads every node's definition into a hidden editor and shows the first.
  // A definition that cannot be loaded stops the loading: the list stays
  // empty and no node is shown.
  void loadObject(const std::vector<qelNode*>& scriptList);
  // Shows node idx (1-based), writing the shown text back first.
  void dispDefinition(int idx);
  // Writes the shown text to node idx's editor when it was changed.
  void reflectDefinition(int idx);

  // ---- searches; true when a match was found and selected
  // Over all nodes: the shown one from the caret on, the later ones, the
  // earlier ones.
  bool call_from_searching_frm_search_next(const std::string& sText);
  // In the shown text only.
  bool call_from_searching_frm_search_nextCore(const std::string& sText);
  bool call_from_searching_frm_replace_next(const std::string& sText, const std::string& rpsText);
  bool call_from_searching_frm_replace_all(const std::string& sText, const std::string& rpsText);
  // Unloads the dialog (no save).
  void disconnect();

  // ---- buttons
  void Command1_Click();  // "置換"
  void Command2_Click();  // "全て置換"
  void Command3_Click();  // "次を検索"
  void Command5_Click();  // "終了"

  // ---- state, for callers and tests
  int16_t shownNumber() const { return shownIdx; }
  int nodeCount() const { return static_cast<int>(editors.size()); }
  bool isChanged(int idx) const;
  NodeSpecDefineForm* editor(int idx) const;

  QTabBar* TabStrip1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QLabel *Label4 = nullptr, *Label5 = nullptr;  // "入力テーブル", "出力テーブル"
  QLineEdit *Text1 = nullptr, *Text2 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command5 = nullptr;
  QComboBox* Combo1 = nullptr;
  QPlainTextEdit* RichTextBox1 = nullptr;
  QListWidget *List1 = nullptr, *List2 = nullptr;

  // Closing the window is "終了".
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Texts;
  void TabStrip1_Click();
  void Combo1_Click();
  // Shows node idx as choosing it in the list does.
  void showThroughCombo(int idx);
  void report(bool found);
  void layoutControls();

  std::vector<qelNode*> nodes;
  std::vector<std::unique_ptr<NodeSpecDefineForm>> editors;
  std::vector<bool> changed;  // per node, from 0
  int16_t shownIdx = -1;
  bool showing = false;
};

namespace scriptsearch {

// Every valid Script node of the flow in key order; a module node's
// sub-project is searched where the module node stands.
void scriptSearchCore(ProjectFlow& flow, std::vector<qelNode*>& scriptList);
// The flow window's script search: the dialog over the flow's Script nodes,
// shown modal (true); without any, a message line saying so (false).
bool mnuScriptSearch(PrjFlow& flow);

}  // namespace scriptsearch
