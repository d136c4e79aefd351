#pragma once
// The main routine of an automation server program:
//
//   int main(int argc, char** argv) {
//     QApplication app(argc, argv);   // a GUI server makes its own first
//     return automation::serveMain(argc, argv,
//         {{"ZeltoCsv.clsStart", [] { return std::make_shared<clsStart>(); }}});
//   }
//
// Started by createObject (arguments "--automation <socket> <ProgID>") it
// connects back to its client, serves calls until the client releases its
// last object or goes away, until a member calls endServer(), or until the
// process is sent SIGTERM; then the objects are destroyed and serveMain
// returns 0 (a second SIGTERM ends the process at once).  Started in any other way it
// runs `standAlone` (when given) and returns its result, else returns 1.
// Without an application object serveMain makes a QCoreApplication.
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Automation.h"

namespace automation {

struct ClassEntry {
  std::string progId;
  Factory factory;
};

int serveMain(int argc, char** argv, const std::vector<ClassEntry>& classes,
              std::function<int()> standAlone = {});

// Ends the server after the reply of the call being served (a server class's
// `disconnection`).  Outside a server it does nothing.
void endServer();

// Ends the server as soon as the call being served (if any) returns, as if
// its client had gone; safe from any thread (a signal-waiting thread ends a
// server this way).
void endServerFromAnyThread();
// Called on the main thread when the server is sent SIGTERM, before it ends:
// ends work under way that would hold the end up.
void setTerminateHook(std::function<void()> hook);

// True when argv is a start by createObject.
bool isAutomationStart(int argc, char** argv);

}  // namespace automation
