/*
 * Makes a fresh install of the workbench in scratch folders and drives it as a user would, through
 * the driver object the program registers for its windows. scratch() builds the install once per
 * test program; Workbench::start() then launches the program with a session's environment and
 * holds its driver, through which value() and call() send clicks, keys and questions. The free
 * functions string such calls into user steps such as placing, linking, importing and saving.
 * Waiting goes through waitFor(), and programs are recognised by the scratch HOME in their
 * environment, which also lets leftovers() tell what a finished run has left behind.
 */
#include "tests/e2e/InstalledWorkbench.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/ProgramFolders.h"
#include "platform/SystemInfo.h"
#include "platform/automation/Automation.h"
#include "platform/automation/RunningObjects.h"
#include "tests/support/ScratchFiles.h"

namespace installed {

namespace {


// QProcess and the event loop need an application object. It is made only when none exists and
// never deleted; argc and argv are static because Qt keeps references to them for the object's
// whole life.
QCoreApplication& app() {
  static int argc = 1;
  static char arg0[] = "e2e_installed_tests";
  static char* argv[] = {arg0, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  return *QCoreApplication::instance();
}

// The order matters: the old base is removed before its folders are made, and the folders exist
// before the install script runs with HOME and XDG_DATA_HOME pointing into them. A failed install
// is recorded as a test failure, but the paths are still returned.
Scratch makeScratch() {
  app();
  Scratch s;
  s.base = fs::path(KBX_E2E_SCRATCH);
  std::error_code ec;
  fs::remove_all(s.base, ec);
  s.home = s.base / "home";
  s.dataHome = s.base / "share";
  // Sockets live in the run-time folder: a short path keeps their names
  // within the socket address's length.
  char shortBase[] = "/tmp/kbx-e2e-XXXXXX";
  // mkdtemp writes the chosen name into shortBase itself, so the array is read after the call.
  // When it fails, a folder under the base is used instead.
  const fs::path run = ::mkdtemp(shortBase) ? fs::path(shortBase) : s.base / "short";
  // The short folder goes with the test program (the install stays in the
  // build folder for a look after a failure).
  static fs::path shortFolder;
  // atexit takes a plain function, so the lambda can capture nothing and reaches the path through
  // this static.
  shortFolder = run;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(shortFolder, ignored);
  });
  s.runtime = run / "run";
  s.tmp = run / "tmp";
  for (const fs::path& p : {s.home, s.dataHome, s.runtime, s.tmp}) fs::create_directories(p);
  // The XDG rules want the run-time folder open to its owner alone, mode 0700, whatever the umask
  // made of it.
  fs::permissions(s.runtime, fs::perms::owner_all, fs::perm_options::replace);
  s.kbxHome = s.dataHome / "kobix-studio";
  // Not created here: the program makes this folder at its first start, and makeUserRoot() takes
  // its presence as the sign that this has happened.
  s.userRoot = s.kbxHome / "Users" / platform::userName();
  s.boxes = s.base / "boxes.txt";
  s.askedBoxes = s.base / "asked-boxes.txt";
  // The install as ./kbx makes it.
  QProcess install;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("BUILD_DIR", KBX_BUILD_DIR);
  env.insert("HOME", QString::fromStdString(s.home.string()));
  env.insert("XDG_DATA_HOME", QString::fromStdString(s.dataHome.string()));
  install.setProcessEnvironment(env);
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start("/bin/bash", {QString(KBX_SOURCE_DIR) + "/scripts/install.sh"});
  // The wait is in milliseconds, so the script gets ten minutes.
  if (!install.waitForFinished(600000) || install.exitCode() != 0) {
    ADD_FAILURE() << "scripts/install.sh failed:\n" << install.readAll().toStdString();
  }
  // The test's own look-ups of the program's active objects go to the table
  // the program writes in its run-time folder.
  s.runningObjects = s.runtime / ("kbx-rot-" + std::to_string(::getuid()));
  // This sets the variable for the test process itself. The workbench gets its environment from
  // start(), which leads it to the same place through XDG_RUNTIME_DIR.
  setenv("KBX_ROT_DIR", s.runningObjects.c_str(), 1);
  return s;
}

}  // namespace

// The static local runs the install at the first call and hands the same paths to every later one,
// so tests of one program share the install and must reset the user's data themselves, as
// makeNewUser() does.
const Scratch& scratch() {
  static const Scratch s = makeScratch();
  return s;
}

