#pragma once
// The report window: a free-standing text window that shows a text or
// rich-text file and lets the user edit, print and save it.  A report view
// loads a result file (loadFile); a data edit loads a node's data file
// (loadFileForDataEdit), saves it into the node's current work folder and
// then makes the node's children forget their results.  Callers create it
// with new; it deletes itself when it closes.
#include <QWidget>
#include <functional>
#include <string>

#include "system/PopUpMenuOwner.h"

class NodeFlowWindow;
class QTextDocument;
class QTextEdit;
class qelNode;

class repWindow : public QWidget, public shell::PopUpMenuOwner {
 public:
  explicit repWindow(QWidget* parent = nullptr);

  void loadFile(const std::string& fileName);
  bool loadFileForDataEdit(const std::string& fileName, qelNode* node);
  bool loadFileCore(const std::string& fileName);
  bool saveFileText(const std::string& fileName);
  bool saveFileRtf(const std::string& fileName);
  void actvPrint() { mnuFilePrint_Click(); }
  bool CommonFunc_uwagakiSave();
  NodeFlowWindow* getParentPrjFlow() const;
  bool cancelAbleUnLoadFlagGet() const { return cancelAbleUnLoad_; }
  void cancelAbleUnLoadFlagSet(bool flag) { cancelAbleUnLoad_ = flag; }
  int windowTypeFlag() const { return 2; }

  void prtMessage(const std::string& text);
  void addMessage(const std::string& fileName);
  void clearMessage();

  // The members of the "ファイル" menu.
  void mnuEditCut_Click();
  void mnuEditCopy_Click();
  void mnuEditPaste_Click();
  void mnuEditDel_Click();
  void mnuEditClear_Click();
  void mnuFileOpen_Click();
  void mnuFileSave_Click();
  void mnuFileSaveAs_Click();
  void mnuEditPrint_Click();
  void mnuFilePrint_Click();
  void mnuEditFont_Click();
  void mnuFileQuit_Click() { close(); }
  bool callMenuMember(const std::string& member) override;

  QTextEdit* rtBox = nullptr;
  QTextEdit* RichTextBox1_work01 = nullptr;  // hidden: the file reloaded for comparison

  // The file being edited (data edit only).
  const std::string& file() const { return file_; }

  // The printer dialog and printing of a document; tests replace it.  An
  // empty one restores the printer.
  using Printer = std::function<void(const QTextDocument& doc)>;
  static void setPrinter(Printer printer);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void reBase();
  bool readInto(const std::string& fileName, QTextEdit& box);
  void unload();
  bool saveByName(const std::string& fileName);  // by its ending; false for another

  bool dataEdit_ = false;
  std::string file_;
  qelNode* node_ = nullptr;
  bool cancelAbleUnLoad_ = true;
  bool unloading_ = false;
};
