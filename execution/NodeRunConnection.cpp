#include "execution/NodeRunConnection.h"

#include <unistd.h>

#include <filesystem>

#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "execution/modSplus.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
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

template <class F>
void ignoringErrors(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

void setEnv(const automation::ObjectPtr& server, const std::string& name, const std::string& value) {
  automation::tryCall(server, "set_process_envirs", Args{Variant(name), Variant(value)});
}

constexpr auto* removeFileQuietly = &platform::removeQuietlyEvenReadOnly;

void emptySpillFolder() {
  std::error_code ec;
  const fs::path ds = initGS::systemTemp + "/ds";
  if (!fs::is_directory(ds, ec)) return;
  for (const auto& entry : fs::directory_iterator(ds, ec))
    if (!entry.is_directory(ec)) removeFileQuietly(entry.path());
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

  automation::tryPut(server, "systemCmd1", Variant(initGS::systemCmd));
  automation::tryPut(server, "systemIcon1", Variant(initGS::systemIcon));
  automation::tryPut(server, "systemTemp1", Variant(initGS::systemTemp));
  automation::tryPut(server, "max_work_memory_size1", Variant(Module1::maxWorkMemory));
  automation::tryPut(server, "systemRoot1", Variant(initGS::systemUserRoot));
  automation::tryPut(server, "homeMessageBox1", Variant(serverGlobals::msgWindow));
  automation::tryPut(server, "dllShareFile1", Variant(getDllShareFilePath()));
  if (auto share = automation::tryGet(server, "dllShareFile1")) {
    ignoringErrors([&] {
      const std::string path = share->toString();
      if (!path.empty() && !platform::pathExists(path)) platform::writeFileBytes(path, "");
    });
  }
  automation::tryPut(server, "isCalledByKBX", Variant(true));
  automation::tryCall(server, "start_ds_process");

  Variant sink(int32_t{0});
  if (auto h = automation::tryCall(serverGlobals::msgWindow, "getMyTextHwnd")) sink = *h;
  automation::tryCall(server, "startServer", Args{sink}.add("debugMode", Variant(false)));

  std::string root = initGS::systemUserRoot, cmd = initGS::systemCmd;
  if (client) {
    if (shell::ClientPackage* package = shell::clientPackage()) {
      ignoringErrors([&] { root = package->serverClientDir(); });
      ignoringErrors([&] { cmd = package->toServerPath(initGS::systemCmd); });
    }
  }
  setEnv(server, "ROOTDIR", root);
  setEnv(server, "ROOTDIR_CMD", cmd);
  emptySpillFolder();
  return server;
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The client/server package: the proxy learns who this client is, then the
// server is entered.  False (after the message box) when it refuses.
bool enterClientServer(const automation::ObjectPtr& server) {
  shell::ClientPackage* package = shell::clientPackage();
  automation::tryPut(server, "myProcId1", Variant(static_cast<int32_t>(::getpid())));
  if (package) {
    ignoringErrors([&] { automation::tryPut(server, "myClientName1", Variant(package->clientName())); });
    ignoringErrors([&] { automation::tryPut(server, "srvRootDir1", Variant(package->serverRootDir())); });
    ignoringErrors([&] { automation::tryPut(server, "srvClientDir1", Variant(package->serverClientDir())); });
  }
  automation::tryPut(server, "systemRoot1", Variant(initGS::systemUserRoot));
  std::string host, address;
  if (!Module1::getLocalIPAddress(host, address)) {
    platform::msgBox("本マシンのIPアドレスの確定できません．");
    return false;
  }
  bool entered = false;
  ignoringErrors([&] { entered = package && package->enterServer("IP." + address, Module1::maxWorkMemory); });
  if (!entered) {
    platform::msgBox("接続が拒否されました(サーバーを立ち上がっていませんか，Client数オーバー）．");
    return false;
  }
  return true;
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
    }
    if (refused) return false;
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
  ignoringErrors([&] { pid = automation::serverProcessId(server); });
  automation::tryCall(server, "disconnect");
  server.reset();
  // Only the process just released is closed (the title table may still
  // name older, ended ones).
  bool titled = false;
  ignoringErrors([&] {
    const auto running = platform::process::findWindow(Module1::nodeRunServerTitle);
    titled = pid > 0 && running && *running == pid;
  });
  return titled ? pid : 0;
}

// Closes a released server that has not ended by itself.
void endReleased(long pid) {
  if (pid > 0) ignoringErrors([&] { platform::process::stop(pid); });
}

void cleanRunFiles() {
  ignoringErrors([] {
    emptySpillFolder();
    for (const char* name : {"/runDllResult.txt", "/qelRunExeStatusFile.txt", "/qelRuNExeStopFile.txt"})
      if (platform::pathExists(initGS::systemTemp + name)) removeFileQuietly(initGS::systemTemp + name);
  });
}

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

void setScriptWorkPath(const std::string& path) { workPathForScripts() = platform::toSlashPath(path); }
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
    const std::string local = platform::toSlashPath(path);
    std::error_code ec;
    const auto size = fs::file_size(local, ec);
    if (ec || !flow) return answer;
    const std::string name = fileNameOf(local);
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
    answer = prj + "/" + name;
    const std::string parent = platform::toSlashPath(fs::absolute(fs::path(local)).parent_path().string());
    const std::string work = flow->getWorkPath();
    if (parent.size() > work.size()) {
      answer = prj + "/" + parent.substr(work.size() + 1) + "/" + name;
    } else if (parent.size() < work.size()) {
      qelNode* module = flow->getModuleNode();
      if (module && module->getPrjFlow()) answer = module->getPrjFlow()->getPrjPath() + "/" + name;
    }
  } catch (...) {
  }
  return answer;
}

bool writeQdtToTextByScript(const std::string& qdtPath, const std::string& textPath,
                            const std::string& separator, const std::string& precision, bool dbQt,
                            bool includeHeader) {
  const std::string script =
      "a=read_binary(\"" + qdtPath + "\");\r\n" + "dump_to_file(a,\"" + textPath + "\",{ \"" + separator +
      "\",\"" + precision + "\",\"" + (dbQt ? "DQ=Yes" : "DQ=No") + "\",\"" +
      (includeHeader ? "Header=Yes" : "Header=No") + "\" });\r\n";
  return scriptRun::runExprEvalOnText(script, "a", "BinaryToText");
}

}  // namespace execution::connection
