#include "dialogs/prep/NodeForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <QScrollBar>
#include <map>

#include "nodeservers/framework/gui/PrgrssForm.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "shell/Module2.h"
#include "shell/gui/ShellGui.h"

NodeForm::NodeForm(QWidget* parent) : QDialog(parent) { setWindowIcon(Module1::getAppIcon()); }

void NodeForm::unloadForm() {
  if (!state_.started) nodedlg::writeCancel(windowTitle().toStdString(), state_.infoPath);
}

int NodeForm::showModal() { return platform::execModal(*this); }

void NodeForm::closeEvent(QCloseEvent* event) {
  unloadForm();
  // An unloaded dialog starts its next use afresh.
  state_ = {};
  QDialog::closeEvent(event);
}

void NodeForm::runLibrary(const std::string& caption) {
  // One progress window serves every dialog run.
  static QPointer<PrgrssForm> progress;
  if (!progress) progress = new PrgrssForm;
  progress->setWindowTitle(QString::fromStdString(caption));
  int32_t resultPointer = 0;
  progress->runDll(resultPointer);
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

void NodeForm::showHelp(const std::string& caption) { Module2::showNodeHelp(caption, true); }

void NodeForm::bindSpin(QScrollBar* bar, QLineEdit* box, std::function<std::string(const std::string&, int)> step) {
  bar->setRange(0, 2);
  bar->setValue(1);
  connect(bar, &QScrollBar::valueChanged, this, [bar, box, step](int value) {
    if (value == 1) return;
    // The bar's larger value is its lower arrow: it counts down.
    const int delta = value > 1 ? -1 : 1;
    box->setText(QString::fromStdString(step(box->text().toStdString(), delta)));
    QSignalBlocker block(bar);
    bar->setValue(1);
  });
}

namespace modNewForm {

namespace {

std::map<int, Creator>& creators() {
  static std::map<int, Creator> c;
  return c;
}

std::map<int, NodeForm*>& shared() {
  static std::map<int, NodeForm*> s;
  return s;
}

// The kinds that share one dialog use the first kind's instance.
int sharedKind(int kind) { return (kind == 35 || kind == 71) ? 34 : kind; }

QWidget* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

}  // namespace

void registerNodeForm(int kind, Creator creator) { creators()[kind] = std::move(creator); }

NodeForm* getNodeForm(int kind, bool newInstance) {
  auto it = creators().find(kind);
  if (it == creators().end()) return nullptr;
  NodeForm* form = nullptr;
  if (newInstance) {
    form = it->second();
  } else {
    NodeForm*& slot = shared()[sharedKind(kind)];
    if (!slot) slot = it->second();
    form = slot;
  }
  try {
    form->initEnvSet();
  } catch (...) {
  }
  form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (QWidget* main = mainWindow()) {
    const QRect g = main->geometry();
    form->move(g.left() + g.width() / 10, g.top() + g.height() / 10);
  }
  return form;
}

void releaseNodeForm(int kind, NodeForm* form) {
  if (!form) return;
  auto it = shared().find(sharedKind(kind));
  if (it != shared().end() && it->second == form) {
    form->hide();
    return;
  }
  delete form;
}

DialogRun runNodeDialog(int kind, NodeForm& form, qelNode* node, NodeIOData* data, const std::string& infoPath,
                        bool parameterSetting) {
  form.myQelnode = node;
  if (!form.loadObject(data, "", infoPath, false)) {
    releaseNodeForm(kind, &form);
    return DialogRun::NotBound;
  }
  std::error_code ec;
  if (parameterSetting || kind == 15 || !std::filesystem::exists(infoPath, ec)) {
    form.showModal();
    return DialogRun::Shown;
  }
  if (!form.run(false)) {
    releaseNodeForm(kind, &form);
    return DialogRun::NotRun;
  }
  return DialogRun::Ran;
}

void unloadAllNodeForms() {
  for (auto& [kind, form] : shared()) {
    if (!form) continue;
    form->unloadForm();
    delete form;
  }
  shared().clear();
}

void forgetAllNodeForms() {
  for (auto& [kind, form] : shared()) delete form;
  shared().clear();
}

}  // namespace modNewForm
