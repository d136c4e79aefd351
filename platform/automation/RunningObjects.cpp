#include "platform/automation/RunningObjects.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/SignalEnd.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Names.h"
#include "platform/automation/Remote.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace automation {

using detail::lowerName;

namespace {

// Names a peer asks for (CALL on object 0) beside the ProgIDs of the program.
constexpr std::string_view kActivePrefix = "\x01" "active:";
constexpr std::string_view kFilePrefix = "\x01" "file:";

struct Registration {
  std::string progId;  // lower case
  ObjectPtr object;
};

struct Table {
  std::map<int, Registration> registrations;
  int nextCookie = 1;
  int listenFd = -1;
  std::unique_ptr<QSocketNotifier> listener;
  std::string socketPath;
  std::vector<std::shared_ptr<detail::Connection>> links;
  FileBinder binder;
};

Table& table() {
  static auto* t = new Table;  // outlives static objects
  return *t;
}

bool privateFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// The folder of the table; made (mode 0700) only when `make`: a look-up
// leaves no folder behind.  A folder that is not private to this user is
// refused.
std::string tableFolder(bool make);

std::string entryPath(std::string_view progId) {
  std::string name = lowerName(progId);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  return tableFolder(false) + "/" + name + ".active";
}

struct Entry {
  long pid = 0;
  std::string socket;
  std::string program;
};

std::optional<Entry> readEntry(const std::string& file) {
  std::ifstream in(file);
  Entry e;
  if (!(in >> e.pid)) return std::nullopt;
  in.ignore(1);
  std::getline(in, e.socket);
  std::getline(in, e.program);
  if (e.pid <= 0 || e.socket.empty() || ::kill(static_cast<pid_t>(e.pid), 0) != 0) return std::nullopt;
  return e;
}

std::string ownProgram() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// ---- the entries of a process that a signal ends -----------------------------
// A signal whose default action ends the process runs no exit handler, so the
// entries and the socket of this process would stay in the table.  Where the
// program keeps that default, a handler removes them (with async-signal-safe
// calls only, from paths kept ready here) and ends the process by the same
// signal.

constexpr int kKeptEntries = 16;
constexpr size_t kKeptPath = 512;

struct KeptPaths {
  pid_t owner = 0;
  char folder[kKeptPath] = {};
  char socket[kKeptPath] = {};
  char entries[kKeptEntries][kKeptPath] = {};
  volatile sig_atomic_t count = 0;
};
KeptPaths g_kept;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

bool keptEntryIsOurs(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[24];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  long pid = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid = pid * 10 + (text[i] - '0');
  return pid == ::getpid();
}

void removeKeptPaths() {
  if (::getpid() != g_kept.owner) return;
  for (int i = 0; i < g_kept.count; ++i)
    if (keptEntryIsOurs(g_kept.entries[i])) ::unlink(g_kept.entries[i]);
  if (g_kept.socket[0]) ::unlink(g_kept.socket);
  // The table's folder goes with the last process that served it: it is
  // removed only when empty.
  if (g_kept.folder[0]) ::rmdir(g_kept.folder);
}

void removeEntriesAndEnd(int sig) {
  removeKeptPaths();
  platform::endBySignal(sig);
}

void copyPath(char* to, const std::string& from) {
  if (from.size() >= kKeptPath) {
    to[0] = 0;
    return;
  }
  std::memcpy(to, from.c_str(), from.size() + 1);
}

// The kept paths follow the registrations; the ending signals wait meanwhile.
void keepPathsForSignals();

void removeOnEndingSignals() {
  g_kept.owner = ::getpid();
  for (int sig : kEndingSignals) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeEntriesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(sig, &action, nullptr);
  }
}

// Entries and sockets of processes that have ended (killed outright, so that
// nothing could remove them) go when a process starts to serve the table.
void sweepEndedProcesses(const std::string& folder) {
  auto ended = [](long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; };
  std::error_code ec;
  std::vector<fs::path> gone;
  for (const auto& f : fs::directory_iterator(folder, ec)) {
    const fs::path& path = f.path();
    const std::string stem = path.stem().string();
    if (path.extension() == ".sock") {
      if (!stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos && stem.size() < 10 &&
          ended(std::stol(stem)))
        gone.push_back(path);
    } else if (path.extension() == ".active") {
      std::ifstream in(path);
      long pid = 0;
      if (in >> pid && ended(pid)) gone.push_back(path);
    }
  }
  for (const auto& path : gone) fs::remove(path, ec);
}

