/*
 * Creates, configures and releases the program's single node-run object, held in the shared
 * dllRunNode. Connecting picks the stand-alone or the client ProgID; in client mode the object
 * must first enter the server, and only then are the settings handed over. Disconnecting drops the
 * object and cleans the run files. The connect and disconnect at the end give way to routines
 * installed through routines().
 */
#include "framework/modDLL.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "framework/NodeRunSetup.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modClient.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;

namespace modDLL {
namespace {

using automation::Args;
using automation::Variant;

// An unset service gives the empty text; calling an empty std::function would throw
// std::bad_function_call.
std::string callString(const std::function<std::string()>& f) { return f ? f() : std::string(); }

// Host name and address of this machine, as handed by the node-server class
// or else as the system knows them.
bool localAddress(std::string& host, std::string& address) {
  host = serverGlobals::hostName;
  address = serverGlobals::hostAddress;
  // Each value falls back on its own, so a host name already handed over is kept while only the
  // address is looked up.
  if (host.empty()) host = platform::hostName();
  if (address.empty() && !host.empty()) {
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. Only the
    // first address found is used.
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

}  // namespace

void connectDllRunNode() {
  // An object that is already set is kept as it is: neither entry nor configuration runs again.
  if (dllRunNode) return;
  // An alias of the global, so the assignment below sets dllRunNode itself.
  auto& obj = dllRunNode;
  auto& client = modClient::services();
  obj = automation::createObject(serverGlobals::isStandAlone ? kNodeRunProgId : kClientNodeRunProgId);
  noderun::ObjectTarget server(obj);
  if (!serverGlobals::isStandAlone) {
    noderun::ClientSide side;
    side.clientName = [&] { return callString(client.clientName); };
    side.serverRootDir = [&] { return callString(client.serverRootDir); };
    side.serverClientDir = [&] { return callString(client.serverClientDir); };
    side.systemRoot = serverGlobals::systemRoot;
    side.localAddress = [](std::string& address) {
      std::string host;
      return localAddress(host, address);
    };
    // Handed over as it is, without the callString guard, so it can be empty when no client module
    // installed it.
    side.enter = client.enterServer;
    side.maxWorkMemory = serverGlobals::maxWorkMemory;
    const noderun::Entry entry = noderun::enterClient(server, side);
    if (entry != noderun::Entry::Entered) {
      // A node-server program cannot go on without its server.
      platform::msgBox(noderun::entryFailureText(entry));
      std::exit(EXIT_FAILURE);
    }
  }

  noderun::Settings settings = noderun::serverProgramSettings();
  if (!serverGlobals::isStandAlone) {
    // A client's local folders mean nothing on the server: without the
    // server's own, the server is handed none.
    settings.rootDir.clear();
    // Both fields are cleared before the two steps below, so a step that fails leaves an empty
    // text and not a client path.
    settings.rootDirCmd.clear();
    platform::attempt([&] { settings.rootDir = callString(client.serverClientDir); });
    platform::attempt([&] { settings.rootDirCmd = client.toServerRootPath(serverGlobals::systemCmd); });
  }
  noderun::configure(server, settings);
}

void disconnectDllRunNode() {
  if (dllRunNode) {
    // The disconnect call needs the object, so it comes before the reset; the reset lets a later
    // connectDllRunNode create a new one.
    automation::tryCall(dllRunNode, "disconnect");
    dllRunNode.reset();
  }
  // Runs even when no object was ever connected.
  noderun::cleanRunFiles(serverGlobals::systemTemp);
}

Routines& routines() {
  static Routines r;
  return r;
}

void connect() {
  // An installed routine replaces the default entirely; connectDllRunNode is then not called from
  // here.
  if (auto& f = routines().connect) return f();
  connectDllRunNode();
}

void disconnect() {
  if (auto& f = routines().disconnect) return f();
  disconnectDllRunNode();
}

}  // namespace modDLL
