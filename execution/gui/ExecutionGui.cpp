#include "execution/gui/ExecutionGui.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>

#include "dialogs/analysis/WebForm.h"
#include "dialogs/prep/NodeForm.h"
#include "execution/DataNodeSetUp.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/MethodRun.h"
#include "execution/ResultSave.h"
#include "execution/RunServices.h"
#include "execution/gui/DbNodeDialogs.h"
#include "execution/gui/ReportNodeSheets.h"
#include "execution/gui/SplusNodeWindows.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "framework/gui/PrgrssForm.h"
#include "platform/qt/InputBox.h"
#include "platform/qt/Modal.h"
#include "system/ShellHooks.h"
#include "system/MainWindowHooks.h"

namespace execution {
namespace {

bool runDllWithProgress(DllCallRec& rec, const std::string& caption) {
  PrgrssForm* progress = &runProgressWindow();
  if (!caption.empty()) progress->setWindowTitle(QString::fromStdString(caption));
  int32_t resultPointer = 0;
  return progress->runDll(rec, resultPointer);
}

}  // namespace

// Library runs of the node execution (statistics calls, script texts) go
// through one progress window: the workbench's own when there is one, so the
// main window's auto-save and run-in-progress checks see these runs too.
PrgrssForm& runProgressWindow() {
  // Without the workbench's window one of our own is made once and kept.
  static QPointer<PrgrssForm> own;
  if (PrgrssForm* progress = shell::progressWindow()) return *progress;
  if (!own) own = new PrgrssForm;
  return *own;
}

void installExecutionGui() {
  runServices().runDll = runDllWithProgress;
  runServices().runStoppable = [](const std::string& caption, const std::function<void()>& work,
                                  const std::function<void()>& stop) {
    PrgrssForm& progress = runProgressWindow();
    if (!caption.empty()) progress.setWindowTitle(QString::fromStdString(caption));
    progress.runStoppable(work, stop);
  };
  runServices().showRunProgress = [](float percent) { runProgressWindow().showStoppableProgress(percent); };
  methodRun::installMethodRoutines();
  dataNode::install();
  reporting::installReportNodeSheets();
  splusNode::installSplusNodeWindows();
  installDbNodeDialogs();
  // What the nodes print during a run goes to the message window.
  if (!nodeServices().prtMessage) nodeServices().prtMessage = [](const std::string& text) { shellHooks::prtMessage(text); };
  auto& s = methodRunServices();
  s.getNodeForm = [](int32_t kind, bool newInstance) -> nodedlg::NodeDialog* {
    // The relation-diagram dialog is made anew for every run, outside the
    // factory; closing it on release deletes it.
    if (kind == nodekind::WebDiagram) {
      auto* form = new WebForm;
      form->setAttribute(Qt::WA_DeleteOnClose);
      return form;
    }
    return modNewForm::getNodeDialog(kind, newInstance);
  };
  s.releaseNodeForm = [](int32_t kind, nodedlg::NodeDialog* form) {
    modNewForm::releaseNodeDialog(kind, dynamic_cast<NodeForm*>(form));
  };
  s.showModal = [](nodedlg::NodeDialog& form) {
    if (auto* window = dynamic_cast<NodeForm*>(&form)) window->showModal();
  };
  resultSave::services().askDotReplacement = [](const std::string& prompt, const std::string& title) {
    return platform::inputBox(prompt, title);
  };
  // The password is asked for the session; it is never shown or logged.
  platform::dbcred::setPasswordPrompt([](const std::string& source, const std::string& user)
                                -> std::optional<platform::dbcred::PasswordAnswer> {
    QInputDialog dialog;
    dialog.setWindowTitle(QStringLiteral("パスワード"));
    dialog.setLabelText(QString::fromStdString(source + " (" + user + ")"));
    dialog.setTextEchoMode(QLineEdit::Password);
    if (platform::execModal(dialog) != QDialog::Accepted) return std::nullopt;
    return platform::dbcred::PasswordAnswer{dialog.textValue().toStdString(), false};
  });
}

}  // namespace execution
