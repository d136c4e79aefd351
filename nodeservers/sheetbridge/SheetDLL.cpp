/*
 * Connects to the node-run server through the framework's shared reference, configures it, and
 * releases it again. The process id of a server created here is remembered, so that disconnecting
 * closes that process's window and not another one with the same title. getDataSheetInfos connects
 * on demand, so it needs no earlier connect call. install puts the two connection routines into
 * the framework's table.
 */
#include "nodeservers/sheetbridge/SheetDLL.h"
#include "nodeservers/sheetbridge/StepHelpers.h"

#include "framework/NodeRunSetup.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"

using automation::Args;
using automation::Variant;

namespace sheetbridge::modDLL {

namespace {
// The process of the server this program created; 0 for one handed over.
long createdServer = 0;

}  // namespace

// Does nothing when a reference is already held, so repeated calls are cheap and a server handed
// over from outside is not reconfigured.
void connectDllRunNode() {
  auto& obj = ::modDLL::dllRunNode;
  if (obj) return;
  obj = automation::createObject(::modDLL::kNodeRunProgId);
  if (automation::tryCall(obj, "set_process_title", Args{Variant(kTitle)})) {
    const long pid = obj ? automation::serverProcessId(obj) : 0;
    // Without a usable process id createdServer stays 0, and disconnecting then leaves the
    // server's window alone.
    if (pid > 0) {
      platform::process::registerWindow(pid, kTitle);
      createdServer = pid;
    }
  }
  noderun::Settings settings = noderun::serverProgramSettings();
  settings.rootDir = platform::toSlashPath(serverGlobals::systemUserRoot);
  settings.rootDirCmd = platform::toSlashPath(serverGlobals::systemCmd);
  noderun::ObjectTarget target(obj);
  noderun::configure(target, settings);
}

void disconnectDllRunNode() {
  auto& obj = ::modDLL::dllRunNode;
  if (!obj) return;
  // The server has to hear this before the reference goes, because nothing is left to call through
  // after the reset.
  automation::tryCall(obj, "disconnect");
  obj.reset();
  // Only the server created here is closed by its title.
  const long created = std::exchange(createdServer, 0);
  platform::attempt([&] {
    const auto titled = platform::process::findWindow(kTitle);
    if (created > 0 && titled && *titled == created) platform::process::closeWindowByTitle(kTitle);
  });
}

bool getDataSheetInfos(const std::string& path, int32_t handle, std::vector<int16_t>& types, int32_t& rows,
                       int32_t& cols, std::vector<std::string>& titles) {
  connectDllRunNode();
  Args a;
  if (handle != 0) {
    a = Args{Variant(""), Variant(handle)};
  } else if (path.empty()) {
    return false;
  } else {
    a = Args{Variant(path), Variant(int32_t{0})};
  }
  a.positional.resize(6);
  auto result = automation::tryCall(::modDLL::dllRunNode, "ds_getDataSheetInfos", a);
  // A failed call leaves the caller's rows, cols, types and titles as they were. Past this point
  // they are overwritten, even when the server's answer is 0 and the result is false.
  if (!result) return false;
  rows = a[3].toLong();
  cols = a[4].toLong();
  types.clear();
  titles.clear();
  if (a[2].isArray())
    for (const auto& v : a[2].array().items) types.push_back(v.toInt());
  if (a[5].isArray())
    for (const auto& v : a[5].array().items) titles.push_back(v.toString());
  return result->toLong() != 0;
}

void install() {
  ::modDLL::routines().connect = connectDllRunNode;
  ::modDLL::routines().disconnect = disconnectDllRunNode;
}

}  // namespace sheetbridge::modDLL
