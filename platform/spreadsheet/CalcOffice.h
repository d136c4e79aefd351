#pragma once
// The user's Calc: one LibreOffice Calc process per user, started on first
// need and shared by every spreadsheet-application process of that user.
//
// It runs with a private profile (KBX_CALC_PROFILE, else the folder
// "kobix-studio/calc-profile" of the user's cache folder) and accepts UNO
// connections on a pipe of this user (KBX_CALC_PIPE, else "kbx-calc-<uid>");
// a test program sets both, so that parallel test programs never share a
// Calc.  Its temporary files go to the folder "<profile>-tmp", emptied when
// it starts and when it is ended.  Calc runs headless, or with windows when
// DISPLAY is set.  It is
// ended by its process id when no application process uses it and no
// workbook is visible: by the last process that releases it, or, when its
// users die without releasing it, by a watchdog process started with it.
#include <string>

namespace spreadsheet {

struct OfficeSettings {
  std::string profile;   // the profile folder
  std::string pipe;      // the pipe name
  bool windows = false;  // a display is there
};

OfficeSettings officeSettings();

// How long a start of Calc may take until it answers.
constexpr int kConnectLimitSeconds = 30;

// Connects this process to the user's Calc, starting it when needed.  Throws
// automation::Error (kCannotCreate) when it cannot start or does not answer.
void connectOffice();

// The process id of the user's Calc (0 when none is known to run).
long officeProcessId();

// Notes in the Calc profile of that folder that it has seen the installed
// Calc's version, as a profile once used with windows has: no start of Calc
// with it runs the once-a-version graphics self-tests.  The benchmarks give
// their anchor's profile this, as ours has it.
void noteInstalledVersionSeen(const std::string& profileFolder);

// This process no longer uses Calc: Calc ends when no other process uses it
// and no workbook is visible.
void releaseOffice();

// Calc has ended under this process (crashed or killed): the link to it is
// dropped and the next connectOffice starts Calc anew.  True once per end.
bool officeEnded();

// What a call says when it failed because Calc ended.
extern const char* const kOfficeEndedMessage;

// The program started as the watchdog of a new Calc, with the arguments
// "--watch-calc <pid>" (by default the registered "Excel.Application" server).
void setWatchdogProgram(const std::string& program);

// The watchdog: ends the Calc of that process id once no process that uses it
// is alive and (with a display) no workbook is visible; returns when that
// Calc has ended.
int watchOffice(long pid);

}  // namespace spreadsheet
