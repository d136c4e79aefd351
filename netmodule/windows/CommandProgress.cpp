/*
 * Keeps a stack of progress forms in step with the commands of the followed system. A command
 * started inside another hides the outer form and shows its own; when it ends, the outer form
 * returns. onBusy hears true when the first form appears and false when the last one goes, so
 * nested commands do not repeat it.
 */
#include "netmodule/windows/CommandProgress.h"

#include "netmodule/commands/clsSystem.h"
#include "netmodule/windows/frmProgressBar.h"
#include "platform/qt/ScreenPlace.h"

namespace cvmodule {

CommandProgress::CommandProgress(QWidget* owner, bool modal) : owner_(owner), modal_(modal) {}

CommandProgress::~CommandProgress() {
  // Disconnecting comes first, so no new command can add a form while the stack is emptied.
  follow(nullptr);
  closeAll();
}

void CommandProgress::follow(clsSystem* system) {
  if (system_) disconnect(system_, nullptr, this, nullptr);
  system_ = system;
  if (!system_) return;
  connect(system_, &clsSystem::OnCommandStart, this, &CommandProgress::started);
  connect(system_, &clsSystem::OnCommandEnd, this, &CommandProgress::ended);
}

void CommandProgress::closeAll() {
  while (!bars_.empty()) ended();
}

void CommandProgress::started(const CommandPtr& cmd) {
  const bool first = bars_.empty();
  if (frmProgressBar* outer = current()) outer->hide();
  auto* bar = new frmProgressBar(owner_);
  bar->Init(cmd);
  if (modal_) bar->setWindowModality(Qt::ApplicationModal);
  bars_.push_back(bar);
  // Over the middle of the main window, whole on its screen.
  if (owner_) platform::centreOver(*bar, *owner_);
  bar->show();
  if (first && onBusy) onBusy(true);
}

void CommandProgress::ended() {
  // An end without a matching start is ignored.
  if (bars_.empty()) return;
  frmProgressBar* bar = bars_.back();
  bars_.pop_back();
  bar->unloadForm();
  delete bar;
  if (frmProgressBar* outer = current()) {
    outer->show();
    return;
  }
  if (onBusy) onBusy(false);
}

}  // namespace cvmodule