void dropDeadLinks() {
  std::erase_if(table().links, [](const auto& c) { return !c->alive(); });
}

// The socket on which other programs reach the registered objects.
void listen() {
  Table& t = table();
  if (t.listener) return;
  if (!QCoreApplication::instance())
    throw Error(kAutomationError, "The running-object table needs the program's application object");
  std::string folder = runningObjectFolder();
  sweepEndedProcesses(folder);
  t.socketPath = folder + "/" + std::to_string(::getpid()) + ".sock";
  ::unlink(t.socketPath.c_str());  // left by an earlier process of this id
  std::string why;
  int fd = detail::listenLocal(t.socketPath, why);
  // The last process of another program may have removed the empty folder
  // between its making and the socket's.
  for (int again = 0; fd < 0 && again < 3 && !platform::folderExists(folder); ++again) {
    folder = runningObjectFolder();
    fd = detail::listenLocal(t.socketPath, why);
  }
  if (fd < 0) throw Error(kAutomationError, "Cannot listen on " + t.socketPath + ": " + why);
  auto listener = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(listener.get(), &QSocketNotifier::activated, [] {
    Table& tt = table();
    int s;
    while ((s = detail::acceptLocal(tt.listenFd, 0)) >= 0) {
      if (!detail::peerIs(s, 0)) {
        ::close(s);  // another user
        continue;
      }
      dropDeadLinks();
      tt.links.push_back(detail::Connection::make(s, detail::Connection::Side::Server, 0));
    }
  });
  t.listenFd = fd;
  t.listener = std::move(listener);
  // The socket and the entries of this process go when it exits; a process
  // forked from it and ending leaves them to their owner.
  static const pid_t owner = ::getpid();
  static bool once = false;
  copyPath(g_kept.socket, t.socketPath);
  copyPath(g_kept.folder, folder);
  if (!std::exchange(once, true)) {
    removeOnEndingSignals();
    std::atexit([] {
      if (::getpid() != owner) return;
      Table& tt = table();
      std::error_code ec;
      for (const auto& [cookie, r] : tt.registrations) {
        try {
          if (auto e = readEntry(entryPath(r.progId)); e && e->pid == ::getpid()) fs::remove(entryPath(r.progId), ec);
        } catch (const std::exception&) {
          platform::logCaught("removing a running-object entry");
        }
      }
      if (!tt.socketPath.empty()) ::unlink(tt.socketPath.c_str());
      // Entries of programs ended outright (a stopped run's server) go too,
      // so that the last process leaves no table behind.
      if (g_kept.folder[0]) sweepEndedProcesses(g_kept.folder);
      if (g_kept.folder[0]) ::rmdir(g_kept.folder);
    });
  }
}

void keepPathsForSignals() {
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  int n = 0;
  for (const auto& [cookie, r] : table().registrations) {
    if (n == kKeptEntries) break;
    copyPath(g_kept.entries[n], entryPath(r.progId));
    if (g_kept.entries[n][0]) ++n;
  }
  g_kept.count = n;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void writeEntry(const std::string& progId) {
  const std::string file = entryPath(progId);
  const std::string temp = file + "." + std::to_string(::getpid());
  std::error_code ec;
  // Made again when the last process of another program removed it empty.
  for (int attempt = 0; attempt < 3; ++attempt) {
    runningObjectFolder();
    {
      std::ofstream out(temp, std::ios::trunc);
      out << ::getpid() << '\n' << table().socketPath << '\n' << ownProgram() << '\n';
    }
    fs::rename(temp, file, ec);
    if (!ec) return;
  }
  platform::logFailure("the running-object entry " + file + " could not be written: " + ec.message());
}

// A link to the process of an entry; throws kCannotCreate.
std::shared_ptr<detail::Connection> connectTo(const Entry& e) {
  detail::ensureApplication();
  const int socket = detail::connectLocal(e.socket);
  if (socket < 0 || !detail::peerIs(socket, e.pid)) {
    if (socket >= 0) ::close(socket);
    throw Error(kCannotCreate, "ActiveX component can't create object");
  }
  return detail::Connection::make(socket, detail::Connection::Side::Client, e.pid);
}

ObjectPtr ask(const Entry& e, const std::string& name) {
  auto conn = connectTo(e);
  Args none;
  ObjectPtr o = conn->call(0, name, CallKind::Method, none).toObject();
  if (!o) throw Error(kCannotCreate, "ActiveX component can't create object");
  return o;
}

// The entry of a running process of `program`, when any.
std::optional<Entry> activeEntryOf(const std::string& program) {
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(tableFolder(false), ec)) {
    if (f.path().extension() != ".active") continue;
    auto e = readEntry(f.path().string());
    if (e && fs::equivalent(e->program, program, ec)) return e;
  }
  return std::nullopt;
}

}  // namespace

