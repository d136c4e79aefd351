/*
 * Holds the engine, the project manager and the command queue, and routes engine calls through
 * checked wrappers. Init must run before any of these wrappers is used, since engine() throws
 * until then. AddCommand queues a command and RunCommand runs it at once, while running_ and
 * runningCmds_ track the nesting. The yield hook lets Qt events through during engine work, and
 * the state recorded there lets AddCommand tell a command added by an event from one added by a
 * running command.
 */
#include "netmodule/commands/clsSystem.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "bnengine/com/System.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/inference/YieldHook.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/modCVError.h"
#include "platform/FailureLog.h"
#include "platform/automation/Object.h"

namespace cvmodule {
namespace {

constexpr int kMsgBadSystemParameter = 151;  // "不正なパラメータが指定されました"
// What a failure without a description of its own is called.
constexpr const char* kNoDescriptionText = "Application-defined or object-defined error";

// Makes one level only: the parent must exist, which is why home is made before its temp folder.
void makeFolderIfMissing(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) std::filesystem::create_directory(folder);
}

// Counts one level of nested Run for the life of the object.
// A command under way: counted, and listed for QuitCommands.
struct RunDepth {
  RunDepth(int& depth, std::vector<CommandPtr>& running, const CommandPtr& cmd) : depth_(depth), running_(running) {
    ++depth_;
    running_.push_back(cmd);
  }
  // Runs also when the command throws. Nested runs end in reverse order, so the last list entry is
  // the one this object added.
  ~RunDepth() {
    --depth_;
    running_.pop_back();
  }
  int& depth_;
  std::vector<CommandPtr>& running_;
};

}  // namespace

clsSystem::clsSystem(QObject* parent) : QObject(parent) {}

clsSystem::~clsSystem() {
  // The installed hook captures this, so it must not stay with the engine after the object is
  // gone.
  if (hookInstalled_) bn::setYieldHook(std::move(previousHook_));
}

void clsSystem::AppMode(int32_t newMode) {
  if (newMode < 1000 || newMode > 1002) modCVError::raiseAppError(3, loadResString(kMsgBadSystemParameter), "");
  appMode_ = newMode;
}

void clsSystem::Init(const std::string& /*instDir*/, const std::string& userDir) {
  namespace fs = std::filesystem;
  homePath_ = moduleHomeFolder(userDir);
  // The final 1 overwrites a value already set.
  if (::setenv("CVPRO_HOME", homePath_.c_str(), 1) != 0)
    throw std::system_error(errno, std::generic_category(), "CVPRO_HOME");
  setHomePath(homePath_);
  const fs::path home(homePath_);
  makeFolderIfMissing(home);
  makeFolderIfMissing(home / "temp");
  // remove_all takes a link away without following it.
  const fs::path ds = home / "temp" / "ds";
  fs::remove_all(ds);
  fs::create_directory(ds);

  // Built in a local first, so a failure here leaves an earlier engine_ in place.
  std::shared_ptr<cvapi::CSystem> engine;
  checkHr(cvapi::makeObject(&engine));
  engine_ = std::move(engine);
  prjManager_ = std::make_unique<clsPrjManager>();
  queue_.clear();
  ending_ = false;
  // A second Init must not install the hook again, or previousHook_ would become this object's own
  // hook and the engine's earlier one would be lost.
  if (!hookInstalled_) {
    previousHook_ = bn::setYieldHook([this] { processEvents(); });
    hookInstalled_ = true;
  }
}

void clsSystem::processEvents() {
  // Without a Qt application there are no events to process, and an engine call made by an event
  // handler must not start a second round inside the first.
  if (inEvents_ || !QCoreApplication::instance()) return;
  inEvents_ = true;
  // Remembers the depth for AddCommand. If a command at depth 1 yields, an event that adds another
  // finds 1 equal to 1 and is refused. If events began at depth 0, a command started there raises
  // the depth to 1, so commands its own Run adds are still accepted.
  runningAtEvents_ = running_;
  // The destructor resets the flag even if an event handler throws; otherwise every later call
  // would return at once.
  struct Leave {
    bool& inside;
    ~Leave() { inside = false; }
  } leave{inEvents_};
  QCoreApplication::processEvents();
}

void clsSystem::AddCommand(const CommandPtr& cmd) {
  // From event processing inside a running command's engine call (a window's
  // timer or button), not from the command's own Run.
  if (inEvents_ && running_ > 0 && running_ == runningAtEvents_)
    modCVError::raiseAppError(2, kCommandBusyText, "");
  if (ending_) modCVError::raiseAppError(2, kProgramEndingText, "");
  queue_.push_back(cmd);
  RunCommand();
}

