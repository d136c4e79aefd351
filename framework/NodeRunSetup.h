#pragma once
// The steps that set up a node-run server, shared by every program that
// makes one (the workbench, the node-server programs, the automation entry):
// the client/server entry, the program's folders and memory size, the
// message window, the data store's shared file and start, the server's
// environment.  Each caller makes the object and reacts to a failure itself.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/automation/Object.h"
#include "platform/automation/Variant.h"

namespace noderun {

// The server the steps go to.  A step that fails is logged and skipped.
class Target {
 public:
  virtual ~Target() = default;
  virtual void put(const std::string& name, const automation::Variant& value) = 0;
  // A property holding one of the program's objects (the message window,
  // the client's proxy).
  virtual void putObject(const std::string& name, const automation::Variant& object) = 0;
  // The shared file's path as the server took it (sent: the path put).
  virtual std::string shareFile(const std::string& sent) = 0;
  virtual void call(const std::string& name, automation::Args args) = 0;
};

// A late-bound automation object as the target.
class ObjectTarget : public Target {
 public:
  explicit ObjectTarget(automation::ObjectPtr server) : server_(std::move(server)) {}
  void put(const std::string& name, const automation::Variant& value) override;
  void putObject(const std::string& name, const automation::Variant& object) override;
  std::string shareFile(const std::string& sent) override;
  void call(const std::string& name, automation::Args args) override;

 private:
  automation::ObjectPtr server_;
};

// The client of the client/server package: who it is, and how it enters
// the server.
struct ClientSide {
  // Each put when set; one that throws is logged and left out.
  std::function<std::string()> clientName, serverRootDir, serverClientDir;
  std::string systemRoot;
  bool soapClientProperty = false;  // the proxy also gets the SOAP client
  std::function<bool(std::string& address)> localAddress;
  // Enters the server with "IP.<address>" and the memory size.
  std::function<bool(const std::string& tag, int32_t memory)> enter;
  int32_t maxWorkMemory = 0;
};

enum class Entry { Entered, NoAddress, Refused };
Entry enterClient(Target& server, const ClientSide& client);
// The message box text of a failed entry.
std::string entryFailureText(Entry entry);

struct Settings {
  std::string systemCmd, systemIcon, systemTemp, systemRoot;
  std::string shareFile;  // created empty before the data store starts
  int32_t maxWorkMemory = 0;
  automation::Variant messageWindow;
  bool calledByWorkbench = false;                      // isCalledByKBX
  std::optional<automation::Variant> startServerSink;  // startServer(sink, debugMode:=False)
  std::string rootDir, rootDirCmd;                     // ROOTDIR, ROOTDIR_CMD
};
void configure(Target& server, const Settings& settings);
// The settings of a node-server program, from its globals (serverGlobals);
// ROOTDIR its user root, ROOTDIR_CMD its command folder.
Settings serverProgramSettings();

// Empties systemTemp/ds, the data store's spill folder (its files, and the
// store folders of servers that have ended); each failure is logged.
void emptySpillFolder(const std::string& systemTemp);
// The spill folder emptied and the three run files removed.
void cleanRunFiles(const std::string& systemTemp);

}  // namespace noderun
