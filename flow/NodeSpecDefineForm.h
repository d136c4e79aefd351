#pragma once
// The editor of the script node kinds (Script 34, S-Script 35, R-Script 71):
// a body, the input and output name grids and the buttons.  It is also the
// one reader and writer of script definition files: hidden instances load
// and run a node's definition, rename it, or give its names; the create
// commands use one to save a default definition, which makes the node.
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datasheet/TextSearch.h"

class NodeIOData;
class PrjFlow;
class QCheckBox;
class QLabel;
class QLineEdit;
class QCloseEvent;
class QListWidget;
class QMenu;
class QResizeEvent;
class QShowEvent;
class QPlainTextEdit;
class QString;
class QPushButton;
class QTimer;
class NameGridEditor;
class qelNode;
class frmSearchText;

namespace platform {
class FlexGrid;
}

// Unloading closes the window: a form made with new for the flow window
// carries Qt::WA_DeleteOnClose; hidden helpers live on the caller's stack.
class NodeSpecDefineForm : public QWidget, public textsearch::SearchTextOwner {
 public:
  explicit NodeSpecDefineForm(QWidget* parent = nullptr);
  ~NodeSpecDefineForm() override;

  // ---- life cycle
  // An empty editor for a node still to be made at (iconX, iconY); nodeType
  // 1 S-Script, 2 Script, 3 R-Script.
  void formInitForCreateNewIcon(int16_t nodeType, float iconX, float iconY, const std::string& nodeName);
  void formInit(int16_t nodeType, const std::string& nodeName);
  // Saves the default definition (input "table", output "result"), which
  // creates the node through the registering flow window; then unloads.
  void make_default_definition();
  // Loads a definition file; parentOutInfoPath holds one parent output info
  // file per input when given.  False when the file is missing or unreadable.
  bool formLoad(const std::string& infoFilePath, const std::vector<std::string>& parentOutInfoPath,
                qelNode* targetNode);
  // Shows the editor, or starts the external editor program instead.
  void formShow();
  bool formSave();
  bool formSave02(bool forgetNodeResult);
  // Runs the loaded definition: parentResult in input order, myResult
  // receives one result per output at 1..nOut.
  bool formRun(std::vector<std::shared_ptr<NodeIOData>>& parentResult,
               std::vector<std::shared_ptr<NodeIOData>>& myResult);

  // ---- names
  bool setNodeName(const std::string& nodeName);
  std::string dataGetNodeName() const;
  void dataGetNodeInputArg(int& count, std::vector<std::string>& names, std::vector<std::string>& defaults);
  void dataGetNodeOutputArg(int& count, std::vector<std::string>& names);
  bool isSScript() const;
  PrjFlow* getParentPrjFlow() const;

  // ---- window
  void disconnect();
  void set_disp_in_front(int16_t flg);
  void disp_in_front();
  bool startEditor(const std::string& txtFile);
  // The parameter listing of an old-layout definition into the open options
  // file fn; false for the info layout or a read error.
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

  // ---- buttons (also reached by shortcut keys)
  void m_Button_OK_Click();
  void m_Button_Cancel_Click();
  void m_Button_reflect_Click();
  void m_Button_run_Click();
  void m_Button_viewer_Click();

  // ---- the pieces behind the members above, for the flow window and tests
  void initEnvSet();
  // Fills the form: defaults are not shown (one per input, ignored).
  void setGUIData(const std::vector<std::string>& inNames, const std::vector<std::string>& inDefaults,
                  const std::vector<std::string>& outNames, const std::string& name, const std::string& body);
  // The names of the grids in row order, empty cells skipped; one empty
  // default per name.
  void getInputArgList(std::vector<std::string>& names, std::vector<std::string>& defaults, int& count);
  void getOutputArgList(std::vector<std::string>& names, int& count);
  // The body with CR LF line breaks.
  std::string bodyText() const;
  bool saveDefinition(bool forgetNodeResult);
  bool validateDefinition();
  // Writes the editor text file of the form's definition as a new temporary
  // file, loads it back and gives its path ("" when it cannot be written).
  std::string writeEditorText();
  bool loadEditorText(const std::string& path);
  // One tick of the external editor's watcher (every 100 ms while it runs).
  void TimerProcessChecker_Timer();
  bool externalEditorRunning() const { return externalEditorProcess > 0; }
  const std::string& getExternalTextPath() const { return externalTextPath; }
  int16_t getScriptType() const { return scriptType; }
  const std::string& getDefinitionPath() const { return definitionPath; }
  bool isTestRunDone() const { return testRunDone; }
  // Hides the form and unloads it (the closing steps; no save).
  void unloadForm();

  // ---- the find-and-replace dialog's calls: search and replace in the body
  bool call_from_searching_frm_search_next(const std::string& sText) override;
  bool call_from_searching_frm_replace_next(const std::string& sText, const std::string& rpsText) override;
  bool call_from_searching_frm_replace_all(const std::string& sText, const std::string& rpsText) override;
  // The dialog is gone: the editor forgets it.
  void call_from_searching_frm_disconnect();

