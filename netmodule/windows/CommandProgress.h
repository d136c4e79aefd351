#pragma once
// The progress windows of the commands the module core runs.  While it
// follows a system object, every command's start opens a frmProgressBar
// bound to that command (the window of an outer command hides until the
// inner one's ends) and every end closes the newest.  The editor's main
// window shows its commands so; a workbench node's run in a process without
// the editor shows its long command so, and its Stop quits it.
#include <QObject>
#include <functional>
#include <vector>

#include "netmodule/commands/clsICommand.h"

class QWidget;

namespace cvmodule {

class clsSystem;
class frmProgressBar;

class CommandProgress : public QObject {
 public:
  // The windows are children of owner (null: windows of their own); with
  // modal they take all input of the program while they show.
  explicit CommandProgress(QWidget* owner = nullptr, bool modal = false);
  // Closes the windows still open.
  ~CommandProgress() override;

  // Follows system's command signals (null: none any more).
  void follow(clsSystem* system);
  // The window of the innermost running command; null when none runs.
  frmProgressBar* current() const { return bars_.empty() ? nullptr : bars_.back(); }
  // Closes every window, innermost first.
  void closeAll();
  // Told true when the first window opens and false when the last closes.
  std::function<void(bool busy)> onBusy;

 private:
  void started(const CommandPtr& cmd);
  void ended();

  QWidget* owner_;
  bool modal_;
  clsSystem* system_ = nullptr;
  std::vector<frmProgressBar*> bars_;
};

}  // namespace cvmodule
