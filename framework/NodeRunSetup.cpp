/*
 * Prepares a node-run server by putting properties and calling methods on a target, and clears the
 * files that runs leave in the temp folder. Entering as a client and configuring are separate
 * steps: the first reports how it ended, the second reports nothing to its caller. Most steps
 * stand alone, so one that fails does not stop the next, but the shared file has to exist before
 * the data store starts.
 */
#include "framework/NodeRunSetup.h"

#include <unistd.h>

#include <filesystem>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/OwnedFolder.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;

namespace noderun {

using automation::Args;
using automation::Variant;

void ObjectTarget::put(const std::string& name, const Variant& value) { automation::tryPut(server_, name, value); }

void ObjectTarget::putObject(const std::string& name, const Variant& object) {
  automation::tryPut(server_, name, object);
}

// The argument is ignored: the path is read back from the server, which may hold another than the
// one put. It is empty when the property cannot be read or converted.
std::string ObjectTarget::shareFile(const std::string&) {
  std::string path;
  if (auto share = automation::tryGet(server_, "dllShareFile1"))
    platform::attempt([&] { path = share->toString(); });
  return path;
}

void ObjectTarget::call(const std::string& name, Args args) { automation::tryCall(server_, name, args); }

// The identity properties are put before the entry is tried, so they stay on the server even when
// the result is NoAddress or Refused.
Entry enterClient(Target& server, const ClientSide& client) {
  server.put("myProcId1", Variant(static_cast<int32_t>(::getpid())));
  auto putName = [&](const char* property, const std::function<std::string()>& value) {
    // value() runs inside the attempt, so a callback that throws leaves just its own property
    // unput.
    if (value) platform::attempt([&] { server.put(property, Variant(value())); });
  };
  putName("myClientName1", client.clientName);
  putName("srvRootDir1", client.serverRootDir);
  putName("srvClientDir1", client.serverClientDir);
  server.put("systemRoot1", Variant(client.systemRoot));
  if (client.soapClientProperty) server.putObject("mSoapClient1", Variant());
  std::string address;
  // Without an address there is no tag to enter with, so enter is not called.
  if (!client.localAddress || !client.localAddress(address)) return Entry::NoAddress;
  bool entered = false;
  // entered stays false when the callback is unset or throws, so both count as Refused.
  platform::attempt([&] { entered = client.enter && client.enter("IP." + address, client.maxWorkMemory); });
  return entered ? Entry::Entered : Entry::Refused;
}

std::string entryFailureText(Entry entry) {
  switch (entry) {
    case Entry::NoAddress:
      return "本マシンのIPアドレスの確定できません．";
    case Entry::Refused:
      return "接続が拒否されました(サーバーを立ち上がっていませんか，Client数オーバー）．";
    case Entry::Entered:
      break;
  }
  return "";
}

void configure(Target& server, const Settings& s) {
  server.put("systemCmd1", Variant(s.systemCmd));
  server.put("systemIcon1", Variant(s.systemIcon));
  server.put("systemTemp1", Variant(s.systemTemp));
  server.put("max_work_memory_size1", Variant(s.maxWorkMemory));
  server.put("systemRoot1", Variant(s.systemRoot));
  server.putObject("homeMessageBox1", s.messageWindow);
  server.put("dllShareFile1", Variant(s.shareFile));
  // The data store needs its shared file before it starts.
  const std::string share = server.shareFile(s.shareFile);
  // An existing file keeps its content; an empty path, from a failed read-back, creates nothing.
  platform::attempt([&] {
    if (!share.empty() && !platform::pathExists(share)) platform::writeFileBytes(share, "");
  });
  // Put only when true; otherwise the server keeps its own value.
  if (s.calledByWorkbench) server.put("isCalledByKBX", Variant(true));
  server.call("start_ds_process", Args{});
  if (s.startServerSink) server.call("startServer", Args{*s.startServerSink}.add("debugMode", Variant(false)));
  server.call("set_process_envirs", Args{Variant("ROOTDIR"), Variant(s.rootDir)});
  server.call("set_process_envirs", Args{Variant("ROOTDIR_CMD"), Variant(s.rootDirCmd)});
}

// calledByWorkbench and startServerSink keep their defaults, so configure() neither puts
// isCalledByKBX nor calls startServer for these settings.
Settings serverProgramSettings() {
  Settings settings;
  settings.systemCmd = serverGlobals::systemCmd;
  settings.systemIcon = serverGlobals::systemIcon;
  settings.systemTemp = serverGlobals::systemTemp;
  settings.systemRoot = serverGlobals::systemRoot;
  settings.maxWorkMemory = serverGlobals::maxWorkMemory;
  settings.messageWindow = Variant(serverGlobals::msgWindow);
  settings.shareFile = serverGlobals::systemTemp + "/kbxDllShareFile";
  settings.rootDir = serverGlobals::systemUserRoot;
  settings.rootDirCmd = serverGlobals::systemCmd;
  return settings;
}

namespace {
// Read-only files go too (the server may leave them so); one that stays is
// logged.
void removeRunFile(const fs::path& p) {
  if (!platform::removeQuietlyEvenReadOnly(p.string())) platform::logFailure("cannot remove " + p.string());
}
}  // namespace

// The loop removes plain files and passes over subfolders, which are left to the orphan removal.
// The two steps are attempted separately so that a failure in the first does not keep the second
// from running.
void emptySpillFolder(const std::string& systemTemp) {
  platform::attempt([&] {
    std::error_code ec;
    // With the error code a missing folder just tests false, so there is nothing to empty and
    // nothing to log.
    if (fs::is_directory(systemTemp + "/ds", ec))
      for (const auto& entry : fs::directory_iterator(systemTemp + "/ds", ec))
        if (!entry.is_directory(ec)) removeRunFile(entry.path());
  });
  // The data stores of node-run servers that ended without removing them
  // (killed under a run): a lost server's store goes when its loss is met,
  // not at the program's end.
  platform::attempt([&] { platform::removeOrphanFolders(systemTemp + "/ds", "nr"); });
}

void cleanRunFiles(const std::string& systemTemp) {
  emptySpillFolder(systemTemp);
  platform::attempt([&] {
    std::error_code ec;
    // The names start with a slash because they are appended to systemTemp as they stand: "/t"
    // gives "/t/runDllResult.txt". A file that is not there is skipped.
    for (const char* name : {"/runDllResult.txt", "/qelRunExeStatusFile.txt", "/qelRuNExeStopFile.txt"})
      if (fs::exists(systemTemp + name, ec)) removeRunFile(systemTemp + name);
  });
}

}  // namespace noderun