  // ---- state the flow window and callers set
  qelNode* m_targetNode = nullptr;
  PrjFlow* myParentPrj = nullptr;
  int16_t myParentPrj_index = 0;

  // ---- the controls, for callers and tests
  QPlainTextEdit* m_TextBox_bodyDefine = nullptr;
  platform::FlexGrid* m_MSFlexGrid_inputName = nullptr;
  platform::FlexGrid* m_MSFlexGrid_outputName = nullptr;
  QLineEdit* m_TextBox_inputNameInput = nullptr;
  QLineEdit* m_TextBox_outputNameInput = nullptr;
  QLabel* m_TextBox_name = nullptr;
  QLabel* lblPosition = nullptr;
  QLabel* lblHint = nullptr;
  QCheckBox* Check1 = nullptr;
  QPushButton* m_Button_OK = nullptr;
  QPushButton* m_Button_Cancel = nullptr;
  QPushButton* m_Button_reflect = nullptr;
  QPushButton* m_Button_check = nullptr;
  QPushButton* m_Button_run = nullptr;
  QPushButton* m_Button_viewer = nullptr;
  QPushButton* m_Button_help = nullptr;
  QLabel* m_Label_bodyDefine = nullptr;

  // ---- editing of the body (NodeSpecDefineFormEdit.cpp)
  // Changes of the body are recorded for undo only while this is true.
  bool trapUndo() const;
  void setTrapUndo(bool on);
  void Undo();
  void Redo();
  // Line positions in the body (1-based).
  int32_t getNextRowStartPos(int32_t CurPos) const;
  int32_t getCurrentRowStartPos(int32_t CurPos) const;
  int32_t getCurrentRowEndPos(int32_t CurPos) const;
  void commentOut();
  void unCommentOut();
  void doReturnPositionChange();
  void resetTabWidth();
  void resetTabWidthBySel();
  // The body's key, change and mouse handlers; keyCode and keyAscii are
  // cleared when the key is handled (swallowed).  shift: 1 Shift, 2 Ctrl.
  void m_TextBox_bodyDefine_KeyDown(int& keyCode, int shift);
  void m_TextBox_bodyDefine_KeyPress(int& keyAscii);
  void m_TextBox_bodyDefine_KeyUp(int& keyCode, int shift);
  void m_TextBox_bodyDefine_Change();
  void m_TextBox_bodyDefine_MouseDown(int button);
  // Plain-text copy and paste of the menu and Ctrl+V.
  void copyText();
  void pasteText();
  // The help of a word of the script language (what the help timer opens).
  void showKeywordHelp(const std::string& word);
  void TimerHelp_Timer();
  void TimerPrefix_Timer();
  int undoDepth() const;
  int16_t caretLine() const;
  const QString& typedPrefix() const;
  // The editor's one text search dialog (null before the first Ctrl+F).
  frmSearchText* searchDialog() const;
  // How the shortcut menu pops up (tests answer it); empty: at the mouse.
  using MenuPopper = std::function<void(QMenu&)>;
  static void setMenuPopper(MenuPopper popper);

  QMenu* mnuEdit = nullptr;
  QListWidget* lstFunction = nullptr;
  QListWidget* lstTitle = nullptr;
  QTimer* TimerHelp = nullptr;
  QTimer* TimerPrefix = nullptr;
  // The body's editing state and commands (NodeSpecDefineFormEditing.h).
  struct BodyEditing;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void formInitCore(int16_t nodeType, const std::string& nodeName);
  void commitGridEdits();
  void readForm(std::vector<std::string>& inputs, std::vector<std::string>& outputs, std::string& name,
                std::string& body);
  bool checkNames(platform::FlexGrid* grid, const std::string& duplicateMessage, bool& ok);
  bool writeDefinition(const std::string& path, const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs, const std::string& name, const std::string& body);
  void applyToNode(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);
  bool checkSyntax();
  bool launchExternalEditor(const std::string& txtFile);
  void layoutControls();
  void setBodyText(const std::string& body);
  std::string nodeDefinitionPath() const;
  void setUpBodyEditing();
  void bodyLoaded();
  void closeSearchDialog();
  std::unique_ptr<BodyEditing> editing;

  int16_t scriptType = 2;
  std::string definitionPath;
  float iconX = 0, iconY = 0;
  std::vector<std::string> parentOutInfoPath;
  bool testRunDone = false;
  std::string externalTextPath;
  std::filesystem::file_time_type externalTextTime{};
  long externalEditorProcess = 0;
  QTimer* TimerProcessChecker = nullptr;
  NameGridEditor* inputNames = nullptr;
  NameGridEditor* outputNames = nullptr;
  bool everShown = false;
};
