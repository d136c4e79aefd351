#include "platform/spreadsheet/CalcOffice.h"

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <string>
#include <thread>
#include <utility>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Object.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/Uno.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace spreadsheet {

using namespace uno;
using automation::Error;

namespace {

// The settings of Calc's profile: Calc runs the macros of the workbooks it
// opens (a spreadsheet link runs the workbook's macro) and keeps their VBA
// code executable; no first-start dialogs; and the cell cursor is drawn
// when its window paints, not from a timer (Calc's timed drawing has
// crashed it when a workbook closed meanwhile, more often on a busy machine).
struct ProfileSetting {
  const char* path;
  const char* name;
  const char* value;
};
constexpr ProfileSetting kProfileSettings[] = {
    {"/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "0"},
    {"/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "false"},
    {"/org.openoffice.Office.Calc/Filter/Import/VBA", "Load", "true"},
    {"/org.openoffice.Office.Calc/Filter/Import/VBA", "Executable", "true"},
    {"/org.openoffice.Office.Calc/Filter/Import/VBA", "Save", "true"},
    {"/org.openoffice.Office.Common/Misc", "FirstRun", "false"},
    {"/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "false"},
    {"/org.openoffice.Office.Common/Drawinglayer", "OverlayBuffer_Calc", "false"},
};

// One setting as Calc itself writes it in registrymodifications.xcu.
std::string settingItem(const ProfileSetting& p) {
  return std::string("<item oor:path=\"") + p.path + "\"><prop oor:name=\"" + p.name +
         "\" oor:op=\"fuse\"><value>" + p.value + "</value></prop></item>\n";
}

struct State {
  Reference<css::uno::XComponentContext> remote;
  Reference<css::frame::XDesktop2> desktop;
  long pid = 0;
  bool registered = false;
  bool ended = false;     // Calc ended under this process, not told yet
  std::string watchdog;  // the watchdog program; empty: the registered server
};

State& state() {
  static auto* s = new State;  // outlives static objects
  return *s;
}

std::string cacheFolder() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return x;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.cache";
  return platform::tempFolder();
}

std::string pidFile(const OfficeSettings& s) { return s.profile + "/kbx-soffice.pid"; }
std::string clientFolder(const OfficeSettings& s) { return s.profile + "/kbx-clients"; }

// How long a running Calc may stay silent before it is ended and started anew.
constexpr int kDeafSeconds = 10;

// The pauses between tries to reach Calc's pipe.  A try on a pipe nobody
// listens on yet fails at once and costs next to nothing, and Calc answers
// as soon as it opens its pipe: so the pauses stay short (2 ms, growing to
// 10 ms), and a start is noticed within 10 ms rather than a long pause later.
class Backoff {
 public:
  void wait() {
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::milliseconds(10));
  }

 private:
  std::chrono::milliseconds pause_{2};
};

bool alive(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// The process runs (an ended child of this process is reaped; an ended
// process that its parent has not reaped yet counts as ended).
bool running(long pid) { return platform::process::isAlive(pid); }

// The Calc of the pid file, when that process still runs Calc (a process id
// may have been given to another program since).
long readPid(const OfficeSettings& s) {
  std::ifstream in(pidFile(s));
  long pid = 0;
  in >> pid;
  if (!alive(pid)) return 0;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && exe.filename() == "soffice.bin" ? pid : 0;
}

// Holds the lock of the profile while Calc is started or ended.
class ProfileLock {
 public:
  explicit ProfileLock(const OfficeSettings& s) {
    fs::create_directories(s.profile);
    fd_ = ::open((s.profile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ProfileLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

// The version of the installed Calc ("7.4"), as its own settings name it;
// empty when they cannot be read.
std::string installedVersion() {
  std::ifstream in(fs::path(KBX_LO_PROGRAM).parent_path() / "share/registry/main.xcd");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const size_t prop = text.find("<prop oor:name=\"ooSetupVersion\">");
  const size_t value = prop == std::string::npos ? prop : text.find("<value>", prop);
  const size_t end = value == std::string::npos ? value : text.find("</value>", value);
  if (end == std::string::npos || end - value > 40) return {};
  return text.substr(value + 7, end - value - 7);
}

// The profile has seen this version of Calc.  Calc notes that only when a
// document window shows, and our Calc is ended by its process id, so without
// it every start would run Calc's once-a-version graphics self-tests (several
// seconds of a start).
constexpr const char* kLastVersionPath = "/org.openoffice.Setup/Product";

// Writes Calc's settings into the profile of that folder: ours (unless only
// the version is asked for) and the installed version as seen.
void writeProfileSettings(const std::string& profile, bool ours) {
  const fs::path user = fs::path(profile) / "user";
  fs::create_directories(user);
  const fs::path settings = user / "registrymodifications.xcu";
  static const std::string version = installedVersion();
  const std::string versionItem =
      version.empty() ? std::string()
                      : settingItem({kLastVersionPath, "ooSetupLastVersion", version.c_str()});
  std::string text;
  if (std::ifstream in(settings); in) text.assign(std::istreambuf_iterator<char>(in), {});
  const size_t end = text.rfind("</oor:items>");
  if (end == std::string::npos) {
    text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    if (ours)
      for (const auto& p : kProfileSettings) text += settingItem(p);
    text += versionItem;
    text += "</oor:items>\n";
  } else {
    // A profile made before a setting was added gets it; a setting the
    // profile already holds is left as it is, except the version seen, which
    // follows the installed Calc.
    std::string missing;
    for (const auto& p : kProfileSettings)
      if (ours && text.find(std::string("oor:path=\"") + p.path + "\"><prop oor:name=\"" + p.name + "\"") ==
          std::string::npos)
        missing += settingItem(p);
    if (!versionItem.empty() && text.find(versionItem) == std::string::npos) {
      const std::string head =
          std::string("<item oor:path=\"") + kLastVersionPath + "\"><prop oor:name=\"ooSetupLastVersion\"";
      if (size_t old = text.find(head); old != std::string::npos) {
        const size_t close = text.find("</item>", old);
        if (close != std::string::npos) {
          size_t cut = close + 7;
          if (cut < text.size() && text[cut] == '\n') ++cut;
          text.erase(old, cut - old);
        }
      }
      missing += versionItem;
    }
    if (missing.empty()) return;
    text.insert(text.rfind("</oor:items>"), missing);
  }
  const fs::path fresh = settings.string() + ".new";
  if (std::ofstream out(fresh, std::ios::trunc); !(out << text)) return;
  std::error_code ec;
  fs::rename(fresh, settings, ec);
}

void prepareProfile(const OfficeSettings& s) { writeProfileSettings(s.profile, true); }

std::string connectString(const OfficeSettings& s) {
  return "uno:pipe,name=" + s.pipe + ";urp;StarOffice.ComponentContext";
}

Reference<css::uno::XComponentContext> localContext() {
  static Reference<css::uno::XComponentContext> local = [] {
    ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" KBX_LO_PROGRAM "/fundamentalrc", 0);
    return cppu::defaultBootstrap_InitialComponentContext();
  }();
  return local;
}

// One try to reach Calc on the pipe.
Reference<css::uno::XComponentContext> tryConnect(const OfficeSettings& s) {
  try {
    auto resolver = css::bridge::UnoUrlResolver::create(localContext());
    Reference<css::uno::XComponentContext> remote(resolver->resolve(str(connectString(s))),
                                                  css::uno::UNO_QUERY);
    return remote;
  } catch (const css::uno::Exception&) {
    return {};
  }
}

// Calc's own temporary files: a folder beside its profile, so that what a
// Calc ended by its process id leaves there goes with the next end or start
// (and never lies in the user's temp folder).
std::string officeTempFolder(const OfficeSettings& s) { return s.profile + "-tmp"; }

void clearOfficeTemp(const OfficeSettings& s) {
  std::error_code ec;
  fs::remove_all(officeTempFolder(s), ec);
}

long startOffice(const OfficeSettings& s) {
  prepareProfile(s);
  clearOfficeTemp(s);
  std::error_code ec;
  fs::create_directories(officeTempFolder(s), ec);
  std::vector<std::string> argv{KBX_LO_PROGRAM "/soffice.bin",
                                "-env:UserInstallation=" + str(fileUrl(s.profile)),
                                "--accept=pipe,name=" + s.pipe + ";urp;StarOffice.ComponentContext",
                                "--nologo", "--nodefault", "--norestore", "--nolockcheck",
                                "--invisible"};
  if (!s.windows) argv.push_back("--headless");
  platform::process::StartOptions options;
  // A workbook left visible for the user keeps Calc after the application
  // process ends.
  options.outlivesStarter = true;
  options.stdoutFile = "/dev/null";
  options.stderrFile = "/dev/null";
  options.addEnv = {{"TMPDIR", officeTempFolder(s)}};
  if (!s.windows) {
    // Without a display Calc needs nothing of the user's session: the files
    // its settings service keeps in the run-time folder go to its own.
    const std::string runtime = officeTempFolder(s) + "/run";
    fs::create_directories(runtime, ec);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace, ec);
    options.addEnv.push_back({"XDG_RUNTIME_DIR", runtime});
  }
  return platform::process::start(argv, options);
}

// Starts the watchdog of a new Calc (see watchOffice).  Without one Calc
// still ends with the last process that releases it.
void startWatchdog(long pid) {
  std::string program = state().watchdog;
  if (program.empty()) program = automation::registeredProgram("Excel.Application");
  if (program.empty()) return;
  platform::process::StartOptions options;
  options.outlivesStarter = true;  // it acts when the processes that use Calc are gone
  options.stdoutFile = "/dev/null";
  options.stderrFile = "/dev/null";
  platform::process::start({program, "--watch-calc", std::to_string(pid)}, options);
}

// Drops the link when the Calc of this process has ended (after a failed
// call the link itself is tried too: it fails before the process is gone).
// True from then until officeEnded tells it.
bool noteOfficeEnd(bool tryLink) {
  State& st = state();
  if (st.desktop.is()) {
    bool gone = !running(st.pid);
    if (!gone && tryLink) {
      try {
        st.desktop->getComponents();
      } catch (const css::uno::Exception&) {
        gone = true;
      }
    }
    if (gone) {
      st.desktop.clear();
      st.remote.clear();
      st.pid = 0;
      st.ended = true;
    }
  }
  return st.ended;
}

void registerClient(const OfficeSettings& s) {
  fs::create_directories(clientFolder(s));
  std::ofstream(clientFolder(s) + "/" + std::to_string(::getpid())) << ::getpid() << '\n';
}

// Another process of this user still uses Calc.
bool otherClients(const OfficeSettings& s) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(clientFolder(s), ec)) {
    long pid = std::atol(e.path().filename().c_str());
    if (pid == ::getpid()) continue;
    if (alive(pid)) return true;
    fs::remove(e.path(), ec);
  }
  return false;
}

bool anyVisibleDocument(const Reference<css::frame::XDesktop2>& desktop) {
  try {
    auto docs = desktop->getComponents()->createEnumeration();
    while (docs->hasMoreElements()) {
      Reference<css::frame::XModel> model(docs->nextElement(), css::uno::UNO_QUERY);
      if (!model.is() || !model->getCurrentController().is()) continue;
      Reference<css::awt::XWindow2> win(model->getCurrentController()->getFrame()->getContainerWindow(),
                                        css::uno::UNO_QUERY);
      if (win.is() && win->isVisible()) return true;
    }
  } catch (const css::uno::Exception&) {
    platform::logCaught("asking whether a window is visible");
  }
  return false;
}

// The socket files of LibreOffice's pipes that a process listens on (its
// UNO pipe and its single-instance pipe under "/tmp/OSL_PIPE_..."), found
// through the process's socket descriptors in the system's table of sockets.
std::vector<std::string> officePipeFiles(long pid) {
  std::vector<std::string> inodes;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = fs::read_symlink(fd.path(), ec).string();
    if (target.rfind("socket:[", 0) == 0 && target.size() > 9) inodes.push_back(target.substr(8, target.size() - 9));
  }
  std::vector<std::string> files;
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // Num RefCount Protocol Flags Type St Inode [Path]
    std::istringstream fields(line);
    std::string field, inode, path;
    for (int i = 0; i < 6 && fields >> field; ++i) {
    }
    fields >> inode >> path;
    if (path.rfind("/tmp/OSL_PIPE_", 0) == 0 && std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
      files.push_back(path);
  }
  return files;
}

void killOffice(const OfficeSettings& s, long pid) {
  if (!alive(pid)) return;
  // Calc ended by its process id leaves its pipes' files behind.
  const std::vector<std::string> pipes = officePipeFiles(pid);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  for (int i = 0; i < 100 && alive(pid); ++i) {
    platform::process::wait(pid, std::chrono::milliseconds(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (alive(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
  platform::process::wait(pid, std::chrono::milliseconds(500));
  if (running(pid)) return;
  clearOfficeTemp(s);
  std::error_code ec;
  for (const std::string& pipe : pipes) fs::remove(pipe, ec);
}

}  // namespace

OfficeSettings officeSettings() {
  OfficeSettings s;
  if (const char* p = std::getenv("KBX_CALC_PROFILE"); p && *p) s.profile = p;
  else s.profile = cacheFolder() + "/kobix-studio/calc-profile";
  if (const char* p = std::getenv("KBX_CALC_PIPE"); p && *p) s.pipe = p;
  else s.pipe = "kbx-calc-" + std::to_string(::getuid());
  const char* display = std::getenv("DISPLAY");
  s.windows = display && *display;
  return s;
}

namespace uno {

rtl::OUString fileUrl(const std::string& path) {
  std::error_code ec;
  std::string abs = fs::absolute(path, ec).lexically_normal().string();
  std::string url = "file://";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : abs) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return str(url);
}

std::string urlPath(const rtl::OUString& url) {
  std::string u = str(url);
  if (u.rfind("file://", 0) != 0) return {};
  std::string path;
  for (size_t i = 7; i < u.size(); ++i) {
    if (u[i] == '%' && i + 2 < u.size()) {
      path += static_cast<char>(std::stoi(u.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += u[i];
    }
  }
  return path;
}

std::string message(const css::uno::Exception& e) {
  if (noteOfficeEnd(true)) return kOfficeEndedMessage;
  std::string m = str(e.Message);
  return m.empty() ? "Calc reported an error" : m;
}

void fail(const std::string& text) { throw automation::Error(kSpreadsheetError, text); }
void fail(const css::uno::Exception& e) { fail(message(e)); }

Reference<css::frame::XDesktop2> desktop() {
  connectOffice();
  return state().desktop;
}

Reference<css::uno::XComponentContext> officeContext() {
  connectOffice();
  return state().remote;
}

}  // namespace uno

void connectOffice() {
  // A call on the link to a Calc that has just ended writes to a closed pipe:
  // that must come back as an error, not end this process.
  static const bool pipeSignalIgnored = [] {
    struct sigaction action {};
    if (::sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)pipeSignalIgnored;
  State& st = state();
  if (st.desktop.is()) {
    try {
      st.desktop->getComponents();  // the link is still up
      return;
    } catch (const css::uno::Exception&) {
      st.desktop.clear();
      st.remote.clear();
    }
  }
  const OfficeSettings s = officeSettings();
  // This process's own UNO start (its type and service lists read) needs no
  // Calc: it is done before the wait for another process that may be
  // starting Calc, not after it.
  localContext();
  ProfileLock lock(s);
  long pid = readPid(s);
  Reference<css::uno::XComponentContext> remote;
  if (pid) {
    // A busy Calc may miss one try; other processes use it, so it is only
    // taken for deaf after several seconds without an answer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kDeafSeconds);
    Backoff pause;
    while (!(remote = tryConnect(s)).is() && alive(pid) && std::chrono::steady_clock::now() < until) pause.wait();
  }
  if (!remote.is()) {
    if (pid) killOffice(s, pid);  // running but deaf
    pid = startOffice(s);
    if (pid <= 0) throw Error(automation::kCannotCreate, "Calc cannot be started");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectLimitSeconds);
    // A new profile makes Calc restart once (exit code 81); a Calc of the
    // same profile still shutting down makes the new one hand over to it and
    // end.  Either way it is started again, a few times at most.
    int restarts = 0;
    Backoff pause;
    while (!(remote = tryConnect(s)).is()) {
      if (!platform::process::isRunning(pid)) {
        platform::process::wait(pid, std::chrono::milliseconds(0));
        if (++restarts <= 3 && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          pid = startOffice(s);
          pause = Backoff();
          if (pid > 0) continue;
        }
        throw Error(automation::kCannotCreate, "Calc ended while starting");
      }
      if (std::chrono::steady_clock::now() > deadline) {
        killOffice(s, pid);
        throw Error(automation::kCannotCreate, "Calc did not answer within " +
                                                   std::to_string(kConnectLimitSeconds) + " s");
      }
      pause.wait();
    }
    std::ofstream(pidFile(s)) << pid << '\n';
    startWatchdog(pid);
  }
  try {
    st.desktop = css::frame::Desktop::create(remote);
  } catch (const css::uno::Exception& e) {
    throw Error(automation::kCannotCreate, "Calc cannot be reached: " + message(e));
  }
  st.remote = remote;
  st.pid = pid;
  if (!st.registered) registerClient(s);
  st.registered = true;
}

long officeProcessId() { return readPid(officeSettings()); }

void noteInstalledVersionSeen(const std::string& profileFolder) { writeProfileSettings(profileFolder, false); }

const char* const kOfficeEndedMessage =
    "Calc, the spreadsheet program, has ended unexpectedly; its open workbooks are lost. "
    "The next call starts it again.";

bool officeEnded() {
  noteOfficeEnd(false);
  return std::exchange(state().ended, false);
}

void setWatchdogProgram(const std::string& program) { state().watchdog = program; }

int watchOffice(long pid) {
  const OfficeSettings s = officeSettings();
  Reference<css::frame::XDesktop2> desktop;  // for the look at visible workbooks
  bool desktopFailureTold = false;           // the watch tries again each round; one line tells it
  auto pause = std::chrono::milliseconds(200);
  while (running(pid)) {
    std::this_thread::sleep_for(pause);
    pause = std::chrono::milliseconds(200);
    ProfileLock lock(s);
    if (readPid(s) != pid) break;  // ended, or replaced by another Calc
    if (otherClients(s)) continue;
    if (s.windows) {
      if (!desktop.is()) {
        if (auto remote = tryConnect(s); remote.is()) {
          try {
            desktop = css::frame::Desktop::create(remote);
          } catch (const css::uno::Exception&) {
            if (!std::exchange(desktopFailureTold, true)) platform::logCaught("reaching the office desktop");
          }
        }
      }
      // A workbook left visible for the user keeps Calc (looked at again
      // now and then: Calc ends once the user has closed it).
      if (desktop.is() && anyVisibleDocument(desktop)) {
        pause = std::chrono::seconds(2);
        continue;
      }
    }
    desktop.clear();
    killOffice(s, pid);
    std::error_code ec;
    fs::remove(pidFile(s), ec);
    break;
  }
  return 0;
}

void releaseOffice() {
  State& st = state();
  if (!st.registered) return;
  const OfficeSettings s = officeSettings();
  ProfileLock lock(s);
  std::error_code ec;
  fs::remove(clientFolder(s) + "/" + std::to_string(::getpid()), ec);
  st.registered = false;
  const bool keep = otherClients(s) || (s.windows && st.desktop.is() && anyVisibleDocument(st.desktop));
  st.desktop.clear();
  st.remote.clear();
  if (keep) return;
  // Calc's own terminate has crashed it: the process is ended instead.
  killOffice(s, readPid(s));
  fs::remove(pidFile(s), ec);
}

}  // namespace spreadsheet
