// CalcApplication: the out-of-process server of "Excel.Application" on the
// user's Calc (see CalcApplication.h).  Started by its clients only, or as
// the watchdog of a Calc it starts ("--watch-calc <pid>").
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/NamedThread.h"
#include "platform/automation/RunningObjects.h"
#include "platform/automation/Server.h"
#include "platform/spreadsheet/AddInMacros.h"
#include "platform/spreadsheet/CalcApplication.h"
#include "platform/spreadsheet/CalcOffice.h"

namespace {

// How long an ending server may take for its normal end after SIGTERM (it
// may be waiting for a long Calc call) before it leaves at once; Calc's
// watchdog then ends Calc.
constexpr auto kSignalGrace = std::chrono::seconds(3);

// SIGTERM (sent, among others, when the client dies), SIGINT and SIGHUP end
// the server as its client's release would: workbooks close and Calc ends.
// They are taken by a thread of their own; every other thread (UNO's too)
// keeps them blocked.
void endOnSignals() {
  static sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  platform::NamedThread("signal ends", [] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    automation::endServerFromAnyThread();
    std::this_thread::sleep_for(kSignalGrace);
    automation::removeOwnEntriesNow();
    ::_exit(128 + sig);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--watch-calc") == 0)
    return spreadsheet::watchOffice(std::atol(argv[2]));
  endOnSignals();
  std::setlocale(LC_ALL, "C.UTF-8");
  std::error_code ec;
  spreadsheet::setWatchdogProgram(std::filesystem::read_symlink("/proc/self/exe", ec).string());
  automation::setFileBinder(spreadsheet::bindWorkbook);
  spreadsheet::registerAddInMacros();
  int code = automation::serveMain(argc, argv, {{"Excel.Application", spreadsheet::newApplication}});
  spreadsheet::endApplications();
  return code;
}