void clsSystem::RunCommand() {
  if (queue_.empty()) return;
  // The command leaves the queue before it runs, so when its Run adds another, the head is the new
  // command and not this one again.
  CommandPtr cmd = std::move(queue_.front());
  queue_.pop_front();
  bool ended = false;
  try {
    if (!cmd) throw automation::Error(automation::kObjectRequired, "Object required");
    emit OnCommandStart(cmd);
    {
      RunDepth depth(running_, runningCmds_, cmd);
      cmd->Run();
    }
    // Set before the signal, so a failure thrown by a slot of OnCommandEnd does not raise the
    // signal a second time.
    ended = true;
    emit OnCommandEnd();
  } catch (...) {
    const ErrInfo failure = errInfoOf(std::current_exception());
    // A null command never raised OnCommandStart, so it gets no matching end.
    if (cmd && !ended) emit OnCommandEnd();
    modCVError::raiseAppError(3, failure.description.empty() ? kNoDescriptionText : failure.description,
                              failure.source);
  }
}

void clsSystem::QuitCommands() {
  // Set before the Quit calls, so a command added in response to one of them is already refused.
  ending_ = true;
  // Innermost first; a copy, as a quit may end a command at once.
  const std::vector<CommandPtr> running(runningCmds_.rbegin(), runningCmds_.rend());
  for (const CommandPtr& cmd : running) platform::attempt([&] { cmd->Quit(); });
}

cvapi::CSystem& clsSystem::engine() const {
  if (!engine_) throw automation::Error(automation::kObjectRequired, "Object required");
  return *engine_;
}

NetworkPtr clsSystem::LearnStructure(const std::string& DataF, const automation::ObjectPtr& Param) {
  NetworkPtr net;
  checkHr(engine().LearnStructure(DataF, Param, &net));
  return net;
}

NetworkPtr clsSystem::UpdateCPT(const std::string& DataF, const NetworkPtr& bNet) {
  std::shared_ptr<cvapi::CNodeCollection> nodes;
  checkHr(bNet->get_Nodes(&nodes));
  // Stops at the first node that fails, leaving the nodes after it untouched.
  for (const auto& item : nodes->items()) {
    auto node = std::dynamic_pointer_cast<cvapi::CNode>(item);
    if (!node) throw automation::Error(automation::kObjectRequired, "Object required");
    checkHr(node->LearnCPT(DataF));
  }
  return bNet;
}

namespace {
// The start of the engine reader's refusal of a network with a cycle.
const std::string kCycleRefusalStart = bn::cycleText("").substr(0, bn::cycleText("").find('"'));
}  // namespace

NetworkPtr clsSystem::UpdateEM(const std::string& info, const std::string& dllname, const std::string& netf) {
  // Clears the error of an earlier call, so that after a null result the saved error belongs to
  // this call.
  modCVError::saveErrInfo(nullptr);
  try {
    // Loaded for the cycle test alone; the engine's UpdateEM is given the path netf, not this
    // network.
    NetworkPtr loaded;
    try {
      loaded = LoadNetFile(netf, 0);
    } catch (const EngineError& e) {
      // The reader refuses a cycle itself; the caller is told as for one
      // found after loading, the engine's words (naming a node) going to the log.
      if (e.description().rfind(kCycleRefusalStart, 0) != 0) throw;
      modSingleton::getLogger().Log(LogError, e.source() + ": " + e.description());
      // Thrown from the inner handler, so the outer one catches it, saves it as the current error
      // and returns null.
      modCVError::raiseAppError(2, kNetworkHasCycleText, "");
    }
    if (isLoopNetwork2(loaded)) modCVError::raiseAppError(2, kNetworkHasCycleText, "");
    NetworkPtr net;
    checkHr(engine().UpdateEM(info, dllname, netf, &net));
    return net;
  } catch (...) {
    modCVError::saveErrInfo(std::current_exception());
    return nullptr;
  }
}

int16_t clsSystem::LearningProcRate() const {
  int32_t rate = 0;
  checkHr(engine().get_LearningProcRate(&rate));
  return static_cast<int16_t>(rate);
}

void clsSystem::QuitLearning() { checkHr(engine().QuitLearning()); }

NetworkPtr clsSystem::LoadNetFile(const std::string& fn, int32_t Fmt) {
  NetworkPtr net;
  checkHr(engine().LoadNetworkFromFile(fn, Fmt, &net));
  return net;
}

namespace modSingleton {

clsSystem& getSystem() {
  // Nothing here deletes the object, so it stays usable while other statics are destroyed at exit.
  static clsSystem* system = new clsSystem;
  return *system;
}

}  // namespace modSingleton
}  // namespace cvmodule
