#pragma once
// One run outside the window program: a plug-in routine or an S-PLUS command
// through the node-run server, or an outside program.  Starter and run meet
// through three files in systemTemp: the run writes its progress into the
// status file (above 100 when it has finished), a library routine stops when
// the stop file disappears, and the run leaves its code in the result file.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/automation/Object.h"

struct DllCallRec;

class callExe {
 public:
  std::string stopF;  // stop file of the current run

  static std::string stopFilePath();    // systemTemp + "/qelRuNExeStopFile.txt"
  static std::string statusFilePath();  // systemTemp + "/qelRunExeStatusFile.txt"
  static std::string resultFilePath();  // systemTemp + "/runDllResult.txt"

  // Starts the routine that the record describes; returns at once.  In
  // client/server mode the record's library path becomes the server's.
  // False when the server did not take the call (none, or it failed).
  bool startDllRuning(automation::ObjectPtr& dllRunNode, DllCallRec& rec, int32_t& resultPointer);
  // Waits for the server to end the run: the server's waitForRun answers
  // when it has ended (a server without it is asked every millisecond);
  // false when the server stops answering or the time is up.
  static bool waitForRun(const automation::ObjectPtr& server, std::chrono::milliseconds timeout);
  // The run's result code and its output argument lists copied back into
  // the record; false when the run did not end with 0.
  static bool fetchRunResult(const automation::ObjectPtr& server, DllCallRec& rec);
  // Starts an S-PLUS command through the node-run server; no stop file.
  // False when the server did not take the call.
  bool startSplusRuning(automation::ObjectPtr& dllRunNode, automation::ObjectPtr& splusApp,
                        std::string& cmd);
  // Starts an outside program hidden with its five arguments (program,
  // parameter file, status file, stop file, result file); returns at once.
  void startRuning2(std::string exeFile, std::string parmFile, std::string resfile);

  // The outside program of startRuning2 has ended (or never started).
  bool programEnded();
  // What the user is told about that program once it has ended: that it
  // could not start, ended on an error or a signal, or left no result file;
  // "" when it ended with 0 and wrote its result.
  std::string programFailure();

  // True while the process closed by stopRuning still runs.
  bool isRunningNow() const;
  // Closes the process started under the program name (an outside program's
  // path, or the node-run server's title).
  void stopRuning();
  // The progress: the last item of the status file when above 0, else the
  // last such value read (0 before any).
  float status();
  // Interrupts / closes S-PLUS.  No S-PLUS window exists on this platform,
  // so both find nothing and do nothing.
  void stopSPLUS();
  void closeSPLUS();

  const std::string& programName() const { return programName_; }
  const std::string& resultPath() const { return resultPath_; }

  // The last value above 0 among the items of a status file's text, split at
  // commas and line breaks; nullopt-like 0 when there is none.
  static float lastStatusItem(const std::string& text);

 private:
  void prepareLibraryRun();
  float readStatusStandAlone();
  float readStatusClient();

  std::string statusPath_;
  std::string programName_;
  std::string resultPath_;
  long closedWindow_ = 0;
  long programPid_ = 0;  // the outside program of startRuning2; -1 when it did not start
  float lastStatus_ = 0;
};
