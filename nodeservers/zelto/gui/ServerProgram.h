#pragma once
// The main routine of an optimisation node-server program: the window
// toolkit, the message boxes and the shared windows set up, then the class
// served until the workbench ends the program.  A window of the program
// still on screen then keeps it until the window closes, or until the
// workbench ends (the program is sent SIGTERM then).  Started by hand,
// the program runs its self-test instead.
#include <functional>
#include <string>

#include "platform/automation/Server.h"

namespace zelto {

struct SelfTest {
  std::function<bool()> test;   // true when the test reached its end
  std::string failMessage;      // "testRunMenu() が False を返しました。" and the like
  bool keepWindowOnPass = false;  // the message window stays after a passed test
};

int serveNodeProgram(int argc, char** argv, const automation::ClassEntry& entry, const SelfTest& selfTest = {});

// serveNodeProgram once the window toolkit is up: started by an automation
// client (argv "--automation <socket> <ProgID>") the class is served and no
// window is shown; started by hand, startByHand runs the self-test.
int startProgram(int argc, char** argv, const automation::ClassEntry& entry, const SelfTest& selfTest);

// The hand start: a message window shown, the test run; a passed test hides
// the window and ends (unless it keeps it), a failed one shows its message.
// A window left open keeps the program until it closes.
int startByHand(const SelfTest& selfTest);

// Runs the event loop while a top-level window of the program is on screen
// and the program was not asked to end; then returns rc.
int stayWhileWindowsOpen(int rc);

}  // namespace zelto
