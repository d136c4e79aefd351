#pragma once
// testForm, the hidden run window of a kbxNodeRun object: it holds one armed
// run (a library call or an S-PLUS command) and performs it in a one-shot
// timer tick, so that the starting member returns at once.  A library call is
// performed by the loader on a worker thread; the server keeps answering
// (isRunning is true meanwhile) and the run's messages and end are taken back
// on the main thread, in order (RunMessages.h).
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/NamedThread.h"
#include "platform/automation/Object.h"

namespace zeltonoderun {

struct LibraryCall {
  std::string funName, dllPath, strArg1, strArg2;
  int16_t intLen = 0, dblLen = 0, lngLen = 0;
  std::vector<int16_t> intArgs;  // elements 0 to the count
  std::vector<double> dblArgs;
  std::vector<int32_t> lngArgs;
  std::string statusFile, answerFile, stopFile;
  // The run's failure text is kept for the client, not printed.
  bool keepFailure = false;
};

class RunWindow {
 public:
  RunWindow();
  ~RunWindow();
  RunWindow(const RunWindow&) = delete;
  RunWindow& operator=(const RunWindow&) = delete;

  void armLibraryCall(LibraryCall call, int32_t resultPointer);
  void armSplus(automation::ObjectPtr app, std::string command, std::string statusFile);

  bool isRuning() const { return isRuning_; }
  int32_t resultPointer() const { return resultPointer_; }
  int32_t lHandleSplus() const { return lHandleSplus_; }
  const automation::ObjectPtr& splusApp() const { return splusApp_; }
  const LibraryCall& call() const { return call_; }
  const std::string& statusFile() const { return statusFile_; }
  // The last library call's failure text (printed unless the call kept it)
  // and the errno of the first write of it the disk refused (0 none).
  const std::string& failure() const { return failure_; }
  int32_t refusal() const { return refusal_; }
  // Waits for a run that is being performed to end, serving its messages.
  void waitForRun();

 private:
  void tick();
  void performLibraryCall();
  void runEnded(int32_t result);

  QObject context_;  // the main thread's receiver of the timer's tick
  QTimer Timer1;
  bool isRuning_ = false;
  bool splusFlag_ = false;
  bool performing_ = false;
  int32_t resultPointer_ = 0;
  int32_t lHandleSplus_ = 0;  // jobs are run synchronously: stays 0
  automation::ObjectPtr splusApp_;
  std::string splusCommand_;
  std::string statusFile_;  // of the last run armed
  LibraryCall call_;
  std::string failure_;
  int32_t refusal_ = 0;
  platform::NamedThread worker_;
};

// The process is ending: the library call under way ends as a stopped one,
// and so would any later one.
void abandonRuns();

// "101.0": the finished status the server writes for S-PLUS commands.
void writeFinishedStatus(const std::string& path);

}  // namespace zeltonoderun
