#include "execution/NodeRunConnection.h"

#include <unistd.h>

#include <filesystem>

#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "execution/TextExportScript.h"
#include "execution/modSplus.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "framework/NodeRunSetup.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "system/ClientPackage.h"
#include "system/Module1Outside.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/StartUpState.h"
#include "system/SysParameters.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace execution::connection {
namespace {

using automation::Args;
using automation::Variant;

std::string& workPathForScripts() {
  static std::string path;
  return path;
}

void setEnv(const automation::ObjectPtr& server, const std::string& name, const std::string& value) {
  automation::tryCall(server, "set_process_envirs", Args{Variant(name), Variant(value)});
}

// A server program started ahead for the next restart, with its ProgID.
struct Standby {
  std::string progId;
  std::unique_ptr<automation::PendingObject> pending;
};
Standby& standby() {
  static auto* s = new Standby;  // dropped by its users, never at exit
  return *s;
}

// The object of the program started ahead when it was started for this
// ProgID, else a new one.
automation::ObjectPtr newServerObject(const std::string& progId) {
  Standby& ahead = standby();
  std::unique_ptr<automation::PendingObject> pending = std::move(ahead.pending);
  const bool fits = pending && ahead.progId == progId;
  if (automation::ObjectPtr server = fits ? pending->take() : nullptr) return server;
  pending.reset();  // a program started for another ProgID ends
  return automation::createObject(progId);
}

// Creates and sets up a new server; null when it cannot be made or the
// client/server package refused this client (refused set).
automation::ObjectPtr makeServer(bool& refused) {
  refused = false;
  const std::string progId = Module1::dllRunNodeProgId();
  const bool client = Module2::getProductKind() != 2 && !Module2::isStandAlone();
  automation::ObjectPtr server = newServerObject(progId);
  if (!client) {
    // The title names the server's process in the table of processes this
    // workbench started, so that the release can close it.
    if (automation::tryCall(server, "set_process_title", Args{Variant(Module1::nodeRunServerTitle)})) {
      const long pid = server ? automation::serverProcessId(server) : 0;
      if (pid > 0) platform::process::registerWindow(pid, Module1::nodeRunServerTitle);
    }
  } else if (!enterClientServer(server)) {
    automation::tryCall(server, "disconnect");
    refused = true;
    return nullptr;
  }

  noderun::Settings settings;
  settings.systemCmd = initGS::systemCmd;
  settings.systemIcon = initGS::systemIcon;
  settings.systemTemp = initGS::systemTemp;
  settings.systemRoot = initGS::systemUserRoot;
  settings.maxWorkMemory = Module1::maxWorkMemory;
  settings.messageWindow = Variant(serverGlobals::msgWindow);
  settings.shareFile = getDllShareFilePath();
  settings.calledByWorkbench = true;
  settings.startServerSink = Variant(int32_t{0});
  if (auto h = automation::tryCall(serverGlobals::msgWindow, "getMyTextHwnd")) settings.startServerSink = *h;
  settings.rootDir = initGS::systemUserRoot;
  settings.rootDirCmd = initGS::systemCmd;
  if (client) {
    if (shell::ClientPackage* package = shell::clientPackage()) {
      platform::attempt([&] { settings.rootDir = package->serverClientDir(); });
      platform::attempt([&] { settings.rootDirCmd = package->toServerPath(initGS::systemCmd); });
    }
  }
  noderun::ObjectTarget target(server);
  noderun::configure(target, settings);
  // The spill files of an earlier server are of no use to this one.
  noderun::emptySpillFolder(initGS::systemTemp);
  return server;
}

}  // namespace

