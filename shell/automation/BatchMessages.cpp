#include "shell/automation/BatchMessages.h"

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/automation/Automation.h"
#include "platform/qt/WorkWindow.h"
#include "system/ShellHooks.h"

namespace kbxautomation {
namespace {
automation::ObjectPtr g_client;
std::function<void(const std::string&)> g_saved;
bool g_replaced = false;
}  // namespace

void setClientMessageWindow(automation::ObjectPtr window) {
  auto& hook = shellHooks::hooks().prtMessage;
  if (window) {
    if (!g_replaced) g_saved = hook;
    g_replaced = true;
    g_client = std::move(window);
    hook = [](const std::string& text) { printMessage(text); };
  } else {
    g_client = nullptr;
    if (g_replaced) hook = g_saved;
    g_replaced = false;
    g_saved = nullptr;
  }
}

automation::ObjectPtr clientMessageWindow() { return g_client; }

bool printMessage(const std::string& text) {
  if (g_client) return automation::tryCall(g_client, "prtMessage", {text}).has_value();
  auto& hook = shellHooks::hooks().prtMessage;
  if (!hook) return false;
  hook(text);
  return true;
}

HeadlessRun::HeadlessRun() {
  // Through the message hook, so that a step's tap hears these too.
  savedBox_ = platform::setMsgBoxHandler([](const platform::MsgBoxRequest& r) {
    shellHooks::prtMessage(r.text);
    return platform::defaultButton(r.style);
  });
  // The responder before this one answers work windows (a progress window
  // runs the node's library); the slot is kept apart so that the saved
  // responder comes back untouched.
  auto previous = std::make_shared<platform::ModalResponder>();
  *previous = platform::setModalResponder([previous](QDialog& dialog) {
    if (platform::isWorkWindow(dialog)) return *previous ? (*previous)(dialog) : dialog.exec();
    shellHooks::prtMessage("バッチ実行では画面「" + dialog.windowTitle().toStdString() + "」を表示できません。");
    return static_cast<int>(QDialog::Rejected);
  });
  savedModal_ = *previous;
}

HeadlessRun::~HeadlessRun() {
  platform::setMsgBoxHandler(std::move(savedBox_));
  platform::setModalResponder(std::move(savedModal_));
}

}  // namespace kbxautomation
