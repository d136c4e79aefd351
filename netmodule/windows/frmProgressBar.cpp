/*
 * Shows how far a running command has come and passes on the user's wish to stop it. Init stores
 * the command and starts the timer, each tick copies the command's rate to the bar, and unloadForm
 * stops the timer before letting the command go. Both handlers return at once while no command is
 * bound.
 */
#include "netmodule/windows/frmProgressBar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "netmodule/settings/modCVError.h"
#include "platform/qt/Twips.h"
#include "platform/FailureLog.h"

namespace cvmodule {

frmProgressBar::frmProgressBar(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmProgressBar"));
  setWindowTitle(QStringLiteral("ProgressBar"));
  setFixedSize(platform::twipsToPixels(4680), platform::twipsToPixels(375));
  // QProgressBar ignores values outside its range, so a rate below 0 or above 100 leaves the bar
  // as it was.
  pbrPBar_ = platform::named(new QProgressBar(this), "pbrPBar");
  pbrPBar_->setRange(0, 100);
  pbrPBar_->setValue(0);
  cmdStop_ = platform::named(new QPushButton(QStringLiteral("Stop"), this), "cmdStop");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 1, 2, 1);
  row->addWidget(pbrPBar_, 1);
  row->addWidget(cmdStop_);
  tmrWatch_ = platform::named(new QTimer(this), "tmrWatch");
  tmrWatch_->setInterval(500);
  connect(tmrWatch_, &QTimer::timeout, this, &frmProgressBar::tmrWatch_Timer);
  connect(cmdStop_, &QPushButton::clicked, this, &frmProgressBar::cmdStop_Click);
}

frmProgressBar::~frmProgressBar() = default;

void frmProgressBar::Init(const CommandPtr& cmd) {
  m_Cmd = cmd;
  // With a null command the title from the constructor stays and the ticks do nothing.
  if (m_Cmd) setWindowTitle(QString::fromStdString(m_Cmd->Name()));
  tmrWatch_->start();
}

void frmProgressBar::unloadForm() {
  tmrWatch_->stop();
  m_Cmd.reset();
}

// Ignoring the event makes close() from code fail as well, so the window must be hidden or
// destroyed to disappear.
void frmProgressBar::closeEvent(QCloseEvent* event) { event->ignore(); }

void frmProgressBar::tmrWatch_Timer() {
  if (!m_Cmd) return;
  // A rate the command cannot tell now is asked again at the next tick.
  try {
    pbrPBar_->setValue(m_Cmd->ProcRate());
  } catch (...) {
    // The failure is only logged, as a message here could come up again every 500 ms. Catching it
    // also keeps the exception out of Qt's event loop.
    platform::logCaught("asking the command for its rate");
  }
}

void frmProgressBar::cmdStop_Click() {
  if (!m_Cmd) return;
  try {
    m_Cmd->Quit();
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
  }
}

}  // namespace cvmodule
