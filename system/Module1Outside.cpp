/*
 * Connects the program to outside automation objects: S-PLUS, the node-run server and the web
 * diagram. Each object comes from a factory in shell::outsideFactories(), which may be unset, so
 * creation can end with no object and the functions then answer false, null or an error code. The
 * S-PLUS object is shared through g_splus, while node-run servers and diagrams are made per call.
 * Stand-alone and client operation differ in the server's ProgID, its set-up and the fetching of
 * files.
 */
#include "system/Module1Outside.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "framework/NodeRunSetup.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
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
  // There may be no settings object yet; S-PLUS then counts as not used.
  GUIConfig* config = theGUIConfig();
  return config && config->getUseSplusFlag();
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

constexpr int32_t kMaxColumnStrings = 1000;
const char* kTooManyStrings = "Error:列種類数多すぎます";
}  // namespace

// ---- S-PLUS -----------------------------------------------------------------

bool startSplus() {
  // Not using S-PLUS is a success, and any object held from before is let go.
  if (!useSplusFlag()) {
    g_splus.reset();
    return true;
  }
  try {
    auto& create = shell::outsideFactories().createSplusApp;
    g_splus = create ? create() : nullptr;
    if (!g_splus) return false;
    // An object that is not alive still gives true; only the version, icons and library path stay
    // as they were.
    if (g_splus->isAlive()) {
      std::string version = getSplusVersion();
      // atoi stops at the first character that is not part of the number, so "4.7" gives 4 and an
      // empty version gives 0.
      splusMajorVersion = static_cast<int16_t>(std::atoi(version.c_str()));
      const std::string& icon = initGS::systemIcon;
      // Every version text other than exactly "4.7" takes the newer icon, the empty one included.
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
    // The version goes through a temporary data frame because execute's result is not used here;
    // element 1, 1 is read back and the frame is then removed.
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
  // Outside stand-alone operation the flag alone decides; no local object is needed.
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
  // Moving first empties g_splus, so other callers no longer get the object while it is being shut
  // down.
  auto app = std::move(g_splus);
  platform::attempt([&] {
    app->execute("guiSetOption( option.name=" + quoted("DisplayCommitDialogOnExit") +
                  ", value.string=" + quoted("F") + " )");
  });
  platform::attempt([&] {
    app->execute("guiRemove(" + quoted("Report") + ",name=" + quoted("Report1") + ")");
  });
  platform::attempt([&] { app->close(); });
}

void quitSplus() {
  // Must run before closeSplus, which empties g_splus.
  if (g_splus) platform::attempt([&] { g_splus->execute("kbxFinishProc()"); });
  closeSplus();
}

// ---- Node-run server --------------------------------------------------------

std::string dllRunNodeProgId() {
  // Product kind 2 is tested first, so it gets its own server whether or not it runs stand-alone.
  if (Module2::getProductKind() == 2) return "kbxDLLNode_zelto.kbxNodeRun";
  if (Module2::isStandAlone()) return "kbxDLLNode.kbxNodeRun";
  return "clientKbxNodeRun.clnKbxNodeRun";
}

namespace {
// The steps of the set-up on the automation entry's server object: a value
// goes as a text or a number, an object property by its name alone.
class OutsideServerTarget : public noderun::Target {
 public:
  explicit OutsideServerTarget(shell::NodeRunServer& server) : server_(server) {}
  void put(const std::string& name, const automation::Variant& value) override {
    platform::attempt([&] {
      const auto type = value.type();
      // Only the two integer types go as numbers; every other type is sent as its text.
      if (type == automation::VarType::Int32 || type == automation::VarType::Int16)
        server_.setProperty(name, static_cast<int32_t>(value.toLong()));
      else
        server_.setProperty(name, value.toString());
    });
  }
  // The value is ignored; the server is told only which object property to set.
  void putObject(const std::string& name, const automation::Variant&) override {
    platform::attempt([&] { server_.setObjectProperty(name); });
  }
  std::string shareFile(const std::string& sent) override { return sent; }
  // Just two member names are known. The second needs two arguments; any other name throws inside
  // the attempt.
  void call(const std::string& name, automation::Args args) override {
    platform::attempt([&] {
      if (name == "start_ds_process")
        server_.start_ds_process();
      else if (name == "set_process_envirs")
        server_.set_process_envirs(args[0].toString(), args[1].toString());
      else
        throw std::invalid_argument("the node-run server has no member " + name);
    });
  }

 private:
  shell::NodeRunServer& server_;
};
}  // namespace

// Creates the server, enters it as a client where needed, and only then configures it. Returns
// null when no server could be made; a refused client entry does not return at all.
std::shared_ptr<shell::NodeRunServer> makeDllRunNode() {
  std::shared_ptr<shell::NodeRunServer> server;
  const std::string progId = dllRunNodeProgId();
  const bool client = progId == "clientKbxNodeRun.clnKbxNodeRun";
  platform::attempt([&] {
    if (auto& create = shell::outsideFactories().createNodeRunServer) server = create(progId);
  });
  if (!server) return nullptr;
  shell::ClientPackage* package = shell::clientPackage();
  OutsideServerTarget target(*server);

  if (client) {
    // Without a client package the four callbacks stay unset, and enterClient still runs and
    // decides the outcome.
    noderun::ClientSide side;
    if (package) {
      side.clientName = [package] { return package->clientName(); };
      side.serverRootDir = [package] { return package->serverRootDir(); };
      side.serverClientDir = [package] { return package->serverClientDir(); };
      side.enter = [package](const std::string& tag, int32_t memory) { return package->enterServer(tag, memory); };
    }
    side.systemRoot = initGS::systemRoot;
    side.soapClientProperty = true;
    side.localAddress = [](std::string& address) {
      std::string host;
      return getLocalIPAddress(host, address);
    };
    side.maxWorkMemory = maxWorkMemory;
    const noderun::Entry entry = noderun::enterClient(target, side);
    if (entry != noderun::Entry::Entered) {
      // The user sees the reason first, because exit ends the whole process and no caller gets a
      // result.
      platform::msgBox(noderun::entryFailureText(entry));
      std::exit(EXIT_FAILURE);
    }
  }

  noderun::Settings settings;
  settings.systemCmd = initGS::systemCmd;
  settings.systemIcon = initGS::systemIcon;
  settings.systemTemp = initGS::systemTemp;
  settings.systemRoot = initGS::systemRoot;
  settings.maxWorkMemory = maxWorkMemory;
  platform::attempt([&] {
    if (auto& f = shell::outsideFactories().dllShareFilePath) settings.shareFile = f();
  });
  // Local paths are the starting values; a client with a package replaces them below with paths as
  // the server sees them.
  settings.rootDir = initGS::systemUserRoot;
  settings.rootDirCmd = initGS::systemCmd;
  if (client && package) {
    platform::attempt([&] {
      settings.rootDir = package->serverClientDir();
      settings.rootDirCmd = package->toServerPath(initGS::systemCmd);
    });
  }
  noderun::configure(target, settings);
  return server;
}

// The result is true even for a null server, so it says nothing about the disconnect.
bool releaseDllRunNode(const std::shared_ptr<shell::NodeRunServer>& server) {
  if (server) platform::attempt([&] { server->disconnect(); });
  return true;
}

namespace {
// Prepares the lists as the callers find them on failure and asks the number
// of distinct strings; false when the call fails or there are too many.
bool columnStringsWanted(shell::NodeRunServer* server, const std::string& sheet,
                         int32_t column, int32_t& n, std::vector<std::string>& strings) {
  // Two entries exist from the start, so index 0 can take the message and index 1 stays empty.
  strings.assign(2, std::string());
  strings[0] = kTooManyStrings;
  try {
    // A count of 1000 still passes and 1001 is refused; a null server gives false without a call.
    return server && server->ds_getColStringsNum(sheet, column, n) <= kMaxColumnStrings;
  } catch (...) {
    return false;
  }
}
}  // namespace

int32_t getColumnStrings(shell::NodeRunServer* server, const std::string& sheet, int32_t column,
                         int32_t& n, std::vector<std::string>& strings) {
  // Here 1 means the lists were not fetched; otherwise the server's own return code is passed on.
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
  // Done before the check, so a refused request leaves two zeros to match the two strings.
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

// Shows a diagram file and blocks the calling thread until the diagram stops running. True means
// that run accepted the file, false that no object could be made or run did not succeed.
bool runWebDiagram(const std::string& path) {
  if (!Module2::isStandAlone()) {
    if (shell::ClientPackage* client = shell::clientPackage()) {
      platform::attempt([&] {
        // If file_size fails it reports through ec and returns the largest value, so the file is
        // not taken for empty.
        std::error_code ec;
        bool missingOrEmpty =
            !platform::fileExists(path) || std::filesystem::file_size(path, ec) == 0;
        std::string serverPath = client->toServerPath(path);
        // A local file with content is kept; the server's copy is fetched only when it exists
        // there.
        if (missingOrEmpty && client->serverFileExists(serverPath))
          client->getFileFromServer(serverPath, path);
      });
    }
  }
  std::shared_ptr<shell::WebDiagram> diagram;
  platform::attempt([&] {
    if (auto& create = shell::outsideFactories().createWebDiagram) diagram = create();
  });
  if (!diagram) return false;
  bool result = false;
  platform::attempt([&] {
    if (diagram->run(Module2::isStandAlone(), initGS::systemUserRoot, initGS::systemRoot, path)) {
      // Set before the wait, so the result does not depend on how the diagram ends. The loop asks
      // once a second, and isRunningSafe turns an exception into false, so an object that stops
      // answering ends the wait.
      result = true;
      while (isRunningSafe(diagram.get())) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  // Placed outside the run step, so a diagram whose run returned false is disconnected too.
  platform::attempt([&] { diagram->disconnect(); });
  return result;
}

}  // namespace Module1