// The client/server package: the proxy learns who this client is, then the
// server is entered.  False (after the message box) when it refuses.
bool enterClientServer(const automation::ObjectPtr& server) {
  shell::ClientPackage* package = shell::clientPackage();
  noderun::ClientSide side;
  if (package) {
    side.clientName = [package] { return package->clientName(); };
    side.serverRootDir = [package] { return package->serverRootDir(); };
    side.serverClientDir = [package] { return package->serverClientDir(); };
    side.enter = [package](const std::string& tag, int32_t memory) { return package->enterServer(tag, memory); };
  }
  side.systemRoot = initGS::systemUserRoot;
  side.localAddress = [](std::string& address) {
    std::string host;
    return Module1::getLocalIPAddress(host, address);
  };
  side.maxWorkMemory = Module1::maxWorkMemory;
  noderun::ObjectTarget target(server);
  const noderun::Entry entry = noderun::enterClient(target, side);
  if (entry == noderun::Entry::Entered) return true;
  platform::msgBox(noderun::entryFailureText(entry));
  return false;
}

void install() {
  modDLL::routines().connect = [] { connectDllRunNode(); };
  modDLL::routines().disconnect = [] { disconnectDllRunNode(); };
  auto& hooks = dataFormatHooks();
  hooks.resolveDataFilePath = resolveDataFilePath;
  hooks.writeQdtToTextByScript = writeQdtToTextByScript;
  hooks.runScriptForOneSheet = [](const std::string& file, const std::string& var, const std::string& caption,
                                  int32_t& handle) { return scriptRun::runExprEvalFile(file, var, caption, handle); };
  nodeServices().findRootPrjFlow = findRootPrjFlow;
}

bool connectDllRunNode() {
  automation::ObjectPtr& server = modDLL::dllRunNode;
  if (!server) {
    bool refused = false;
    try {
      server = makeServer(refused);
    } catch (...) {
      platform::logCaught("making the node-run server");
      server.reset();
      return false;
    }
    if (refused) return false;
    // A ProgID without a server program: the run goes on, and each of its
    // calls on the server fails and is told where it is made.
    if (!server) platform::logFailure("no node-run server could be made (" + Module1::dllRunNodeProgId() + ")");
  }
  setEnv(server, "KBX_THE_WORK_DIR", workPathForScripts());
  return true;
}

namespace {

// Releases the server object; its process ends when its link closes.  The
// process id when that process is this workbench's titled node-run server
// and still runs (so that it may be closed), else 0.
long releaseServer() {
  automation::ObjectPtr server = std::move(modDLL::dllRunNode);
  modDLL::dllRunNode.reset();
  if (!server) return 0;
  long pid = 0;
  platform::attempt([&] { pid = automation::serverProcessId(server); });
  automation::tryCall(server, "disconnect");
  server.reset();
  // Only the process just released is closed (the title table may still
  // name older, ended ones).
  bool titled = false;
  platform::attempt([&] {
    const auto running = platform::process::findWindow(Module1::nodeRunServerTitle);
    titled = pid > 0 && running && *running == pid;
  });
  return titled ? pid : 0;
}

// Closes a released server that has not ended by itself.
void endReleased(long pid) {
  if (pid > 0) platform::attempt([&] { platform::process::stop(pid); });
}

void cleanRunFiles() { noderun::cleanRunFiles(initGS::systemTemp); }

}  // namespace

void disconnectDllRunNode() {
  dropNextDllRunNode();
  endReleased(releaseServer());
  cleanRunFiles();
}

void prepareNextDllRunNode() {
  Standby& ahead = standby();
  if (ahead.pending) return;
  ahead.progId = Module1::dllRunNodeProgId();
  ahead.pending = automation::startObject(ahead.progId);
}

void dropNextDllRunNode() { standby().pending.reset(); }

bool reconnectDllRunNode() {
  // The released process ends while the new one starts; it is waited for
  // (and closed when it lingers) once the new one is connected.
  const long released = releaseServer();
  cleanRunFiles();
  const bool connected = connectDllRunNode();
  endReleased(released);
  return connected;
}

void setScriptWorkPath(const std::string& path) { workPathForScripts() = platform::localPath(path); }
const std::string& scriptWorkPath() { return workPathForScripts(); }

