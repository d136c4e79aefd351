#pragma once
// A double of the node-run server (kbxNodeRun) for the framework's tests,
// registered in process under the server's ProgID.  Its "routine" runs in
// steps on a timer: it appends its progress to the status file, stops with
// code 9990 when the stop file has gone, and at its end writes "<name>,0"
// and a status above 100.
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"

class NodeRunDouble : public automation::Dispatch {
 public:
  NodeRunDouble();
  ~NodeRunDouble() override;

  // Shared observations and settings of every double made.
  struct Log {
    int created = 0;
    int disconnects = 0;
    int dsStarts = 0;
    std::map<std::string, std::string> properties;  // last value of each property (as text)
    automation::ObjectPtr messageBox;
    std::vector<std::pair<std::string, std::string>> envirs;
    std::vector<std::string> startArgs;  // the 14 arguments of the last startRuning, as text
    int steps = 3;                       // routine steps before it ends
    int32_t loaderResult = 0;            // getResult
    std::string shareFileAtStart;        // whether the shared file existed at start_ds_process
    bool shareFileExisted = false;
    // Served while the client waits for the answer to isRunning (as a real
    // server's call serves the client's events).
    std::function<void()> whileAskedIfRunning;
  };
  static Log& log();
  static void registerAsServer();
  static void unregister();

 private:
  void step();
  std::string funName_, statusPath_, resultPath_, stopPath_;
  int done_ = 0;
  bool running_ = false;
  QTimer timer_;
};
