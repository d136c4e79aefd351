/*
 * Creates automation objects by class name, from a factory registered in this process or from a
 * server program reached over a private local socket. The class table is asked first, then the
 * registration files. For a program, launchServer listens and starts the process, acceptServer
 * waits for its link, and createOnLink asks for the object over it. startObject splits this path:
 * the launch happens at once, the wait in take(). invoke, call, get and put then serve both kinds
 * of object, and their try forms turn exceptions into an empty result or false.
 */
#include "platform/automation/Automation.h"

#include "platform/automation/CallsInProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProgramRun.h"
#include "platform/Registry.h"
#include "platform/automation/Names.h"
#include "platform/automation/Remote.h"
#include "platform/automation/ServerFailures.h"

namespace fs = std::filesystem;

namespace automation {

using detail::lowerName;

namespace {

std::map<std::string, Factory>& classes() {
  static auto* m = new std::map<std::string, Factory>;  // outlives static objects
  return *m;
}

std::string& folderOverride() {
  static std::string f;
  return f;
}

// Server processes that ended are reaped here now and then.
std::vector<long>& startedServers() {
  static auto* v = new std::vector<long>;
  return *v;
}

// The pid of an ended server leaves the list, since the system may later give the same number to
// an unrelated process.
void reapServers() {
  auto& v = startedServers();
  std::erase_if(v, [](long pid) { return !platform::process::isRunning(pid); });
}

// A folder only this user can enter, for the listening socket.
std::string privateSocketFolder() {
  std::string base;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r && platform::folderExists(r)) base = r;
  else base = platform::tempFolder();
  std::string templ = base + "/kbx-automation-XXXXXX";
  // mkdtemp writes the chosen name over the X's in templ, so templ holds the real path afterwards.
  if (!::mkdtemp(templ.data())) throw Error(kCannotCreate, "Cannot make the socket folder in " + base);
  return templ;  // mkdtemp makes it with mode 0700
}

// A server program started and the socket it is to reach; the link is
// taken by acceptServer.  A launch never accepted closes its socket and ends
// the program.
struct Launch {
  std::string program;
  std::string folder;
  int listener = -1;
  long pid = -1;
  // Set by acceptServer once it has the link; the destructor then lets the program live on.
  bool accepted = false;
  Launch() = default;
  // A copy would close the same socket and stop the same program a second time.
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;
  // The listening socket and its folder go in either case: an accepted link has a descriptor of
  // its own and no longer needs them.
  ~Launch() {
    if (listener >= 0) ::close(listener);
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
    if (pid > 0 && !accepted) platform::process::stop(pid, std::chrono::milliseconds(500));
  }
};

ServerFailureReporter& failureReporter() {
  static auto* r = new ServerFailureReporter;  // outlives static objects
  return *r;
}

void tellServerFailure(const std::string& text) {
  // Calls a copy, so that a reporter may call setServerFailureReporter without destroying itself
  // while it runs. With no reporter set the text is dropped.
  if (const ServerFailureReporter r = failureReporter()) r(text);
}

// A server that ended before it took its link: its exit code or signal, or,
// having ended well, that it never answered.
void tellServerEnded(const Launch& launch) {
  const platform::process::ProgramEnd end = platform::process::runSoFar(launch.program, launch.pid);
  tellServerFailure(end.code && *end.code == 0 ? platform::process::noAnswerText(launch.program)
                                               : platform::process::failureText(end));
}

std::unique_ptr<Launch> launchServer(const std::string& program, std::string_view progId) {
  detail::ensureApplication();
  reapServers();
  if (!platform::fileExists(program))
    throw Error(kCannotCreate, "ActiveX component can't create object: no program " + program);
  // From here on an exception destroys the Launch, which cleans up as much as has been set up so
  // far.
  auto launch = std::make_unique<Launch>();
  launch->program = program;
  launch->folder = privateSocketFolder();
  const std::string path = launch->folder + "/s";
  std::string why;
  // Listening comes before the start of the program, so that the server can connect as soon as it
  // runs.
  launch->listener = detail::listenLocal(path, why);
  if (launch->listener < 0) throw Error(kCannotCreate, "Cannot listen on " + path + ": " + why);
  launch->pid = platform::process::start({program, "--automation", path, std::string(progId)});
  if (launch->pid <= 0) {
    tellServerFailure(platform::process::notStartedText(program));
    throw Error(kCannotCreate, "ActiveX component can't create object: cannot start " + program);
  }
  startedServers().push_back(launch->pid);
  return launch;
}

std::shared_ptr<detail::Connection> acceptServer(Launch& launch) {
  // On the steady clock, so a change of the system time neither cuts nor stretches the 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int socket = -1;
  while (socket < 0) {
    socket = detail::acceptLocal(launch.listener, 20);
    if (socket >= 0 && !detail::peerIs(socket, launch.pid)) {
      ::close(socket);  // only the server just started, as this user, may take the link
      // A stranger's link does not end the wait; the loop goes on to the next one until the server
      // links, ends or runs out of time.
      socket = -1;
    }
    // Leaving here, before the test below, means that the server's having ended matters only while
    // there is no link.
    if (socket >= 0) break;
    if (!platform::process::isRunning(launch.pid)) {
      tellServerEnded(launch);
      throw Error(kCannotCreate, "ActiveX component can't create object: " + launch.program + " ended");
    }
    if (std::chrono::steady_clock::now() > deadline) {
      tellServerFailure(platform::process::noAnswerText(launch.program));
      throw Error(kCannotCreate, "ActiveX component can't create object: " + launch.program + " did not answer");
    }
  }
  // ~Launch now leaves the program alone, and the Connection is given its pid.
  launch.accepted = true;
  return detail::Connection::make(socket, detail::Connection::Side::Client, launch.pid);
}

ObjectPtr createOnLink(const std::shared_ptr<detail::Connection>& conn, std::string_view name) {
  Args none;
  // The class name is sent as the name of a method, and the reply is the new object.
  ObjectPtr o = conn->call(0, name, CallKind::Method, none).toObject();
  // An empty reply becomes an error, so callers need not test for null.
  if (!o) throw Error(kCannotCreate, "ActiveX component can't create object: " + std::string(name));
  return o;
}

// An object whose server is already running. take() waits for the link and gives the object once;
// later calls give null. Dropped without take(), the Launch it owns stops the program.
class PendingInProgram : public PendingObject {
 public:
  PendingInProgram(std::unique_ptr<Launch> launch, std::string name)
      : launch_(std::move(launch)), name_(std::move(name)) {}
  ObjectPtr take() override {
    if (!launch_) return nullptr;
    // Moved into a local, so the launch is over when this call ends, whether it succeeds or
    // throws.
    std::unique_ptr<Launch> launch = std::move(launch_);
    try {
      return createOnLink(acceptServer(*launch), name_);
    } catch (const Error&) {
      return nullptr;
    }
  }
  long processId() const override { return pid_; }

