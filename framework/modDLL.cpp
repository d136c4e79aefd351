#include "framework/modDLL.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modClient.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;

namespace modDLL {
namespace {

using automation::Args;
using automation::Variant;

template <class F>
void skipFailure(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

std::string callString(const std::function<std::string()>& f) { return f ? f() : std::string(); }

// Host name and address of this machine, as handed by the node-server class
// or else as the system knows them.
bool localAddress(std::string& host, std::string& address) {
  host = serverGlobals::hostName;
  address = serverGlobals::hostAddress;
  if (host.empty()) host = platform::hostName();
  if (address.empty() && !host.empty()) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
      char text[INET_ADDRSTRLEN] = {};
      auto* in = reinterpret_cast<sockaddr_in*>(found->ai_addr);
      if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) address = text;
      ::freeaddrinfo(found);
    }
  }
  return !host.empty() && !address.empty();
}

constexpr auto* removeFileQuietly = &platform::removeQuietlyEvenReadOnly;

}  // namespace

void connectDllRunNode() {
  if (dllRunNode) return;
  auto& obj = dllRunNode;
  auto& client = modClient::services();
  if (serverGlobals::isStandAlone) {
    obj = automation::createObject(kNodeRunProgId);
  } else {
    obj = automation::createObject(kClientNodeRunProgId);
    automation::tryPut(obj, "myProcId1", Variant(static_cast<int32_t>(::getpid())));
    skipFailure([&] { automation::tryPut(obj, "myClientName1", callString(client.clientName)); });
    skipFailure([&] { automation::tryPut(obj, "srvRootDir1", callString(client.serverRootDir)); });
    skipFailure(
        [&] { automation::tryPut(obj, "srvClientDir1", callString(client.serverClientDir)); });
    automation::tryPut(obj, "systemRoot1", serverGlobals::systemRoot);
    std::string host, address;
    if (!localAddress(host, address)) {
      platform::msgBox("本マシンのIPアドレスの確定できません．");
      std::exit(EXIT_FAILURE);
    }
    bool entered = false;
    skipFailure([&] {
      entered = client.enterServer &&
                client.enterServer(address + "IP.", serverGlobals::maxWorkMemory);
    });
    if (!entered) {
      platform::msgBox("接続が拒否されました(サーバーを立ち上がっていませんか，Client数オーバー）．");
      std::exit(EXIT_FAILURE);
    }
  }

  automation::tryPut(obj, "systemCmd1", serverGlobals::systemCmd);
  automation::tryPut(obj, "systemIcon1", serverGlobals::systemIcon);
  automation::tryPut(obj, "systemTemp1", serverGlobals::systemTemp);
  automation::tryPut(obj, "max_work_memory_size1", Variant(serverGlobals::maxWorkMemory));
  automation::tryPut(obj, "systemRoot1", serverGlobals::systemRoot);
  automation::tryPut(obj, "homeMessageBox1", Variant(serverGlobals::msgWindow));
  automation::tryPut(obj, "dllShareFile1", serverGlobals::systemTemp + "/kbxDllShareFile");

  // The data store needs its shared file before it starts.
  if (auto share = automation::tryGet(obj, "dllShareFile1")) {
    skipFailure([&] {
      const std::string path = share->toString();
      if (!path.empty() && !platform::pathExists(path)) platform::writeFileBytes(path, "");
    });
  }
  automation::tryCall(obj, "start_ds_process");

  std::string root = serverGlobals::systemUserRoot, cmd = serverGlobals::systemCmd;
  if (!serverGlobals::isStandAlone) {
    root.clear();
    cmd.clear();
    skipFailure([&] { root = callString(client.serverClientDir); });
    skipFailure([&] { cmd = client.toServerRootPath(serverGlobals::systemCmd); });
  }
  automation::tryCall(obj, "set_process_envirs", Args{Variant("ROOTDIR"), Variant(root)});
  automation::tryCall(obj, "set_process_envirs", Args{Variant("ROOTDIR_CMD"), Variant(cmd)});
}

void disconnectDllRunNode() {
  if (dllRunNode) {
    automation::tryCall(dllRunNode, "disconnect");
    dllRunNode.reset();
  }
  const std::string temp = serverGlobals::systemTemp;
  std::error_code ec;
  if (fs::is_directory(temp + "/ds", ec)) {
    for (const auto& entry : fs::directory_iterator(temp + "/ds", ec))
      if (!entry.is_directory(ec)) removeFileQuietly(entry.path());
  }
  for (const char* name : {"/runDllResult.txt", "/qelRunExeStatusFile.txt", "/qelRuNExeStopFile.txt"})
    if (fs::exists(temp + name, ec)) removeFileQuietly(temp + name);
}

Routines& routines() {
  static Routines r;
  return r;
}

void connect() {
  if (auto& f = routines().connect) return f();
  connectDllRunNode();
}

void disconnect() {
  if (auto& f = routines().disconnect) return f();
  disconnectDllRunNode();
}

}  // namespace modDLL
