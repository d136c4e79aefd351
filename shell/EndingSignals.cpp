#include "shell/EndingSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>

#include "platform/SignalEnd.h"
#include "platform/automation/CallsInProgress.h"
#include "system/AutoSave.h"
#include "system/FlowWindowCommands.h"
#include "system/OpenPrjFlows.h"
#include "system/RunTempFiles.h"
#include "system/ShellHooks.h"

namespace shell {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2] {};
volatile sig_atomic_t g_ending = 0;

void onSignal(int sig) {
  const int saved = errno;
  g_ending = sig;
  // A second signal does what the signals did before.
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  const char byte = static_cast<char>(sig);
  ssize_t written = ::write(g_pipe[1], &byte, 1);
  (void)written;
  errno = saved;
}

// Run last of the exit handlers: the process dies by the signal it was sent.
void dieBySignal() {
  if (g_ending != 0) platform::endBySignal(g_ending);
}

void autoSaveOpenProjects() {
  // The switch of the system parameters, whatever the interval.
  if (!autoSaveArmed() || !flowWindowCommands()) return;
  for (PrjFlow* flow : Module1::getOpenPrjFlows()) {
    try {
      flowWindowCommands()->doAutoSaveProject(*flow);
    } catch (const std::exception& e) {
      shellHooks::prtMessage(std::string("自動保存に失敗しました: ") + e.what());
    }
  }
}

}  // namespace

int endingSignal() { return g_ending; }

void endInOrderOnSignals() {
  if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  std::atexit(dieBySignal);
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    notifier->setEnabled(false);
    autoSaveOpenProjects();
    // What the session left in the temp folders goes, as at a normal exit.
    initGS::clearSessionTemp();
    // A command waiting for another program's answer (a form of a node
    // server waiting for the user) ends with a failed call instead.
    automation::abandonCalls();
    // Every event loop ends, without the questions of a close by the user.
    QCoreApplication::exit(128 + g_ending);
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