 private:
  std::unique_ptr<Launch> launch_;
  std::string name_;
  // Kept apart because launch_ is gone after take(). It must be declared after launch_: members
  // are initialised in order of declaration, and this reads launch_.
  long pid_ = launch_ ? launch_->pid : 0;
};

// Nothing is created until take(), and with no server process the id is 0.
class PendingInProcess : public PendingObject {
 public:
  explicit PendingInProcess(std::string name) : name_(std::move(name)) {}
  ObjectPtr take() override {
    if (taken_) return nullptr;
    // Set before the attempt, so a failed creation is not repeated.
    taken_ = true;
    try {
      return detail::createInProcess(name_);
    } catch (const Error&) {
      return nullptr;
    }
  }
  long processId() const override { return 0; }

 private:
  std::string name_;
  bool taken_ = false;
};

}  // namespace

ServerFailureReporter setServerFailureReporter(ServerFailureReporter reporter) {
  // Hands back the reporter set before, so that the caller can restore it.
  return std::exchange(failureReporter(), std::move(reporter));
}

namespace detail {
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  // QCoreApplication keeps referring to argc and argv, so they must live as long as it does; hence
  // static.
  static int argc = 1;
  static char name[] = "kbx-automation";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

ObjectPtr createInProgram(const std::string& program, std::string_view name) {
  auto launch = launchServer(program, name);
  return createOnLink(acceptServer(*launch), name);
}

// Sees to it that a server started here is reaped when it ends: at once if it already has, else by
// a notifier on the application's event loop. Other pids are ignored.
void reapWhenEnded(long pid) {
  auto& started = startedServers();
  if (std::find(started.begin(), started.end(), pid) == started.end()) return;
  if (!platform::process::isRunning(pid)) {
    reapServers();
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  // A notifier must be made in the thread whose event loop serves it, here that of the
  // application.
  if (!app || QThread::currentThread() != app->thread()) return;  // the next launch reaps it
  // A process descriptor turns readable when the process ends.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  // Where the system gives no descriptor, the pid stays in the list for the next launch.
  if (ended < 0) return;
  auto* watch = new QSocketNotifier(ended, QSocketNotifier::Read, app);
  QObject::connect(watch, &QSocketNotifier::activated, watch, [watch, ended] {
    // Switched off before the descriptor is closed, since its number may be reused for another
    // file.
    watch->setEnabled(false);
    ::close(ended);
    reapServers();
    // Deleted later because this code runs inside the notifier's own signal.
    watch->deleteLater();
  });
}

ObjectPtr createInProcess(std::string_view progId) {
  auto it = classes().find(lowerName(progId));
  if (it == classes().end())
    throw Error(kCannotCreate, "ActiveX component can't create object: " + std::string(progId));
  ObjectPtr o = it->second();
  if (!o) throw Error(kCannotCreate, "ActiveX component can't create object: " + std::string(progId));
  return o;
}
}  // namespace detail

void registerClass(const std::string& progId, Factory factory) {
  // A name registered again replaces the earlier factory.
  classes()[lowerName(progId)] = std::move(factory);
}

void unregisterClass(const std::string& progId) { classes().erase(lowerName(progId)); }

// The first that applies wins: the override, KBX_AUTOMATION_DIR, an Automation folder beside the
// program or one level up, ROOTDIR from the registry. The last resort is returned without a test
// that it exists.
std::string registrationFolder() {
  if (!folderOverride().empty()) return folderOverride();
  if (const char* e = std::getenv("KBX_AUTOMATION_DIR"); e && *e) return e;
  fs::path dir = platform::programFolder();
  for (int up = 0; up < 2 && !dir.empty(); ++up, dir = dir.parent_path())
    if (fs::is_directory(dir / "Automation")) return (dir / "Automation").string();
  if (auto root = platform::registry::readString(platform::registry::Hive::LocalMachine,
                                                 "Software\\Quillon\\Kobix Studio\\INFO", "ROOTDIR"))
    return *root + "/Automation";
  return (fs::path(platform::programFolder()) / "Automation").string();
}

void setRegistrationFolder(const std::string& folder) { folderOverride() = folder; }

std::string registeredProgram(std::string_view progId) {
  const std::string key = lowerName(progId);
  const fs::path folder = registrationFolder();
  std::error_code ec;
  std::vector<fs::path> files;
  // A folder that cannot be opened sets ec and gives no entries, so the class counts as not
  // registered.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".reg") files.push_back(e.path());
  // Directory order is unspecified; sorting makes the same file win each time when two name the
  // same class.
  std::sort(files.begin(), files.end());
  // The install tree sits one level above the registration folder.
  const fs::path root = folder.parent_path();
  for (const auto& f : files) {
    auto lines = platform::readTextLines(f.string());
    if (!lines) continue;
    for (const auto& line : *lines) {
      std::string l = platform::trimSpace(line);
      if (l.empty() || l[0] == ';' || l[0] == '#') continue;
      // Split at the first "=", so the program's path may contain others.
      auto eq = l.find('=');
      if (eq == std::string::npos) continue;
      if (lowerName(platform::trimSpace(l.substr(0, eq))) != key) continue;
      fs::path program = platform::toSlashPath(platform::trimSpace(l.substr(eq + 1)));
      // With the folder /opt/kbx/Automation, "bin/server" gives /opt/kbx/bin/server. The path is
      // tidied as text; launchServer tests whether the file exists.
      return (program.is_absolute() ? program : root / program).lexically_normal().string();
    }
  }
  return {};
}

ObjectPtr createObjectOrThrow(std::string_view progId) {
  // A class of this process hides a registered program of the same name.
  if (classes().count(lowerName(progId))) return detail::createInProcess(progId);
  std::string program = registeredProgram(progId);
  if (program.empty())
    throw Error(kCannotCreate, "ActiveX component can't create object: " + std::string(progId));
  return detail::createInProgram(program, progId);
}

ObjectPtr createObject(std::string_view progId) {
  try {
    return createObjectOrThrow(progId);
  } catch (const Error&) {
    return nullptr;
  }
}

// Null means that no program is registered or that the launch failed; what goes wrong later shows
// as null from take().
std::unique_ptr<PendingObject> startObject(std::string_view progId) {
  if (classes().count(lowerName(progId))) return std::make_unique<PendingInProcess>(std::string(progId));
  const std::string program = registeredProgram(progId);
  if (program.empty()) return nullptr;
  try {
    return std::make_unique<PendingInProgram>(launchServer(program, progId), std::string(progId));
  } catch (const Error&) {
    return nullptr;
  }
}

Variant invoke(const ObjectPtr& obj, std::string_view name, CallKind kind, Args& args) {
  // The one test for null behind call, get and put.
  if (!obj) throw Error(kObjectRequired, "Object variable not set");
  return obj->invoke(name, kind, args);
}

Variant call(const ObjectPtr& obj, std::string_view name, Args& args) {
  return invoke(obj, name, CallKind::Method, args);
}

Variant call(const ObjectPtr& obj, std::string_view name, Args&& args) {
  // Changes the callee makes to a temporary list are lost with it.
  return invoke(obj, name, CallKind::Method, args);
}

Variant get(const ObjectPtr& obj, std::string_view name, Args&& args) {
  return invoke(obj, name, CallKind::PropertyGet, args);
}

void put(const ObjectPtr& obj, std::string_view name, Variant value) {
  Args args{std::move(value)};
  invoke(obj, name, CallKind::PropertyPut, args);
}

std::optional<Variant> tryCall(const ObjectPtr& obj, std::string_view name, Args& args) {
  try {
    return call(obj, name, args);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Variant> tryCall(const ObjectPtr& obj, std::string_view name, Args&& args) {
  // args has a name and is therefore an lvalue, so this picks the overload above and not itself.
  return tryCall(obj, name, args);
}

std::optional<Variant> tryGet(const ObjectPtr& obj, std::string_view name, Args&& args) {
  try {
    return get(obj, name, std::move(args));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool tryPut(const ObjectPtr& obj, std::string_view name, Variant value) {
  try {
    put(obj, name, std::move(value));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

long serverProcessId(const ObjectPtr& obj) {
  // Null for an object of this process, and for an empty pointer too, so both give 0.
  auto* p = dynamic_cast<detail::Proxy*>(obj.get());
  return p ? p->connection()->pid() : 0;
}

namespace {
// Counted for each thread on its own, so a CallInProgress must end on the thread that made it.
// Nested calls add up, and the destructor keeps the count right when a call throws.
thread_local int g_callsInProgress = 0;
// Shared by all threads, unlike the count.
std::atomic<bool> g_callsAbandoned{false};
}  // namespace

int callsInProgress() { return g_callsInProgress; }
void abandonCalls() { g_callsAbandoned = true; }
bool callsAbandoned() { return g_callsAbandoned; }
CallInProgress::CallInProgress() { ++g_callsInProgress; }
CallInProgress::~CallInProgress() { --g_callsInProgress; }

}  // namespace automation
