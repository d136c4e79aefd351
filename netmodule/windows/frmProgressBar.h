#pragma once
// The small window bound to the command the module core runs: its name as
// the caption, its progress rate on a bar polled every 500 ms, and a Stop
// button that asks it to quit.  It lives exactly as long as the command.
// The command blocks the window thread, so the window is served only while
// the engine's yield hook processes events.
#include <QWidget>

#include "netmodule/commands/clsICommand.h"

class QProgressBar;
class QPushButton;
class QTimer;

namespace cvmodule {

class frmProgressBar : public QWidget {
  Q_OBJECT
 public:
  // Loading: the poll interval is set to 500 ms.
  explicit frmProgressBar(QWidget* parent = nullptr);
  ~frmProgressBar() override;

  // Binds the command, captions the window with its Name and starts polling.
  void Init(const CommandPtr& cmd);
  // Stops polling and releases the command.
  void unloadForm();

  const CommandPtr& command() const { return m_Cmd; }

 protected:
  // The close box does not end the command.
  void closeEvent(QCloseEvent* event) override;

 private:
  void tmrWatch_Timer();
  void cmdStop_Click();

  CommandPtr m_Cmd;
  QProgressBar* pbrPBar_;
  QTimer* tmrWatch_;
  QPushButton* cmdStop_;
};

}  // namespace cvmodule
