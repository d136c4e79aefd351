#include "execution/gui/ExecutionGui.h"

#include <QInputDialog>
#include <QLineEdit>

#include "dialogs/prep/NodeForm.h"
#include "execution/DataNodeSetUp.h"
#include "execution/DbCredentials.h"
#include "execution/MethodRun.h"
#include "model/NodeServices.h"
#include "platform/qt/Modal.h"
#include "shell/ShellHooks.h"

namespace execution {

void installExecutionGui() {
  methodRun::installMethodRoutines();
  dataNode::install();
  // What the nodes print during a run goes to the message window.
  if (!nodeServices().prtMessage) nodeServices().prtMessage = [](const std::string& text) { shellHooks::prtMessage(text); };
  auto& s = methodRunServices();
  s.getNodeForm = [](int32_t kind, bool newInstance) -> nodedlg::NodeDialog* {
    return modNewForm::getNodeDialog(kind, newInstance);
  };
  s.releaseNodeForm = [](int32_t kind, nodedlg::NodeDialog* form) {
    modNewForm::releaseNodeDialog(kind, dynamic_cast<NodeForm*>(form));
  };
  s.showModal = [](nodedlg::NodeDialog& form) {
    if (auto* window = dynamic_cast<NodeForm*>(&form)) window->showModal();
  };
  // The password is asked for the session; it is never shown or logged.
  dbcred::setPasswordPrompt([](const std::string& source, const std::string& user)
                                -> std::optional<dbcred::PasswordAnswer> {
    QInputDialog dialog;
    dialog.setWindowTitle(QStringLiteral("パスワード"));
    dialog.setLabelText(QString::fromStdString(source + " (" + user + ")"));
    dialog.setTextEchoMode(QLineEdit::Password);
    if (platform::execModal(dialog) != QDialog::Accepted) return std::nullopt;
    return dbcred::PasswordAnswer{dialog.textValue().toStdString(), false};
  });
}

}  // namespace execution