void removeOwnEntriesNow() { removeKeptPaths(); }

std::string runningObjectFolder() { return tableFolder(true); }

namespace {

std::string tableFolder(bool make) {
  std::string folder;
  if (const char* e = std::getenv("KBX_ROT_DIR"); e && *e) {
    folder = e;
  } else {
    std::string base;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x && privateFolder(x)) base = x;
    else base = platform::tempFolder();
    folder = base + "/kbx-rot-" + std::to_string(::getuid());
  }
  if (make) ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  if ((make || ::lstat(folder.c_str(), &st) == 0) && !privateFolder(folder))
    throw Error(kAutomationError, "The running-object folder " + folder + " is not private to this user");
  return folder;
}

}  // namespace

int registerActiveObject(const std::string& progId, ObjectPtr object) {
  listen();
  Table& t = table();
  const int cookie = t.nextCookie++;
  t.registrations[cookie] = Registration{lowerName(progId), std::move(object)};
  // The entry's path is kept for the signal handler before the entry shows:
  // a signal as soon as others can see it still removes it.
  keepPathsForSignals();
  writeEntry(progId);
  return cookie;
}

void revokeActiveObject(int cookie) {
  Table& t = table();
  auto it = t.registrations.find(cookie);
  if (it == t.registrations.end()) return;
  const std::string progId = it->second.progId;
  ObjectPtr dropped = std::move(it->second.object);
  t.registrations.erase(it);
  keepPathsForSignals();
  // Another registration of this program for the ProgID takes the entry;
  // else the entry goes when it is still ours.
  for (const auto& [c, r] : t.registrations)
    if (r.progId == progId) {
      writeEntry(progId);
      return;
    }
  const std::string file = entryPath(progId);
  if (auto e = readEntry(file); e && e->pid == ::getpid()) {
    std::error_code ec;
    fs::remove(file, ec);
  }
}

ObjectPtr getActiveObject(std::string_view progId) {
  auto e = readEntry(entryPath(progId));
  if (!e) throw Error(kCannotCreate, "ActiveX component can't create object: " + std::string(progId));
  if (e->pid == ::getpid()) return detail::bindName(std::string(kActivePrefix) + std::string(progId));
  return ask(*e, std::string(kActivePrefix) + std::string(progId));
}

ObjectPtr getObject(const std::string& path) {
  std::error_code ec;
  const std::string full = fs::absolute(platform::toSlashPath(path), ec).lexically_normal().string();
  const std::string ext = lowerName(fs::path(full).extension().string());
  const std::string program = ext.empty() ? std::string() : registeredProgram(ext);
  if (program.empty())
    throw Error(kCannotCreate, "ActiveX component can't create object: no class for " + path);
  const std::string name = std::string(kFilePrefix) + full;
  if (auto e = activeEntryOf(program)) {
    if (e->pid == ::getpid()) return detail::bindName(name);
    return ask(*e, name);
  }
  // A new server of the program binds the file.
  return detail::createInProgram(program, name);
}

void setFileBinder(FileBinder binder) { table().binder = std::move(binder); }

namespace detail {

ObjectPtr bindName(std::string_view name) {
  if (name.starts_with(kActivePrefix)) {
    const std::string progId = lowerName(name.substr(kActivePrefix.size()));
    const Table& t = table();
    for (auto it = t.registrations.rbegin(); it != t.registrations.rend(); ++it)
      if (it->second.progId == progId) return it->second.object;
    throw Error(kCannotCreate, "ActiveX component can't create object: " + progId);
  }
  if (name.starts_with(kFilePrefix)) {
    if (!table().binder) throw Error(kCannotCreate, "ActiveX component can't create object");
    ObjectPtr o = table().binder(std::string(name.substr(kFilePrefix.size())));
    if (!o) throw Error(kCannotCreate, "ActiveX component can't create object");
    return o;
  }
  return createInProcess(name);
}

bool runningObjectLinksOpen() {
  dropDeadLinks();
  return !table().links.empty();
}

}  // namespace detail
}  // namespace automation
