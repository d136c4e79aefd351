#include "platform/automation/Server.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/automation/Remote.h"

namespace automation {
namespace {
bool g_inServer = false;
std::atomic<bool> g_endRequested = false;
}  // namespace

bool isAutomationStart(int argc, char** argv) {
  return argc >= 4 && std::strcmp(argv[1], "--automation") == 0;
}

void endServer() {
  if (g_inServer) g_endRequested = true;
}

void endServerFromAnyThread() {
  g_endRequested = true;
  // A queued call wakes the server's wait for the next frame.
  if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

int serveMain(int argc, char** argv, const std::vector<ClassEntry>& entries,
              std::function<int()> standAlone) {
  for (const auto& e : entries) registerClass(e.progId, e.factory);
  if (!isAutomationStart(argc, argv)) {
    if (standAlone) return standAlone();
    std::fprintf(stderr, "%s: an automation server; it is started by its clients\n",
                 argc > 0 ? argv[0] : "server");
    return 1;
  }
  std::unique_ptr<QCoreApplication> ownApp;
  if (!QCoreApplication::instance()) ownApp = std::make_unique<QCoreApplication>(argc, argv);

  const int fd = detail::connectLocal(argv[2]);
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot reach the client at %s\n", argv[0], argv[2]);
    return 2;
  }
  auto conn = detail::Connection::make(fd, detail::Connection::Side::Server, 0);
  g_inServer = true;
  g_endRequested = false;
  detail::serveUntilEnd(conn, g_endRequested);
  g_inServer = false;
  // The client's objects and ours go with the link.
  conn->close();
  conn.reset();
  return 0;
}

}  // namespace automation
