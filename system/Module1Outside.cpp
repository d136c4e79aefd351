#include "system/Module1Outside.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/ClientPackage.h"
#include "system/GUIConfig.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"

namespace Module1 {
namespace {
std::shared_ptr<shell::SplusApp> g_splus;

bool useSplusFlag() {
  GUIConfig* config = theGUIConfig();
  return config && config->getUseSplusFlag();
}

// Runs a call with every error ignored.
template <typename F>
void ignoringErrors(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

constexpr int32_t kMaxColumnStrings = 1000;
const char* kTooManyStrings = "Error:列種類数多すぎます";
}  // namespace

// ---- S-PLUS -----------------------------------------------------------------

bool startSplus() {
  if (!useSplusFlag()) {
    g_splus.reset();
    return true;
  }
  try {
    auto& create = shell::outsideFactories().createSplusApp;
    g_splus = create ? create() : nullptr;
    if (!g_splus) return false;
    if (g_splus->isAlive()) {
      std::string version = getSplusVersion();
      splusMajorVersion = static_cast<int16_t>(std::atoi(version.c_str()));
      const std::string& icon = initGS::systemIcon;
      std::string source = version == "4.7" ? "/splus2000.ico" : "/splus6.ico";
      initGS::myCopyFile(icon + source, icon + "/SPLUS.ICO");
      initGS::myCopyFile(icon + source, icon + "/edit3.ICO");
      if (version != "4.7") initGS::systemSLibrary = initGS::systemRoot + "/dot.Data";
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::string getSplusVersion() {
  if (!g_splus) return {};
  try {
    if (!g_splus->isAlive()) return {};
    g_splus->execute("kbxVersion <- data.frame(version.number());");
    std::string v = g_splus->getDataFrameElement("kbxVersion", 1, 1);
    g_splus->execute("rm(kbxVersion);");
    return v;
  } catch (...) {
    return {};
  }
}

bool canUseSplus() {
  if (!useSplusFlag()) return false;
  if (!Module2::isStandAlone()) return true;
  if (!g_splus) return false;
  try {
    return g_splus->isAlive();
  } catch (...) {
    return false;
  }
}

std::shared_ptr<shell::SplusApp> getSplusApp() { return g_splus; }
void setSplusApp(std::shared_ptr<shell::SplusApp> app) { g_splus = std::move(app); }

void closeSplus() {
  if (!g_splus) return;
  auto app = std::move(g_splus);
  ignoringErrors([&] {
    app->execute("guiSetOption( option.name=" + quoted("DisplayCommitDialogOnExit") +
                  ", value.string=" + quoted("F") + " )");
  });
  ignoringErrors([&] {
    app->execute("guiRemove(" + quoted("Report") + ",name=" + quoted("Report1") + ")");
  });
  ignoringErrors([&] { app->close(); });
}

void quitSplus() {
  if (g_splus) ignoringErrors([&] { g_splus->execute("kbxFinishProc()"); });
  closeSplus();
}

// ---- Node-run server --------------------------------------------------------

std::string dllRunNodeProgId() {
  if (Module2::getProductKind() == 2) return "kbxDLLNode_zelto.kbxNodeRun";
  if (Module2::isStandAlone()) return "kbxDLLNode.kbxNodeRun";
  return "clientKbxNodeRun.clnKbxNodeRun";
}

std::shared_ptr<shell::NodeRunServer> makeDllRunNode() {
  std::shared_ptr<shell::NodeRunServer> server;
  const std::string progId = dllRunNodeProgId();
  const bool client = progId == "clientKbxNodeRun.clnKbxNodeRun";
  ignoringErrors([&] {
    if (auto& create = shell::outsideFactories().createNodeRunServer) server = create(progId);
  });
  if (!server) return nullptr;
  shell::ClientPackage* package = shell::clientPackage();
  auto set = [&](const std::string& name, const auto& value) {
    ignoringErrors([&] { server->setProperty(name, value); });
  };

  if (client) {
    set("myProcId1", static_cast<int32_t>(::getpid()));
    if (package) {
      set("myClientName1", package->clientName());
      set("srvRootDir1", package->serverRootDir());
      set("srvClientDir1", package->serverClientDir());
    }
    set("systemRoot1", initGS::systemRoot);
    ignoringErrors([&] { server->setObjectProperty("mSoapClient1"); });
    std::string host, address;
    if (!getLocalIPAddress(host, address)) {
      platform::msgBox("本マシンのIPアドレスの確定できません．");
      std::exit(EXIT_FAILURE);
    }
    bool entered = false;
    ignoringErrors([&] { entered = package && package->enterServer("IP." + address, maxWorkMemory); });
    if (!entered) {
      platform::msgBox("接続が拒否されました(サーバーを立ち上がっていませんか，Client数オーバー）．");
      std::exit(EXIT_FAILURE);
    }
  }

  set("systemCmd1", initGS::systemCmd);
  set("systemIcon1", initGS::systemIcon);
  set("systemTemp1", initGS::systemTemp);
  set("max_work_memory_size1", maxWorkMemory);
  set("systemRoot1", initGS::systemRoot);
  ignoringErrors([&] { server->setObjectProperty("homeMessageBox1"); });
  std::string shareFile;
  ignoringErrors([&] {
    if (auto& f = shell::outsideFactories().dllShareFilePath) shareFile = f();
  });
  set("dllShareFile1", shareFile);
  if (!shareFile.empty() && !platform::fileExists(shareFile))
    platform::writeFileBytes(shareFile, "");

  ignoringErrors([&] { server->start_ds_process(); });
  std::string root = initGS::systemUserRoot, cmd = initGS::systemCmd;
  if (client && package) {
    ignoringErrors([&] {
      root = package->serverClientDir();
      cmd = package->toServerPath(initGS::systemCmd);
    });
  }
  ignoringErrors([&] { server->set_process_envirs("ROOTDIR", root); });
  ignoringErrors([&] { server->set_process_envirs("ROOTDIR_CMD", cmd); });
  return server;
}

bool releaseDllRunNode(const std::shared_ptr<shell::NodeRunServer>& server) {
  if (server) ignoringErrors([&] { server->disconnect(); });
  return true;
}

namespace {
// Prepares the lists as the callers find them on failure and asks the number
// of distinct strings; false when the call fails or there are too many.
bool columnStringsWanted(shell::NodeRunServer* server, const std::string& sheet,
                         int32_t column, int32_t& n, std::vector<std::string>& strings) {
  strings.assign(2, std::string());
  strings[0] = kTooManyStrings;
  try {
    return server && server->ds_getColStringsNum(sheet, column, n) <= kMaxColumnStrings;
  } catch (...) {
    return false;
  }
}
}  // namespace

int32_t getColumnStrings(shell::NodeRunServer* server, const std::string& sheet, int32_t column,
                         int32_t& n, std::vector<std::string>& strings) {
  if (!columnStringsWanted(server, sheet, column, n, strings)) return 1;
  try {
    return server->ds_getColStrings(sheet, column, n, strings);
  } catch (...) {
    return 1;
  }
}

int32_t getColumnStringCounts(shell::NodeRunServer* server, const std::string& sheet,
                              int32_t column, int32_t& n, std::vector<std::string>& strings,
                              std::vector<int32_t>& counts) {
  counts.assign(2, 0);
  if (!columnStringsWanted(server, sheet, column, n, strings)) return 1;
  try {
    return server->ds_getColStringsAndCount(sheet, column, n, strings, counts);
  } catch (...) {
    return 1;
  }
}

// ---- Outside objects ----------------------------------------------------------

bool isRunningSafe(shell::RunningObject* object) {
  if (!object) return false;
  try {
    return object->isRunning();
  } catch (...) {
    return false;
  }
}

bool runWebDiagram(const std::string& path) {
  if (!Module2::isStandAlone()) {
    if (shell::ClientPackage* client = shell::clientPackage()) {
      ignoringErrors([&] {
        std::error_code ec;
        bool missingOrEmpty =
            !platform::fileExists(path) || std::filesystem::file_size(path, ec) == 0;
        std::string serverPath = client->toServerPath(path);
        if (missingOrEmpty && client->serverFileExists(serverPath))
          client->getFileFromServer(serverPath, path);
      });
    }
  }
  std::shared_ptr<shell::WebDiagram> diagram;
  ignoringErrors([&] {
    if (auto& create = shell::outsideFactories().createWebDiagram) diagram = create();
  });
  if (!diagram) return false;
  bool result = false;
  ignoringErrors([&] {
    if (diagram->run(Module2::isStandAlone(), initGS::systemUserRoot, initGS::systemRoot, path)) {
      result = true;
      while (isRunningSafe(diagram.get())) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  ignoringErrors([&] { diagram->disconnect(); });
  return result;
}

}  // namespace Module1
