#pragma once
// The module's application object: the per-user home folder, the one
// engine System, the project manager and the command queue; the start mode
// of the module; structure learning, table learning, EM updating and network
// loading through the engine; two tests for directed cycles.
//
// The queue: AddCommand appends a command and runs the queue's head at once,
// so a command added from a running command's Run runs nested inside it
// (OnCommandStart outer, OnCommandStart inner, OnCommandEnd inner,
// OnCommandEnd outer).  While a command runs, the engine's yield hook that
// Init installs processes Qt events, so a progress window can poll the
// command's ProcRate and call its Quit; a command added from that event
// processing is refused (application error "他のコマンドを実行中です。",
// level 2) and never enters the queue.
//
// Everything runs on the module's window thread.  Engine failures reach the
// caller as EngineError (EngineCall.h), except in UpdateEM.
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"
#include "platform/automation/Variant.h"

namespace cvapi {
class CSystem;
}

namespace cvmodule {

class clsPrjManager;

// The text of a command added from event processing while another runs.
inline constexpr const char* kCommandBusyText = "他のコマンドを実行中です。";
// The text of a command added once the program was asked to end.
inline constexpr const char* kProgramEndingText = "プログラムを終了するため、コマンドを実行しません。";
// The text of a network refused for its directed cycle.
inline constexpr const char* kNetworkHasCycleText = "ネットワークに巡回があります。";

class clsSystem : public QObject {
  Q_OBJECT
 public:
  explicit clsSystem(QObject* parent = nullptr);
  // Gives the engine back the yield hook it had before Init.
  ~clsSystem() override;

  // Null before Init.
  clsPrjManager* PrjManager() const { return prjManager_.get(); }
  const std::string& HomePath() const { return homePath_; }
  // Stores the start mode when 1000 <= newMode <= 1002; any other value is
  // the application error "不正なパラメータが指定されました" (level 3) and
  // the mode stays.
  void AppMode(int32_t newMode);
  // 0 until set.
  int32_t AppMode() const { return appMode_; }

  // The home folder: CVPRO_HOME when set and not empty, else
  // "<userDir>/.corvane module"; sets CVPRO_HOME to it for this process and
  // everything it starts, makes the folder and its "temp" folder when
  // missing, and makes "temp/ds" anew and empty (links in it are removed,
  // never what they point to).  Then a new engine System, project manager
  // and empty queue replace any earlier ones (commands are taken again after
  // QuitCommands), and the engine's yield hook is installed.  A folder or environment failure is thrown as it is, before
  // the objects are made.  instDir is not used.
  void Init(const std::string& instDir, const std::string& userDir);

  // Appends cmd to the queue and calls RunCommand; a failure of the command
  // reaches the caller (see RunCommand).
  void AddCommand(const CommandPtr& cmd);
  // Takes the head of the queue out, raises OnCommandStart with it, calls
  // its Run and raises OnCommandEnd.  A failure after the command was taken
  // out raises OnCommandEnd (once per started command) and then the
  // application error of level 3 with the failure's description and source.
  // An empty queue: nothing.
  void RunCommand();
  // True while a command's Run is under way.
  bool commandRunning() const { return running_ > 0; }
  // The program is asked to end: every command under way is asked to quit,
  // innermost first (a failing Quit is logged and the others are still
  // asked), and a command added afterwards is refused (application error
  // kProgramEndingText, level 2), so no work starts after the end.
  void QuitCommands();

  // The engine System's LearnStructure with a ParamLearning object.
  NetworkPtr LearnStructure(const std::string& DataF, const automation::ObjectPtr& Param);
  // LearnCPT(DataF) on every node of bNet in the order of its Nodes; bNet.
  NetworkPtr UpdateCPT(const std::string& DataF, const NetworkPtr& bNet);
  // EM update of the network file netf with the settings file info through
  // the library dllname.  Never throws: a network file with a cycle gives
  // null and the current error "ネットワークに巡回があります。" (level 2);
  // any other failure (a failed load included) gives null and leaves that
  // failure as the current error.  The current error is
  // modCVError::savedErrInfo() (number, description, source), cleared
  // (number 0) at the start of every call.
  NetworkPtr UpdateEM(const std::string& info, const std::string& dllname, const std::string& netf);
  // The engine System's progress and stop of a structure learning under way.
  int16_t LearningProcRate() const;
  void QuitLearning();
  // The engine System's LoadNetworkFromFile; Fmt 0 is XMLBIF 0.3.
  NetworkPtr LoadNetFile(const std::string& fn, int32_t Fmt);

  // Whether a node named RootName can be reached from node along child
  // links (names compared exactly).  An empty RootName is first set to the
  // node's own name (the caller's variable receives it), so the test asks
  // whether the node lies on a directed cycle.  Each node is searched once,
  // so the test ends on any network.
  static bool isLoopNode(const NodePtr& node, std::string& RootName);
  // Whether the network holds a directed cycle: a depth-first search over
  // node names that keeps its path on the heap, so a long chain cannot
  // exhaust the stack.  An unexpected failure shows its description in a
  // message box and gives false.
  static bool isLoopNetwork2(const NetworkPtr& net);

 signals:
  void OnCommandStart(const cvmodule::CommandPtr& cmd);
  void OnCommandEnd();

 private:
  // The engine System; the object-required error before Init.
  cvapi::CSystem& engine() const;
  // The yield hook: processes pending Qt events, never re-entered.
  void processEvents();

  std::shared_ptr<cvapi::CSystem> engine_;
  std::unique_ptr<clsPrjManager> prjManager_;
  std::deque<CommandPtr> queue_;
  std::string homePath_;
  int32_t appMode_ = 0;
  int running_ = 0;            // depth of nested Run calls
  std::vector<CommandPtr> runningCmds_;  // the commands of those calls, outermost first
  bool ending_ = false;                  // QuitCommands was called
  bool inEvents_ = false;      // inside processEvents
  int runningAtEvents_ = 0;    // running_ when processEvents began
  bool hookInstalled_ = false;
  std::function<void()> previousHook_;
};

namespace modSingleton {
// The program-wide system object, made on the first call (Init not called).
clsSystem& getSystem();
}  // namespace modSingleton

}  // namespace cvmodule
