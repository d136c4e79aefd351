#include "platform/automation/Server.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/automation/Remote.h"

namespace automation {
namespace {
bool g_inServer = false;  // changed under g_serving
std::mutex g_serving;
std::atomic<bool> g_endRequested = false;

std::function<void()>& terminateHook() {
  static std::function<void()> hook;
  return hook;
}

// SIGTERM reaches the main thread through a pipe.
int g_terminatePipe[2] = {-1, -1};
// What SIGTERM did before; a second one does that.
struct sigaction g_previousTerminate {};

void onTerminateSignal(int) {
  const int saved = errno;
  const char byte = 1;
  ssize_t written = ::write(g_terminatePipe[1], &byte, 1);
  (void)written;
  ::sigaction(SIGTERM, &g_previousTerminate, nullptr);
  errno = saved;
}

// A SIGTERM (a parent-death signal, or a client's or the system's request to
// end) ends the server as if its client had gone: the objects are destroyed
// and the program returns from main, so that what it made goes with it.  A
// second SIGTERM is handled as before the first (by default, it ends the
// process at once).
void endOnTerminate() {
  static QPointer<QSocketNotifier> notifier;  // goes with the application
  if (notifier) return;
  if (g_terminatePipe[0] < 0 && ::pipe2(g_terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier = new QSocketNotifier(g_terminatePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buffer[16];
    while (::read(g_terminatePipe[0], buffer, sizeof buffer) > 0) {
    }
    notifier->setEnabled(false);
    if (auto& hook = terminateHook()) hook();
    endServer();
  });
  struct sigaction action {};
  action.sa_handler = onTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &g_previousTerminate);
}

}  // namespace

void setTerminateHook(std::function<void()> hook) { terminateHook() = std::move(hook); }

bool isAutomationStart(int argc, char** argv) {
  return argc >= 4 && std::strcmp(argv[1], "--automation") == 0;
}

void endServer() {
  if (!g_inServer) return;
  g_endRequested = true;
  // A member called from a window (not from a client's call) must wake the
  // server's wait for the next frame too.
  if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

void endServerFromAnyThread() {
  g_endRequested = true;
  // A queued call wakes the server's wait for the next frame; once the
  // server has left its loop, the application may be going, and nothing
  // waits any more.
  std::lock_guard lock(g_serving);
  if (!g_inServer) return;
  if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

int serveMain(int argc, char** argv, const std::vector<ClassEntry>& entries,
              std::function<int()> standAlone) {
  for (const auto& e : entries) registerClass(e.progId, e.factory);
  // A write past the file-size limit fails (EFBIG) and its writer reports
  // it, instead of the signal ending the program in the middle of a run or a
  // save; the programs started from here inherit the setting.
  ::signal(SIGXFSZ, SIG_IGN);
  if (!isAutomationStart(argc, argv)) {
    if (standAlone) return standAlone();
    std::fprintf(stderr, "%s: an automation server; it is started by its clients\n",
                 argc > 0 ? argv[0] : "server");
    return 1;
  }
  std::unique_ptr<QCoreApplication> ownApp;
  if (!QCoreApplication::instance()) ownApp = std::make_unique<QCoreApplication>(argc, argv);

  endOnTerminate();
  // A server talks to its clients over sockets; the output it inherited may
  // have lost its reader (the client's console gone), and a write there must
  // fail, not end the server before it took down what it made.
  ::signal(SIGPIPE, SIG_IGN);
  const int fd = detail::connectLocal(argv[2]);
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot reach the client at %s\n", argv[0], argv[2]);
    return 2;
  }
  auto conn = detail::Connection::make(fd, detail::Connection::Side::Server, 0);
  {
    std::lock_guard lock(g_serving);
    g_inServer = true;
  }
  g_endRequested = false;
  detail::serveUntilEnd(conn, g_endRequested);
  {
    std::lock_guard lock(g_serving);
    g_inServer = false;
  }
  // The client's objects and ours go with the link.
  conn->close();
  conn.reset();
  return 0;
}

}  // namespace automation
