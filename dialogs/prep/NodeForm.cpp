/*
 * Takes a node dialog through its life: bound to a node, shown or run unseen, run through a
 * progress window, then hidden or released. A derived dialog supplies loadObject and run; the
 * helpers here fill call_, write the parameter file and hand call_ to the progress window, whose
 * runDll gives control back with the outcome. state_.started links the run to the closing of the
 * window, since a close that finds it false writes the cancel record. runNodeDialog binds first,
 * because everything after it depends on the input and path held in state_.
 */
#include "dialogs/prep/NodeForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <QScrollBar>
#include <map>

#include "framework/gui/PrgrssForm.h"
#include "platform/MsgBox.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/Modal.h"
#include "model/qelNode.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/SystemPaths.h"
#include "commonui/NodeFormWidget.h"
#include "system/MainWindowHooks.h"
#include "commonui/ShellGui.h"

NodeForm::NodeForm(QWidget* parent) : QDialog(parent) { setWindowIcon(Module1::getAppIcon()); }

void NodeForm::unloadForm() {
  if (!state_.started) nodedlg::writeCancel(windowTitle().toStdString(), state_.infoPath);
}

int NodeForm::showModal() { return platform::execModal(*this); }

void NodeForm::closeEvent(QCloseEvent* event) {
  // Must come before the reset below, because it reads started and infoPath from state_.
  unloadForm();
  // An unloaded dialog starts its next use afresh.
  state_ = {};
  QDialog::closeEvent(event);
}

void NodeForm::showEvent(QShowEvent* event) {
  platform::fitToContent(this);
  QDialog::showEvent(event);
}

bool NodeForm::runLibrary(const std::string& caption) {
  // One progress window serves every dialog run: the workbench's own when
  // there is one (the main window's auto-save waits while it is up).
  static QPointer<PrgrssForm> progress;
  // The workbench's window is looked up on each call and wins over the fallback. The QPointer
  // turns null when its window is destroyed, so a stale one is replaced instead of being used.
  if (PrgrssForm* own = shell::progressWindow()) progress = own;
  if (!progress) progress = new PrgrssForm;
  progress->setWindowTitle(QString::fromStdString(caption));
  int32_t resultPointer = 0;
  const bool ran = progress->runDll(call_, resultPointer);
  Module2::setRunEndTold(progress->stopIsPressed);
  return ran && !progress->stopIsPressed;
}

bool NodeForm::writeParameters(const std::string& caption, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const std::exception& e) {
    platform::msgBox(e.what(), platform::vbOKOnly | platform::vbCritical, caption);
    return false;
  }
}

bool NodeForm::writeAndStart(const std::string& caption, const std::function<void()>& write,
                             const std::string& funName, const std::string& library) {
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  if (!writeParameters(caption, write)) return false;
  bool started = false;
  if (!state_.parflg) {
    call_.funName = funName;
    call_.dllPath = nodedlg::commandLibrary(library);
    // Set before the run, so that a later close writes no cancel record even if the user stopped
    // the run. The result of runLibrary is not looked at: true from this method means started, not
    // succeeded.
    state_.started = true;
    runLibrary(caption);
    started = true;
  }
  hide();
  return started;
}

void NodeForm::showHelp(const std::string& caption) { Module2::showNodeHelp(caption, true); }

bool NodeForm::takeRunResult() {
  const bool ok = initGS::checkRunResultFile(initGS::runResultFilePath(),
                                             myQelnode ? myQelnode->captionN() : std::string(), true);
  if (!ok && myQelnode) myQelnode->funForgetResult(false, false);
  return ok;
}

bool NodeForm::runAndHide(const std::string& caption) {
  runLibrary(caption);
  const bool ok = takeRunResult();
  // Unlike writeAndStart, the flag waits for a good result file, so closing after a failed run
  // still writes the cancel record.
  if (ok) state_.started = true;
  hide();
  return ok;
}

void NodeForm::bindSpin(QScrollBar* bar, QLineEdit* box, std::function<std::string(const std::string&, int)> step) {
  bar->setRange(0, 2);
  bar->setValue(1);
  connect(bar, &QScrollBar::valueChanged, this, [bar, box, step](int value) {
    // 1 is the resting position. A move to 2 passes -1 to step, a move to 0 passes +1.
    if (value == 1) return;
    // The bar's larger value is its lower arrow: it counts down.
    const int delta = value > 1 ? -1 : 1;
    box->setText(QString::fromStdString(step(box->text().toStdString(), delta)));
    QSignalBlocker block(bar);
    bar->setValue(1);
  });
}

namespace modNewForm {

::NodeForm* getNodeDialog(int kind, bool newInstance) {
  return dynamic_cast<::NodeForm*>(shell::nodeFormWindow(getNodeForm(kind, newInstance)));
}

void releaseNodeDialog(int kind, ::NodeForm* form) {
  if (!form) return;
  if (NodeForm* made = shell::nodeFormOf(form)) {
    releaseNodeForm(kind, made);
    return;
  }
  form->close();
}

DialogRun runNodeDialog(int kind, ::NodeForm& form, qelNode* node, NodeIOData* data, const std::string& infoPath,
                        bool parameterSetting) {
  form.myQelnode = node;
  if (!form.loadObject(data, "", infoPath, false)) {
    releaseNodeDialog(kind, &form);
    return DialogRun::NotBound;
  }
  std::error_code ec;
  // With the error_code overload a path that cannot be examined counts as not existing, so the
  // dialog is shown and no exception is thrown.
  if (parameterSetting || kind == nodekind::InteractiveRules || !std::filesystem::exists(infoPath, ec)) {
    form.showModal();
    return DialogRun::Shown;
  }
  if (!form.run(false)) {
    releaseNodeDialog(kind, &form);
    return DialogRun::NotRun;
  }
  return DialogRun::Ran;
}

}  // namespace modNewForm