// The condition is asked before the clock, so it runs at least once and a condition already met
// succeeds even with no time given. A slow condition can overrun the limit, as the clock is read
// only between two askings.
bool waitFor(const std::function<bool()>& done, double seconds) {
  app();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Handling Qt's events between the checks lets QProcess take in the child's output and notice
    // its end; without it running() could stay true for a dead program.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// User and system time together, turned from clock ticks into seconds: 250 and 50 ticks at 100 a
// second give 3.0. The result is -1 when the process is gone. Parsing starts after the last ')',
// since the program name before it may itself hold spaces and brackets.
double cpuSeconds(long pid) {
  const std::string stat = testsupport::readFile(fs::path("/proc") / std::to_string(pid) / "stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // After the name: state (3) ... utime (14), stime (15).
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Finds programs by the HOME they were started with, which children inherit, so helpers of the
// workbench are found too. The test program itself is left out. The entry's closing NUL keeps
// /x/home from matching /x/home2.
std::vector<long> processesWithHome(const fs::path& home) {
  const std::string needle = "HOME=" + home.string() + std::string(1, '\0');
  // A checkout mounted over the same path in another mount namespace runs
  // its own copy of these tests with the same scratch paths: only the
  // processes of this namespace are this test's.
  std::error_code ec;
  const fs::path ownMounts = fs::read_symlink("/proc/self/ns/mnt", ec);
  std::vector<long> found;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(name);
    if (pid == ::getpid() || !platform::process::isAlive(pid)) continue;
    std::error_code nsError;
    // A link that cannot be read gives an empty path, which differs from ownMounts, so the process
    // is passed over. If the test's own link could not be read, the namespace is not compared.
    if (!ownMounts.empty() && fs::read_symlink(e.path() / "ns" / "mnt", nsError) != ownMounts) continue;
    // Entries of environ are separated by NULs. The one put in front lets the first entry match as
    // well, and asking for a NUL before HOME= keeps XDG_DATA_HOME= from matching.
    const std::string env = std::string(1, '\0') + testsupport::readFile(e.path() / "environ");
    if (env.find(std::string(1, '\0') + needle) != std::string::npos) found.push_back(pid);
  }
  return found;
}

// Each program registers its driver under its own process number, for example KBX.UiDriver.4321.
// Null means that no driver could be reached, which callers treat as an ordinary case.
automation::ObjectPtr driverOf(long pid) {
  try {
    return automation::getActiveObject("KBX.UiDriver." + std::to_string(pid));
  } catch (const automation::Error&) {
    return nullptr;
  }
}

// Compares the file name behind the exe link, so a script would show up under its interpreter's
// name. A process that ends during the look gives an empty path and does not match.
std::vector<long> programProcesses(const fs::path& home, const std::string& program) {
  std::vector<long> out;
  std::error_code ec;
  for (long pid : processesWithHome(home))
    if (fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec).filename() == program)
      out.push_back(pid);
  return out;
}

Workbench::Workbench() { app(); }

// The driver is let go before the program is ended. A program still running gets SIGTERM and 20
// seconds, then SIGKILL, so that a failed test leaves no workbench for the next one. Afterwards
// the collected output goes to the common log and is searched for crashed routines.
Workbench::~Workbench() {
  driver_.reset();
  if (running()) {
    process_.terminate();
    if (!process_.waitForFinished(20000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // No process number means the program never started, so there is no output to keep.
  if (pid_ == 0) return;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string said = output();
  std::ofstream(programsOutput(), std::ios::app | std::ios::binary)
      << "==== " << (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("?")) << "\n"
      << said;
  // A routine whose process crashed (the loader's line for it) fails the
  // test, whatever the workbench made of the failed run.
  for (size_t at = said.find("kbxDllHost: "); at != std::string::npos; at = said.find("kbxDllHost: ", at + 1)) {
    // On a last line without a newline, find gives npos and the oversized length is cut to the
    // rest of the text.
    const std::string line = said.substr(at, said.find('\n', at) - at);
    if (line.find(") ended by signal ") != std::string::npos) ADD_FAILURE() << "a routine's process crashed: " << line;
  }
}

// True only once the program runs, its driver answers from the right process and the main window
// is shown. On false the caller still has output() to report.
bool Workbench::start() {
  const Scratch& s = scratch();
  // A login shell's environment: what a user's session gives every program,
  // the scratch folders in place of the user's own.
  QProcessEnvironment env;
  auto put = [&](const char* name, const std::string& value) { env.insert(name, QString::fromStdString(value)); };
  put("HOME", s.home.string());
  put("USER", platform::userName());
  put("LOGNAME", platform::userName());
  put("SHELL", "/bin/bash");
  put("PATH", "/usr/local/bin:/usr/bin:/bin");
  put("LANG", "C.UTF-8");
  put("XDG_DATA_HOME", s.dataHome.string());
  put("XDG_RUNTIME_DIR", s.runtime.string());
  put("TMPDIR", s.tmp.string());
  put("QT_QPA_PLATFORM", "offscreen");
  // The program's own test hooks: its windows driven, its message boxes
  // written to a file and answered with their default buttons (or, left
  // unanswered, written to another file as they are asked).
  put("KBX_UI_DRIVER", "1");
  if (boxesAnswered_) {
    put("KBX_MSGBOX_LOG", s.boxes.string());
  } else {
    // A file from an earlier start would upset exitWithoutSave(), which counts the asked boxes
    // from zero. The log of answered boxes is not cleared here, so tests compare its size before
    // and after a step.
    fs::remove(s.askedBoxes);
    put("KBX_MSGBOX_ASKED", s.askedBoxes.string());
  }
  // Put in last, so a test's own values replace the ones above.
  for (const auto& [name, value] : extraEnvironment_) put(name.c_str(), value);
  process_.setProcessEnvironment(env);
  process_.setWorkingDirectory(QString::fromStdString(s.home.string()));
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // exec replaces the login shell by the program, so the process number QProcess knows is the
  // workbench's own; the check of the driver below depends on that. The path travels as $0 and
  // needs no quoting inside the command.
  process_.start("/bin/bash", {"-l", "-c", "exec \"$0\"", QString::fromStdString((s.kbxHome / "KBX").string())});
  if (!process_.waitForStarted(30000)) return false;
  pid_ = process_.processId();
  const bool connected = waitFor(
      [&] {
        // Ends the wait early when the program has died, so the checks after the wait must ask
        // again whether it runs.
        if (!running()) return true;
        try {
          driver_ = automation::getActiveObject("KBX.UiDriver");
          // The plain name KBX.UiDriver does not say which process registered it, so the object
          // counts only when it belongs to the process just started.
          return automation::serverProcessId(driver_) == pid_;
        } catch (const automation::Error&) {
          driver_.reset();
          return false;
        }
      },
      120);
  if (!connected || !running() || !driver_) return false;
  return waitShown("frmMain", 120);
}

// Ends the program through its File menu and gives its exit code, or -1 with a failure when it
// still runs after 60 seconds. A program that has already ended just gives its code.
int Workbench::exit() {
  if (!running()) return process_.exitCode();
  trigger("frmMain/mnuFileExit");
  if (!waitFor([&] { return !running(); }, 60)) {
    ADD_FAILURE() << "the workbench did not end; its windows:\n" << call("Windows", {true});
    driver_.reset();
    return -1;
  }
  driver_.reset();
  return running() ? -1 : process_.exitCode();
}

namespace {
// The lines of a text, each split at its tabs.
std::vector<std::vector<std::string>> tabbedLines(const std::string& text) {
  // getline drops an empty field at the end of a line but keeps one in the middle, so lines can
  // differ in length and callers check the size before they index.
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string f; std::getline(parts, f, '\t');) fields.push_back(f);
    lines.push_back(fields);
  }
  return lines;
}
}  // namespace

// Answers the boxes of the exit itself, the save question with No and others with Yes. It needs a
// start with the boxes left unanswered, since only then does the program write them to the file
// that askedBoxes() reads.
int Workbench::exitWithoutSave() {
  if (!running()) return process_.exitCode();
  trigger("frmMain/mnuFileExit");
  size_t answered = 0;
  const bool ended = waitFor(
      [&] {
        if (!running()) return true;
        // A box is answered once its text has been asked.
        const std::vector<std::string> asked = askedBoxes();
        // answered is the number of boxes dealt with so far and the index of the next text. After
        // one answer with one text on file, 1 <= 1 means that no new box has come yet.
        if (asked.size() <= answered) return false;
        try {
          std::string box;
          // When several message boxes are listed, the last one is taken.
          for (const auto& f : tabbedLines(call("Windows")))
            if (f.size() >= 3 && f[1] == "QMessageBox") box = f[2];
          if (box.empty()) return false;
          const bool save = asked[answered].find("保存しますか") != std::string::npos;
          const std::string button = save ? "いいえ(&N)" : "はい(&Y)";
          // The driver addresses a button by its place among the push buttons, so only those are
          // counted: with Yes, No and Cancel in that order, No is found at 1.
          int index = 0, found = -1;
          for (const auto& f : tabbedLines(call("Describe", {box})))
            if (f.size() >= 3 && f[1] == "QPushButton") {
              if (f[2] == button) found = index;
              ++index;
            }
          if (found < 0) return false;
          click(box + "/QPushButton[" + std::to_string(found) + "]");
          // Counted only after the click went through; a click that throws leaves the box to be
          // tried again.
          ++answered;
        } catch (const automation::Error& e) {
          // The program ended under the call; any other refusal is the test's.
          if (running()) ADD_FAILURE() << "answering the boxes of the exit: " << e.what();
          return !running();
        }
        // An answer does not finish the wait, as another box may follow; only the program's end
        // does.
        return false;
      },
      120);
  if (!ended) {
    ADD_FAILURE() << "the workbench did not end; its windows:\n" << call("Windows", {true});
    driver_.reset();
    return -1;
  }
  driver_.reset();
  return process_.exitCode();
}

// The common way to the driver. An error is thrown again with its number kept and the member, the
// program's state and its output added, so callers can still tell errors apart by number.
automation::Variant Workbench::value(const std::string& member, automation::Args args) {
  if (!driver_) throw automation::Error(automation::kObjectRequired, "the workbench is not running");
  try {
    return automation::call(driver_, member, args);
  } catch (const automation::Error& e) {
    // Which call failed, and how the program stands, for the test's report.
    throw automation::Error(e.number(), e.what() + std::string(" (the workbench's driver, member ") + member +
                                            (running() ? "; the program still runs)" : "; the program has ended)") +
                                            "\n" + output());
  }
}

std::string Workbench::call(const std::string& member, automation::Args args) {
  return value(member, std::move(args)).toString();
}

std::vector<std::string> Workbench::items(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(call("Items", {path}));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool Workbench::settle(double seconds) {
  if (!driver_) throw automation::Error(automation::kObjectRequired, "the workbench is not running");
  return installed::settle(driver_, seconds);
}

// Waits until the program reports itself idle, then reads the input errors it collected. Errors
// fail the test here even if the caller ignores the result; running out of time shows only in the
// false returned.
bool settle(const automation::ObjectPtr& driver, double seconds) {
  const bool done = waitFor([&] { return automation::call(driver, "Busy").toLong() == 0; }, seconds);
  const std::string errors = automation::call(driver, "Errors").toString();
  EXPECT_EQ(errors, "") << "input the program could not take";
  return done && errors.empty();
}

// For steps that may close the program. A driver that fails counts as success if the process is
// gone within 30 seconds.
bool settleOrEnded(const automation::ObjectPtr& driver, long pid, double seconds) {
  try {
    return settle(driver, seconds);
  } catch (const automation::Error& e) {
    // The driver fails while the program ends: give it the time to go.
    if (waitFor([&] { return !platform::process::isAlive(pid); }, 30)) return true;
    ADD_FAILURE() << "program " << pid << " still runs, but its driver failed: " << e.what();
    return false;
  }
}

// The wait stops as soon as the program ends, and the result is then false: a window of a dead
// program is not shown.
bool Workbench::waitShown(const std::string& path, double seconds) {
  return waitFor([&] { return !running() || exists(path); }, seconds) && running();
}

// Unlike waitShown(), an ended program counts as success here, so a caller to whom that matters
// checks running() as well.
bool Workbench::waitGone(const std::string& path, double seconds) {
  return waitFor([&] { return !running() || !exists(path); }, seconds);
}

std::string Workbench::messages() {
  // A window of its own, or docked in the main window.
  for (const char* path : {"msgWndFrm/rtBox", "frmMain/msgWndFrm/rtBox"})
    if (exists(path)) return text(path);
  return "";
}

// Searches the whole text, so a line left by an earlier step satisfies it at once.
bool Workbench::waitMessage(const std::string& part, double seconds) {
  return waitFor([&] { return !running() || messages().find(part) != std::string::npos; }, seconds) && running();
}

namespace {
// The texts of a file of boxes, each ended by a line "----".
std::vector<std::string> boxTexts(const fs::path& file) {
  // A text counts only when its closing line is there, so a box still being written is not seen.
  // The mark is 6 characters long: in "A\n----\nB\n----\n" the first ends at 1 and the second
  // starts at 7.
  std::vector<std::string> out;
  const std::string all = testsupport::readFile(file);
  size_t at = 0;
  for (size_t end; (end = all.find("\n----\n", at)) != std::string::npos; at = end + 6)
    out.push_back(all.substr(at, end - at));
  return out;
}
}  // namespace

std::vector<std::string> Workbench::boxes() const { return boxTexts(scratch().boxes); }

std::vector<std::string> Workbench::askedBoxes() const { return boxTexts(scratch().askedBoxes); }

// readAll() hands out the bytes once, so they are gathered in output_ and every call gives the
// whole output since the start.
std::string Workbench::output() {
  output_ += process_.readAll().toStdString();
  return output_;
}

// Lets the program make the user's folder by one start and a normal exit; an existing folder is
// left as it is.
bool makeUserRoot() {
  const Scratch& s = scratch();
  if (fs::exists(s.userRoot)) return true;
  Workbench first;
  if (!first.start()) {
    ADD_FAILURE() << first.output();
    return false;
  }
  EXPECT_EQ(first.exit(), 0) << first.output();
  return fs::exists(s.userRoot);
}

// Removes the user's data and settings so that the next start is a first one. No workbench may be
// running, as its files would vanish under it.
bool makeNewUser() {
  const Scratch& s = scratch();
  fs::remove_all(s.userRoot);
  fs::remove_all(s.home / ".config" / "kobix-studio");
  return makeUserRoot();
}

std::string icon(int key) { return "frmMain/Picture2/UsrIcon1_" + std::to_string(key) + "/Image1"; }

std::set<int> icons(Workbench& w) {
  std::set<int> keys;
  std::istringstream in(w.call("Describe", {"frmMain/Picture2"}));
  // The prefix is 9 characters long and the key runs to the tab: in "UsrIcon1_12" with a tab at
  // 11, two characters are taken and give 12.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("UsrIcon1_", 0) == 0) keys.insert(std::stoi(line.substr(9, line.find('\t') - 9)));
  return keys;
}

// Picks the item in the browser, then clicks the spot on the sheet. The new icon is found by
// comparing the keys before and after; 0 means none appeared. It looks once, whereas newIcon()
// goes on waiting.
int place(Workbench& w, const std::string& item, int x, int y) {
  const std::set<int> before = icons(w);
  w.clickItem("frmMain/TreeView1", item);
  w.clickAt("frmMain/Picture2", x, y);
  w.settle();
  for (int k : icons(w))
    if (!before.count(k)) return k;
  return 0;
}

// Gives 0 when the time runs out or the program ends. If several icons are new, the highest key
// wins, because the set is walked in rising order.
int newIcon(Workbench& w, const std::set<int>& before, double seconds) {
  int made = 0;
  waitFor(
      [&] {
        for (int k : icons(w))
          if (!before.count(k)) made = k;
        return made > 0 || !w.running();
      },
      seconds);
  return made;
}

// The keys are noted before the drop, so the new icon can be told from the old ones. A kind is
// given just when the program will ask for one; with an empty kind, no choice window is waited
// for.
int drop(Workbench& w, const fs::path& file, int x, int y, const std::string& kind) {
  const std::set<int> before = icons(w);
  w.call("DropFiles", {"frmMain/Picture2", x, y, file.string()});
  if (!kind.empty()) {
    if (!w.waitShown("frmSelExtensionName/List1", 30)) {
      ADD_FAILURE() << "no choice of the file's kind; windows:\n" << w.call("Windows", {true}) << w.call("Errors");
      return 0;
    }
    w.clickItem("frmSelExtensionName/List1", kind);
  }
  w.settle();
  return newIcon(w, before);
}

bool importData(Workbench& w, int key) {
  w.click(icon(key), 2);
  if (!w.waitShown("Data Import*")) {
    ADD_FAILURE() << "no import window\n" << stateOf(w);
    return false;
  }
  w.click("Data Import*/Command2");
  return w.settle() && w.waitGone("Data Import*");
}

// A false settle is not passed on, but refused input has by then been recorded as a failure.
void link(Workbench& w, int from, int to) {
  w.drag(icon(from), "middle", icon(to));
  w.settle();
}

void iconCommand(Workbench& w, int key, const std::string& menu, const std::string& command) {
  w.clickAt(icon(key), -1, -1, "right");
  if (!w.waitShown(menu)) {
    ADD_FAILURE() << "no menu " << menu << "; windows:\n" << w.windows();
    return;
  }
  w.clickItem(menu, command);
  w.settle();
}

// Returns without settling, so the caller can act while the read is under way. The ASSERTs leave
// only this function; callers need ASSERT_NO_FATAL_FAILURE to stop with it.
void readInTheSameForm(Workbench& w, int data) {
  w.clickAt(icon(data), -1, -1, "right");
  ASSERT_TRUE(w.waitShown("mnuWindowFile")) << w.windows();
  w.clickItem("mnuWindowFile", "再取り込み");
  ASSERT_TRUE(w.waitShown("mnuDataRR")) << w.windows();
  w.clickItem("mnuDataRR", "mnuDataReRead");  // 同形式
}

// The window argument states whether the program has to ask where to save, and either surprise is
// a failure. Messages are searched from their length before the command, so the line of an earlier
// save is not taken for this one.
bool saveProject(Workbench& w, SaveWindow window) {
  const std::string dialog = "オブジェクトパス選択";
  const size_t before = w.messages().size();
  const auto saved = [&] { return w.messages().find("に保存されました。", before) != std::string::npos; };
  // Always gives false, so a failure can be recorded and returned in one statement. stateOf()
  // needs a live driver, hence the plain output for an ended program.
  const auto failed = [&](const std::string& what) {
    ADD_FAILURE() << what << "\n" << (w.running() ? stateOf(w) : "the program has ended:\n" + w.output());
    return false;
  };
  w.trigger("frmMain/mnuProjSave");
  // The save's line, or first the window that asks where.
  if (!waitFor([&] { return !w.running() || saved() || w.exists(dialog); }, 300) || !w.running())
    return failed("no save by the menu");
  if (!saved()) {
    if (window == SaveWindow::DoesNotShow) return failed("the save of a project saved before asked where");
    w.click(dialog + "/QPushButton[0]");
    if (!w.settle() || !w.waitGone(dialog)) return failed("the save window stays");
    if (!waitFor([&] { return !w.running() || saved(); }, 300) || !w.running()) return failed("no save after the window");
  } else if (window == SaveWindow::Shows) {
    return failed("the save of a new project did not ask where");
  }
  return w.settle() || failed("the save's input was not all taken");
}

// After a failed save the program is left running; the destructor of Workbench ends it.
int saveAndExit(Workbench& w, SaveWindow window) {
  if (!saveProject(w, window)) return -1;
  return w.exit();
}

// Returns the number of answered boxes before OK was pressed, so the caller can look at those that
// came after. A step that fails also returns 0, told apart by the failure recorded with it.
size_t saveAsText(Workbench& w, int key, const fs::path& target, IconMenu menu) {
  const bool data = menu == IconMenu::Data;
  const std::string iconMenu = data ? "mnuWindowFile" : "mnuPrjIconFunc";
  const std::string saveMenu = data ? "mnuDataSave" : "mnuPrjIconFuncSaveAAA";
  w.clickAt(icon(key), -1, -1, "right");
  // The comma lets one statement record the failure and then return 0.
  if (!w.waitShown(iconMenu)) return ADD_FAILURE() << "no icon menu\n" << w.windows(), 0;
  w.clickItem(iconMenu, data ? "保存" : "結果の保存");
  if (!w.waitShown(saveMenu)) return ADD_FAILURE() << "no save menu\n" << w.windows(), 0;
  w.clickItem(saveMenu, data ? "mnuDataSaveText" : "mnuPrjIconFuncSave");
  const std::string dialog = "KobixStudio テキストファイルへの保存";
  if (!w.waitShown(dialog)) return ADD_FAILURE() << "no save window\n" << w.windows(), 0;
  const size_t boxesBefore = w.boxes().size();
  w.type(dialog + "/filePath", target.string());
  w.click(dialog + "/cmdOK");
  EXPECT_TRUE(w.settle());
  EXPECT_TRUE(w.waitGone(dialog)) << w.windows() << w.messages();
  return boxesBefore;
}

// bench is the driver of the program that shows the tree window, not the workbench's. The table
// must have the columns 種類, 長さ and 重さ.
void growTree(Workbench& w, const automation::ObjectPtr& bench) {
  const std::string window = "Decision Tree";
  ASSERT_TRUE(waitFor([&] { return automation::call(bench, "Exists", {window + "/lstInputs"}).toBool(); }, 60))
      << stateOf(w);
  automation::call(bench, "ClickItem", {window + "/cmbTarget", "種類", "left", 1});
  for (const char* column : {"長さ", "重さ"}) {
    automation::call(bench, "ClickItem", {window + "/lstInputs", column, "left", 1});
    automation::call(bench, "Key", {window + "/lstInputs", "Space"});
  }
  // The choices must have been taken in before OK is pressed. Nothing is waited for after OK; the
  // caller watches for the result.
  ASSERT_TRUE(waitFor([&] { return automation::call(bench, "Busy").toLong() == 0; }, 60));
  ASSERT_EQ(automation::call(bench, "Errors").toString(), "");
  automation::call(bench, "Click", {window + "/cmdOK", -1, -1, "left", 1});
}

int placeAddOn(Workbench& w, const std::string& item, int x, int y) {
  const std::set<int> before = icons(w);
  w.clickItem("frmMain/TreeView1", "アドオン\\" + item);
  w.clickAt("frmMain/Picture2", x, y);
  w.settle();
  return newIcon(w, before);
}

// Looks at the processes of the moment, so a program not yet started counts as gone. False when
// the time runs out or the workbench itself ends.
bool waitServersGone(Workbench& w, const std::vector<std::string>& programs, double seconds) {
  return waitFor(
             [&] {
               if (!w.running()) return true;
               for (const std::string& p : programs)
                 if (!programProcesses(scratch().home, p).empty()) return false;
               return true;
             },
             seconds) &&
         w.running();
}

// Gives the driver of the process that shows the window. When none does, the result is null and
// pid keeps the caller's value.
automation::ObjectPtr programWindow(Workbench& w, const std::string& program, const std::string& window, long& pid) {
  automation::ObjectPtr driver;
  waitFor(
      [&] {
        for (long p : programProcesses(scratch().home, program)) {
          // The workbench starts the program for short steps too (a node
          // made, its inputs asked): one that ends under the look is not
          // the one showing the window.
          try {
            if (auto d = driverOf(p); d && automation::call(d, "Exists", {window}).toBool()) {
              driver = d;
              pid = p;
              return true;
            }
          } catch (const automation::Error&) {
          }
        }
        return !w.running();
      },
      120);
  return driver;
}

// A report for failure messages. The workbench's driver must be connected, or the call throws;
// trouble with another program's driver is written into the report instead.
std::string stateOf(Workbench& w) {
  std::string out = "messages:\n" + w.messages() + "\nwindows:\n" + w.call("Windows", {true});
  for (long pid : processesWithHome(scratch().home)) {
    std::error_code ec;
    out += "process " + std::to_string(pid) + " " +
           fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec).filename().string() + "\n";
    if (pid == w.pid()) continue;
    if (auto d = driverOf(pid)) {
      try {
        const std::string windows = automation::call(d, "Windows", {true}).toString();
        out += windows + "\n";
        // What a modal window of the program says (a message box waits there).
        std::istringstream lines(windows);
        for (std::string line; std::getline(lines, line);) {
          std::vector<std::string> f;
          std::istringstream fields(line);
          for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
          // An entry without a name in its first field is addressed by its third.
          if (f.size() >= 5 && f[3] == "1" && f[4] == "visible")
            out += automation::call(d, "Describe", {f[0].empty() ? f[2] : f[0]}).toString() + "\n";
        }
      } catch (const std::exception& e) {
        out += std::string(e.what()) + "\n";
      }
    }
  }
  for (const std::string& box : w.boxes()) out += "box: " + box + "\n";
  return out;
}

// The process number keeps test programs that run at the same time on separate pipes, and so on
// separate Calcs.
std::string calcPipe() { return "kbx-e2e-" + std::to_string(::getpid()); }

// The socket file the office makes for a named pipe: user 1000 and process 4321 give
// /tmp/OSL_PIPE_1000_kbx-e2e-4321.
fs::path calcPipeFile() { return "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + calcPipe(); }

// Changes the test's own environment, so a Calc reached from here uses the workbench's pipe and
// profile. It has to run before the first connection.
void useWorkbenchCalc() {
  const Scratch& s = scratch();
  ::setenv("KBX_CALC_PIPE", calcPipe().c_str(), 1);
  ::setenv("KBX_CALC_PROFILE", (s.home / ".cache" / "kobix-studio" / "calc-profile").c_str(), 1);
  ::unsetenv("DISPLAY");
}

std::vector<fs::path> filesUnder(const fs::path& root) {
  // The running program makes and removes its temp folders meanwhile: a
  // folder gone under the walk starts the walk again.
  for (int walk = 0;; ++walk) {
    std::vector<fs::path> files;
    std::error_code ec;
    auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // A separate code, so that a file gone before its type is read does not look like a broken
      // walk.
      std::error_code typeError;
      if (it->is_regular_file(typeError)) files.push_back(it->path());
    }
    // After 100 repeats the list is returned as far as it got; a root that does not exist ends
    // this way with an empty list.
    if (!ec || walk >= 100) return files;
  }
}

fs::path savedProject() { return scratch().userRoot / "プロジェクト" / "Project1.pr0"; }

// A missing file and an empty one both give 0.
uintmax_t sizeOf(const fs::path& file) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// A missing file gets the earliest time, so newestFile() does not prefer it to one that exists.
fs::file_time_type timeOf(const fs::path& file) {
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(file, ec);
  return ec ? fs::file_time_type::min() : time;
}

// Searches all the user's folders and gives an empty path when nothing matches. The caller's head
// should end in the dot: "qelNode1." does not match the files of node 12, which "qelNode1" would.
fs::path newestFile(const std::string& head, const std::string& tail) {
  fs::path best;
  for (const fs::path& file : filesUnder(scratch().userRoot)) {
    const std::string name = file.filename().string();
    if (name.rfind(head, 0) != 0 || name.size() < tail.size() ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    if (best.empty() || timeOf(file) > timeOf(best)) best = file;
  }
  return best;
}

// Gives the test process program folders apart from the user's, so that its reading does not mix
// with the temp/ds folder that leftovers() checks.
bool readSheet(const fs::path& qdt, dslib::DataSheet& sheet) {
  const fs::path reader = scratch().base / "reader";
  fs::create_directories(reader / "temp" / "ds");
  platform::setProgramFolders(reader.string(), "");
  return sheet.read_from_binary_file(qdt.string());
}

// Counts without overlap, so "aa" is found twice in "aaaa". The part must not be empty, because
// its length is the step forward.
size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// to_chars writes the shortest text that reads back as the same number, so 3.0 becomes "3" and
// 120.5 stays "120.5", as a CSV file holds them.
std::string cellText(const automation::Variant& v) {
  if (v.type() == automation::VarType::Double) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v.toDouble()).ptr;
    return std::string(text, end);
  }
  return v.toString();
}

std::vector<std::string> errorLines(const std::string& output) {
  // Matches a line that opens with a source place, such as "Sheet.cpp:12 text".
  static const std::regex caught(R"(^\S+\.(cpp|h|cc):[0-9]+ \S)");
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::string lower = line;
    // The cast is needed because tolower is undefined for negative values, which the bytes of
    // Japanese text can be where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::regex_search(line, caught) || lower.find("error") != std::string::npos ||
        line.find("失敗") != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

fs::path programsOutput() { return scratch().base / "programs-output.log"; }

// Only the names directly in the folder; subfolders such as ds are left out. A missing folder
// gives an empty set.
std::set<std::string> tempFiles() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(scratch().userRoot / "temp", ec))
    if (!e.is_directory(ec)) names.insert(e.path().filename().string());
  return names;
}

