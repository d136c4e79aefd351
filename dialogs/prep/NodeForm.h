#pragma once
// The window side of the node-dialog protocol: a node dialog is a QDialog
// that is also a NodeDialog.  Closing the window before any run writes the
// cancel record; OK runs, Cancel hides, Help shows the method's topic.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/prep/NodeDialog.h"

class QCloseEvent;
class QShowEvent;
class QScrollBar;
class QLineEdit;

class NodeForm : public QDialog, public nodedlg::NodeDialog {
 public:
  explicit NodeForm(QWidget* parent = nullptr);

  // The window's unload: the cancel record when no run was started.
  void unloadForm();
  nodedlg::DialogState& state() { return state_; }
  // Shows the dialog modally (through platform::execModal).
  int showModal();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Grows what its text does not fit before the window shows.
  void showEvent(QShowEvent* event) override;
  // The progress window runs the call record; returns when the run ended:
  // false when its Stop ended it.
  bool runLibrary(const std::string& caption);
  void showHelp(const std::string& caption);
  // The run's result file read quietly under the node's caption: true for
  // code 0; otherwise the bound node forgets its result.
  bool takeRunResult();
  // runLibrary and takeRunResult; a good run sets the started flag; the
  // dialog is hidden either way.
  bool runAndHide(const std::string& caption);
  // Runs a parameter-file writer; a file that cannot be written is reported
  // in a message box and gives false.
  bool writeParameters(const std::string& caption, const std::function<void()>& write);
  // The end of an analysis dialog's run: the call record for the input, the
  // parameter file written (nothing more when it cannot be), then outside
  // parameter-only mode the export of the command-folder library started
  // under the caption; the dialog hidden.  True when a run was started.
  bool writeAndStart(const std::string& caption, const std::function<void()>& write, const std::string& funName,
                     const std::string& library);
  // A spin bar kept at 1 beside a text box: up adds one, down subtracts one
  // through `step`, then the bar goes back to 1.
  void bindSpin(QScrollBar* bar, QLineEdit* box, std::function<std::string(const std::string&, int)> step);

  nodedlg::DialogState state_;
};

namespace modNewForm {

// The dialog window of a kind from the node-form factory
// (shell/NodeFormFactory.h): shared, or new with newInstance; null for a kind
// without a dialog.
::NodeForm* getNodeDialog(int kind, bool newInstance);
// Hands a dialog back to the factory: the shared one is hidden, another one
// unloaded (a dialog the factory did not make is only closed).
void releaseNodeDialog(int kind, ::NodeForm* form);
// Registers the dialogs of this library in the factory (sampling 10, file
// division 24).
void registerPrepForms();
void installPrepForms();

// What became of a node's run through its dialog.
enum class DialogRun { NotBound, Shown, Ran, NotRun };
// The dialog's part of a node run: the dialog is bound to the node and its
// parent output (loadObject with the node's parameter file); a dialog that
// cannot bind is released.  The dialog is shown modally when the node is in
// parameter-setting mode or its parameter file does not exist (never
// written, or dropped by loadObject because it no longer fits the input);
// otherwise it runs unseen and is released when it does not start a run.
DialogRun runNodeDialog(int kind, ::NodeForm& form, qelNode* node, NodeIOData* data, const std::string& infoPath,
                        bool parameterSetting);

}  // namespace modNewForm