void setIconNodePathEnv(const std::string& path) {
  if (modDLL::dllRunNode) setEnv(modDLL::dllRunNode, "KBX_ICON_NODE_PATH", path);
}

std::string getDllShareFilePath() { return initGS::systemTemp + "/kbxDllShareFile"; }

NodeFlowWindow* findRootPrjFlow(NodeFlowWindow* flow) {
  // A chain of module sub-projects is short; the bound stops a cycle.
  for (int depth = 0; flow && depth < 1000; ++depth) {
    qelNode* module = flow->getModuleNode();
    if (!module || !module->getPrjFlow()) return flow;
    flow = module->getPrjFlow();
  }
  return flow;
}

void closeWindowByTitle(const std::string& title) {
  // Only processes this workbench started are in the title table.
  platform::process::closeWindowByTitle(title);
}

std::string resolveDataFilePath(const std::string& path, NodeFlowWindow* flow) {
  std::string answer = path;
  try {
    const std::string local = platform::localPath(path);
    std::error_code ec;
    const auto size = fs::file_size(local, ec);
    if (ec || !flow) return answer;
    const std::string name = platform::fileNameOf(local);
    const std::string prj = flow->getPrjPath();
    if (!Module2::isStandAlone()) {
      shell::ClientPackage* package = shell::clientPackage();
      if (!package) return answer;
      const std::string serverPath = package->toServerPath(local);
      auto& sizeOf = runServices().serverFileSize;
      const std::optional<long long> serverSize = sizeOf ? sizeOf(serverPath) : std::nullopt;
      if (!serverSize || *serverSize == 0) answer = prj + "/" + name;
      return answer;
    }
    if (size > 0) return answer;
    // Only an empty file of the work folder (or of a folder inside it, or
    // of the parent's work folder that holds it) stands for a project file;
    // an empty file elsewhere, the project's own among them, is itself.
    const std::string parent = platform::localPath(fs::absolute(fs::path(local)).parent_path().string());
    const std::string work = flow->getWorkPath();
    const auto inside = [](const std::string& path, const std::string& folder) {
      return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
    };
    if (parent == work) {
      answer = prj + "/" + name;
    } else if (inside(parent, work)) {
      answer = prj + "/" + parent.substr(work.size() + 1) + "/" + name;
    } else if (inside(work, parent)) {
      qelNode* module = flow->getModuleNode();
      answer = (module && module->getPrjFlow() ? module->getPrjFlow()->getPrjPath() : prj) + "/" + name;
    }
  } catch (...) {
    platform::logCaught("finding the data file " + path);
  }
  return answer;
}

std::string writeQdtToTextByScript(const std::string& qdtPath, const std::string& textPath,
                                   const std::string& separator, const std::string& precision, bool dbQt,
                                   bool includeHeader) {
  static unsigned runs = 0;
  const std::string argumentsFile =
      initGS::systemTemp + "/textExport" + std::to_string(::getpid()) + "_" + std::to_string(++runs) + ".csv";
  const TextExportScript made =
      textExportScript({qdtPath, textPath, separator, precision, dbQt, includeHeader}, argumentsFile);
  // The arguments file lives as long as the run.
  auto removeArguments = platform::onScopeExit([&] {
    std::error_code ec;
    std::filesystem::remove(argumentsFile, ec);
  });
  if (made.arguments.empty()) {
    removeArguments.release();
  } else {
    // A refusal names the user's file, not the workbench's own.
    if (const int error = platform::replaceWholeFile(argumentsFile, made.arguments, 0600))
      return platform::writeFailureText(textPath, error);
  }
  std::string answer;
  int refused = 0;
  if (scriptRun::runExprEvalOnText(made.script, "a", "BinaryToText", &answer, &refused)) return "";
  if (refused != 0) return platform::writeFailureText(textPath, refused);
  // The engine's answer names the file and the reason.
  answer = scriptRun::answerReason(answer);
  return answer.empty() ? platform::frameText<platform::Frame::NotWritten>(textPath) : answer;
}

}  // namespace execution::connection