// Limits the programs running now; ones they start later inherit the limit. A negative size lifts
// it again.
bool limitFileSizes(long bytes) {
  const rlim_t cap = bytes < 0 ? RLIM_INFINITY : static_cast<rlim_t>(bytes);
  bool all = true;
  for (long pid : processesWithHome(scratch().home)) {
    rlimit current{};
    if (::prlimit(static_cast<pid_t>(pid), RLIMIT_FSIZE, nullptr, &current) != 0) continue;  // gone meanwhile
    // Only the soft limit changes. The hard one stays, since an ordinary user could not raise it
    // again afterwards.
    const rlimit wanted{cap, current.rlim_max};
    // The call stands before && so that it is made for each process even after one has failed.
    all = ::prlimit(static_cast<pid_t>(pid), RLIMIT_FSIZE, &wanted, nullptr) == 0 && all;
  }
  return all;
}

// An empty list means that nothing is left. Programs need a moment to go after the exit, so tests
// ask this inside waitFor().
std::vector<std::string> leftovers() {
  const Scratch& s = scratch();
  std::vector<std::string> left;
  for (long pid : processesWithHome(s.home)) {
    std::error_code ec;
    left.push_back("process " + std::to_string(pid) + " " +
                   fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec).filename().string());
  }
  // The table of active objects is the user's; the program's entries go.
  for (const fs::path& folder : {s.tmp, s.runtime, s.runningObjects}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      // The table lies inside the run-time folder; the folder itself is no leftover, and its
      // entries are listed by the loop's third turn.
      if (e.path() == s.runningObjects) continue;
      std::string line = e.path().string();
      // An entry names the program that left it (its third line).
      if (e.path().extension() == ".active") {
        std::ifstream in(e.path());
        std::string pid, socket, program;
        if (std::getline(in, pid) && std::getline(in, socket) && std::getline(in, program))
          line += " (" + fs::path(program).filename().string() + ")";
      }
      left.push_back(line);
    }
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.userRoot / "temp" / "ds", ec))
    left.push_back("data store " + e.path().filename().string());
  return left;
}

}  // namespace installed
