#include "platform/automation/RunningObjects.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Names.h"
#include "platform/automation/Remote.h"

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

std::string entryPath(std::string_view progId) {
  std::string name = lowerName(progId);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  return runningObjectFolder() + "/" + name + ".active";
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

void dropDeadLinks() {
  std::erase_if(table().links, [](const auto& c) { return !c->alive(); });
}

// The socket on which other programs reach the registered objects.
void listen() {
  Table& t = table();
  if (t.listener) return;
  if (!QCoreApplication::instance())
    throw Error(kAutomationError, "The running-object table needs the program's application object");
  t.socketPath = runningObjectFolder() + "/" + std::to_string(::getpid()) + ".sock";
  ::unlink(t.socketPath.c_str());  // left by an earlier process of this id
  std::string why;
  const int fd = detail::listenLocal(t.socketPath, why);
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
  if (!std::exchange(once, true))
    std::atexit([] {
      if (::getpid() != owner) return;
      Table& tt = table();
      std::error_code ec;
      for (const auto& [cookie, r] : tt.registrations)
        if (auto e = readEntry(entryPath(r.progId)); e && e->pid == ::getpid()) fs::remove(entryPath(r.progId), ec);
      if (!tt.socketPath.empty()) ::unlink(tt.socketPath.c_str());
    });
}

void writeEntry(const std::string& progId) {
  const std::string file = entryPath(progId);
  const std::string temp = file + "." + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << ::getpid() << '\n' << table().socketPath << '\n' << ownProgram() << '\n';
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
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
  for (const auto& f : fs::directory_iterator(runningObjectFolder(), ec)) {
    if (f.path().extension() != ".active") continue;
    auto e = readEntry(f.path().string());
    if (e && fs::equivalent(e->program, program, ec)) return e;
  }
  return std::nullopt;
}

}  // namespace

std::string runningObjectFolder() {
  std::string folder;
  if (const char* e = std::getenv("KBX_ROT_DIR"); e && *e) {
    folder = e;
  } else {
    std::string base;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x && privateFolder(x)) base = x;
    else base = platform::tempFolder();
    folder = base + "/kbx-rot-" + std::to_string(::getuid());
  }
  ::mkdir(folder.c_str(), 0700);
  if (!privateFolder(folder))
    throw Error(kAutomationError, "The running-object folder " + folder + " is not private to this user");
  return folder;
}

int registerActiveObject(const std::string& progId, ObjectPtr object) {
  listen();
  Table& t = table();
  const int cookie = t.nextCookie++;
  t.registrations[cookie] = Registration{lowerName(progId), std::move(object)};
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
