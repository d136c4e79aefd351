#pragma once
// Creating objects by ProgID and calling them by member name.
//
// A ProgID is found first among the classes this program registered in code
// (registerClass), then in the registration files of the install tree: every
// "*.reg" file in the folder "Automation" of the system root, lines of
//   ; comment
//   ProgID=program path        (relative to the system root, or absolute)
// A program-registered class is created out of process: a new server process
// of that program is started for each createObject (see Server.h); calls and
// object references then pass over a private local socket.  A server that
// ends during a call gives the caller the kServerUnavailable error at once.
//
// Out-of-process objects are served on the thread of the program's
// QCoreApplication (a QCoreApplication is made when the program has none, so
// make a GUI program's QApplication first).  While a call waits for its
// answer, calls that come in (callbacks, calls from other servers) are served
// and the event loop keeps running; when idle, the program's own event loop
// serves them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/Object.h"

namespace automation {

using Factory = std::function<ObjectPtr()>;

// In-process classes of this program (ProgIDs compare without case).
void registerClass(const std::string& progId, Factory factory);
void unregisterClass(const std::string& progId);

// The folder of registration files: KBX_AUTOMATION_DIR when set, else the
// folder "Automation" beside the running program or one folder up, else
// under ROOTDIR of the install registry.  setRegistrationFolder overrides it
// (empty restores the search).
std::string registrationFolder();
void setRegistrationFolder(const std::string& folder);
// The program registered for a ProgID in the files, or empty.
std::string registeredProgram(std::string_view progId);

// CreateObject: the new object, or null when the ProgID is not registered or
// the object cannot be made (the caller's "cannot be created" branch).
ObjectPtr createObject(std::string_view progId);
// As createObject, but throws kCannotCreate with the reason.
ObjectPtr createObjectOrThrow(std::string_view progId);

// An object whose server program is started ahead, so that the program
// comes up while the caller goes on; take() then makes the object (null when
// it cannot be made; once only).  A pending object dropped untaken ends its
// program.  startObject gives null when the ProgID is not registered or its
// program cannot be started.
class PendingObject {
 public:
  virtual ~PendingObject() = default;
  virtual ObjectPtr take() = 0;
  // The process id of the program started, 0 for a class of this program.
  virtual long processId() const = 0;
};
std::unique_ptr<PendingObject> startObject(std::string_view progId);

// Late-bound calls.  They throw Error; a null object gives kObjectRequired.
Variant invoke(const ObjectPtr& obj, std::string_view name, CallKind kind, Args& args);
Variant call(const ObjectPtr& obj, std::string_view name, Args& args);
Variant call(const ObjectPtr& obj, std::string_view name, Args&& args = {});
Variant get(const ObjectPtr& obj, std::string_view name, Args&& args = {});
void put(const ObjectPtr& obj, std::string_view name, Variant value);

// The same with every error ignored ("On Error Resume Next"): nullopt / false
// when the call failed for any reason, so the caller's fields stay unchanged.
std::optional<Variant> tryCall(const ObjectPtr& obj, std::string_view name, Args& args);
std::optional<Variant> tryCall(const ObjectPtr& obj, std::string_view name, Args&& args = {});
std::optional<Variant> tryGet(const ObjectPtr& obj, std::string_view name, Args&& args = {});
bool tryPut(const ObjectPtr& obj, std::string_view name, Variant value);

// The process id of the server behind an object of another process, or 0
// for an object of this process.
long serverProcessId(const ObjectPtr& obj);

}  // namespace automation
