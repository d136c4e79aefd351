#pragma once
// The chooser of the object browser: a caption label, a text box, a list and
// OK / Cancel.  A click on an entry copies it into the box, a double click
// copies it and presses OK; OK acts on the box.  Three uses:
//   selectProject: a project of the browser, opened into the flow window the
//     caller prepared (shown modally; read projectIsOpened);
//   selectData: a data item of the browser, handed to the data icon's
//     change-object command;
//   loadObject / runST: a table of a database source for a database-table
//     node (orgQelNode), handed to the import dialog.  Closing the dialog in
//     this mode before the import dialog took a table leaves the cancel
//     result of the node run.
// The project and data modes (SelPrjNameLists.cpp) stand on the browser and
// the flow window; the form and the table mode stand below the node runs'
// windows, which show them for a database-table node.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/DllCallRecord.h"

class PrjFlow;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class qelNode;

namespace workspace {

class ObjectBrowser;

class SelPrjName : public QDialog {
 public:
  explicit SelPrjName(QWidget* parent = nullptr);
  ~SelPrjName() override;

  // Project mode: the projects of the browser, opened into `flow`.
  void selectProject(const ObjectBrowser& browser, PrjFlow& flow);
  // Data mode: the data items of the browser; OK hands the name to
  // `changeObject` (the active flow's change-object command).
  void selectData(const ObjectBrowser& browser, std::function<void(const std::string& name)> changeObject);
  // True when OK opened the chosen project, or after a data choice.
  bool projectIsOpened() const { return projectIsOpened_; }

  // Table mode.  The node the dialog serves; set before loadObject.
  qelNode* orgQelNode = nullptr;
  // Lists the tables of the source node (kind 39 Access file, 51 ODBC, 68
  // DB2); true when a list was built.
  bool loadObject(qelNode* sourceNode, const std::string& infoPath, int16_t kind, int16_t parflg);
  // Hands the chosen table to a new import dialog, shown modally or run at
  // once; true when the import dialog took it.
  bool runST(bool withShow);

  QLabel* Label1 = nullptr;
  QLineEdit* Text1 = nullptr;
  QListWidget* List1 = nullptr;
  QPushButton* Command1 = nullptr;  // OK
  QPushButton* Command2 = nullptr;  // Cancel

  void done(int result) override;

  // The record of the import dialog's library run, kept after the dialog.
  DllCallRec& callRecord() { return call_; }

 private:
  enum class Kind { project, data };
  void onOk();
  bool accessList(qelNode& source);
  bool odbcList(qelNode& source);
  void fillList(const std::vector<std::string>& names, int count);
  void unloadOnce();

  Kind kind_ = Kind::project;
  std::function<bool(const std::string& name)> openProject_;  // the flow window's open
  std::function<void(const std::string&)> changeObject_;
  bool projectIsOpened_ = false;
  // Table mode.
  bool tableMode_ = false;
  bool runDone_ = false;
  bool unloaded_ = false;
  std::string source_, infoPath_, password_, connection_, loggedConnection_, table_;
  int16_t dbKind_ = 0;
  int16_t parflg_ = 0;
  DllCallRec call_;  // the import dialog's record after its run
};

}  // namespace workspace
