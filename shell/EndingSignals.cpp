#include "shell/EndingSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/NodeRunEnd.h"
#include "framework/gui/PrgrssForm.h"
#include "platform/FailureLog.h"
#include "platform/MsgBox.h"
#include "platform/SignalEnd.h"
#include "platform/automation/CallsInProgress.h"
#include "shell/EndingSave.h"
#include "system/AutoSave.h"
#include "system/MainWindowHooks.h"
#include "system/OpenPrjFlows.h"
#include "system/RunTempFiles.h"
#include "system/ShellHooks.h"

namespace shell {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2] {};
// How long a stopped run may take to end before the loops end under it.
constexpr auto kRunEndWait = std::chrono::seconds(20);

// What the end stopped or closed, for the record of what was lost.
std::vector<std::string> g_stopped;

void onSignal(int sig) {
  const int saved = errno;
  nodeRunEnd::endBegins(sig);
  // A second signal does what the signals did before.
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  const char byte = static_cast<char>(sig);
  ssize_t written = ::write(g_pipe[1], &byte, 1);
  (void)written;
  errno = saved;
}

// Run last of the exit handlers: the process dies by the signal it was sent.
void dieBySignal() {
  if (const int sig = nodeRunEnd::endingSignal()) platform::endBySignal(sig);
}

std::string signalName() { return nodeRunEnd::endingSignal() == SIGHUP ? "SIGHUP" : "SIGTERM"; }

PrgrssForm* runInProgress() {
  PrgrssForm* progress = progressWindow();
  return progress && progress->isVisible() ? progress : nullptr;
}

// The windows of this program that wait for the user (a node's dialog),
// closed as cancelled when the loops end: their settings are lost.  The
// dialog a node's run went from has handed its settings on.
void noteOpenWindows(const PrgrssForm* progress) {
  if (nodeRunEnd::nodeRunAtWork()) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog || dialog == progress || !dialog->isVisible() || !dialog->isModal()) continue;
    g_stopped.push_back("開いていた画面「" + dialog->windowTitle().toStdString() +
                        "」は閉じられ、その設定は保存されていません。");
  }
}

// Every wait ends: calls to other programs fail, every event loop returns.
void endLoops() {
  automation::abandonCalls();
  QCoreApplication::exit(128 + nodeRunEnd::endingSignal());
}

std::string stoppedLine(const std::string& caption) { return "実行中の「" + caption + "」は中止されました。"; }

// Nobody is there to answer a box once the end has begun: its text goes to
// the log with the button it takes.
int boxNobodyAnswers(const platform::MsgBoxRequest& box) {
  platform::logFailure("a message box at the end by " + signalName() + ", not shown: " + box.text);
  return platform::defaultButton(box.style);
}

// True while the end waits: a run whose window is up, or a run's end that
// is taking its results.
bool runHoldsTheEnd() { return runInProgress() || nodeRunEnd::underWay(); }

void onSignalArrived() {
  platform::setMsgBoxHandler(boxNobodyAnswers);
  nodeRunEnd::releaseHeld();
  PrgrssForm* progress = runInProgress();
  noteOpenWindows(progress);
  if (!runHoldsTheEnd()) {
    endLoops();
    return;
  }
  // A run still at work ends first, as its own Stop ends it; a run whose
  // work is done finishes taking its results.  A node's run tells itself
  // whether the stop came in time to cut it.
  if (progress && !nodeRunEnd::underWay()) {
    if (!nodeRunEnd::nodeRunAtWork()) {
      const std::string line = stoppedLine(progress->windowTitle().toStdString());
      shellHooks::prtMessage(line);
      g_stopped.push_back(line);
    }
    if (progress->Command1->isEnabled()) progress->Command1->click();
  }
  // The loops end once the run has let go (or has taken too long).
  auto* wait = new QTimer(QCoreApplication::instance());
  const auto deadline = std::chrono::steady_clock::now() + kRunEndWait;
  QObject::connect(wait, &QTimer::timeout, wait, [wait, deadline] {
    const bool held = runHoldsTheEnd();
    if (held && std::chrono::steady_clock::now() < deadline) return;
    wait->stop();
    wait->deleteLater();
    // A run that has not let go in time is cut: the programs at work for it
    // end (and are waited for) before its files go, so that none of them
    // writes a file after the save.
    if (held) nodeRunEnd::endProgramsAtWork();
    endLoops();
  });
  wait->start(20);
}

}  // namespace

void finishEndBySignal() {
  if (nodeRunEnd::endingSignal() == 0) return;
  // The run the window showed has ended with the loops.
  if (PrgrssForm* progress = progressWindow()) progress->hide();
  std::vector<std::string> lost = g_stopped;
  for (const std::string& caption : nodeRunEnd::runsCut()) {
    lost.push_back(stoppedLine(caption));
    shellHooks::prtMessage(lost.back());
  }
  // With auto-save off the end saves nothing: the changes are named.
  for (std::string& line : autoSaveArmed() ? saveOpenProjectsAtEnd() : unsavedProjectsAtEnd())
    lost.push_back(std::move(line));
  recordLostAtEnd(signalName(), lost);
  // Each project is saved or its loss told: the work folders and what the
  // session left in the temp folders go, as at a normal exit.
  Module1::removeOpenWorkFolders();
  initGS::clearSessionTemp();
}

void endInOrderOnSignals() {
  if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  std::atexit(dieBySignal);
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    notifier->setEnabled(false);
    onSignalArrived();
  });
  for (int i = 0; i < 2; ++i) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &action, &g_previous[i]);
  }
}

}  // namespace shell
