#pragma once
// The installed workbench as a user has it: the tree scripts/install.sh makes
// (once per test program) in a scratch XDG_DATA_HOME, started as a program of
// its own from a login shell with a scratch HOME, offscreen, and driven
// through its windows over its UI driver (KBX.UiDriver).  Nothing of the test
// process reaches the program but the login shell's environment and the
// scratch folders.
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/Object.h"
#include "plugins/dslib/DataSheet.h"

namespace installed {

namespace fs = std::filesystem;

// The scratch folders of the test program and the install made in them.
struct Scratch {
  fs::path base;         // everything below is under it
  fs::path home;         // HOME
  fs::path dataHome;     // XDG_DATA_HOME
  fs::path runtime;      // XDG_RUNTIME_DIR
  fs::path runningObjects;  // the user's table of active objects in it
  fs::path tmp;          // TMPDIR
  fs::path kbxHome;      // the install: dataHome/kobix-studio
  fs::path userRoot;     // kbxHome/Users/<user>
  fs::path boxes;        // where the program's message boxes are written
  fs::path askedBoxes;   // where the boxes left unanswered are written
};
// Made and installed on first use; the same for every test of the program.
const Scratch& scratch();

// Waits, serving the test's own events, until done() or the deadline.
bool waitFor(const std::function<bool()>& done, double seconds);

// CPU seconds (user and system) a process has used, or -1 when it is gone.
double cpuSeconds(long pid);
// Live processes (no zombies) other than this one, in this one's mount
// namespace, whose environment carries HOME=home.
std::vector<long> processesWithHome(const fs::path& home);

// The driver of another program the workbench started (its process id),
// or null when it has none.
automation::ObjectPtr driverOf(long pid);
// Waits until a program's driver has done its queued input; false (and a
// failure) when it has not by then or some input found no widget.
bool settle(const automation::ObjectPtr& driver, double seconds = 30);
// The same after input that may end the program (an answer that ends its
// run and so its client): true too when the program has ended under the
// wait.
bool settleOrEnded(const automation::ObjectPtr& driver, long pid, double seconds = 30);
// The processes of a program (by its file name) that carry HOME=home.
std::vector<long> programProcesses(const fs::path& home, const std::string& program);

// One run of the installed workbench.
class Workbench {
 public:
  Workbench();
  ~Workbench();  // ends a run still going (a failed test)
  // Starts the program and waits until its main window shows.
  bool start();
  // The main menu's "終了" and the wait for the process to end; its exit code.
  int exit();
  // The same, with the boxes shown (a start after leaveBoxesUnanswered):
  // "いいえ" clicked in the question whether to save a project, "はい" in
  // every other box, as a user who leaves without saving answers them.
  int exitWithoutSave();
  long pid() const { return pid_; }
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // After the end: the signal that ended the program, 0 when it exited.
  int endSignal() const { return process_.exitStatus() == QProcess::CrashExit ? process_.exitCode() : 0; }

  // The driver's members (see platform/automation/gui/UiDriver.h).
  std::string call(const std::string& member, automation::Args args = {});
  automation::Variant value(const std::string& member, automation::Args args = {});
  std::string text(const std::string& path) { return call("Text", {path}); }
  std::vector<std::string> items(const std::string& path);
  bool exists(const std::string& path) { return value("Exists", {path}).toBool(); }
  void click(const std::string& path, int count = 1) { call("Click", {path, -1, -1, "left", count}); }
  void clickAt(const std::string& path, int x, int y, const std::string& button = "left", int count = 1) {
    call("Click", {path, x, y, button, count});
  }
  void clickItem(const std::string& path, const std::string& item, int count = 1) {
    call("ClickItem", {path, item, "left", count});
  }
  // A cell of a table by its row and column (from 0), empty ones too.
  void clickCell(const std::string& path, int row, int col, int count = 1) {
    call("ClickCell", {path, row, col, "left", count});
  }
  void trigger(const std::string& path) { call("Trigger", {path}); }
  void type(const std::string& path, const std::string& text) { call("Type", {path, text}); }
  void drag(const std::string& from, const std::string& button, const std::string& to, int toX = -1, int toY = -1) {
    call("Drag", {from, -1, -1, button, to, toX, toY});
  }
  void dragItem(const std::string& from, const std::string& item, const std::string& to, int toX, int toY) {
    call("DragItem", {from, item, "left", to, toX, toY});
  }
  // Waits until the queued input is done and, when given, the window or
  // widget of the path shows.
  bool settle(double seconds = 30);
  bool waitShown(const std::string& path, double seconds = 60);
  bool waitGone(const std::string& path, double seconds = 60);
  // The message window's text, and a wait for a line in it.
  std::string messages();
  bool waitMessage(const std::string& part, double seconds = 120);
  // The top-level windows: "objectName\tclass\ttitle\tmodal" lines.
  std::string windows() { return call("Windows"); }
  // What the message boxes said, in order.
  std::vector<std::string> boxes() const;
  // From the next start on, the program's message boxes show as they do on
  // a user's desktop, unanswered: a box holds the program until its end.
  // What they asked is read with askedBoxes(), from the moment each is asked.
  void leaveBoxesUnanswered() { boxesAnswered_ = false; }
  std::vector<std::string> askedBoxes() const;
  // The program's standard error and output so far, with those of the
  // programs it started (for failure messages).  When the run ends they are
  // also added to the file programsOutput().
  std::string output();
  // A variable put into the program's environment at the next start (a test
  // hook of the program, such as the pipe name of its spreadsheet program).
  void setEnvironment(const std::string& name, const std::string& value) { extraEnvironment_[name] = value; }

 private:
  std::map<std::string, std::string> extraEnvironment_;
  bool boxesAnswered_ = true;
  QProcess process_;
  long pid_ = 0;
  automation::ObjectPtr driver_;
  std::string output_;
};

// The regular files under a folder of the user's, walked whole although the
// running program makes and removes folders meanwhile.
std::vector<fs::path> filesUnder(const fs::path& root);
// A file's size and time, 0 and the earliest time for one gone meanwhile.
uintmax_t sizeOf(const fs::path& file);
fs::file_time_type timeOf(const fs::path& file);

// The user's folder made by a first start and end of the program (once).
bool makeUserRoot();
// A new user: the user's folder and settings left by earlier tests of the
// program removed, then made again by a first start and end.
bool makeNewUser();
// The path of a node's icon on the canvas.
std::string icon(int key);
// The keys of the icons on the canvas.
std::set<int> icons(Workbench& w);
// An item of the object browser clicked, then the canvas at (x, y): the new
// icon's key, 0 when none came.
int place(Workbench& w, const std::string& item, int x, int y);
// The key of an icon not among `before` once one shows, 0 when none came.
int newIcon(Workbench& w, const std::set<int>& before, double seconds = 120);
// Files of another program dropped on the canvas at (x, y): the new icon's
// key, 0 when none came.  With a kind, that entry is chosen in the list the
// drop shows.
int drop(Workbench& w, const fs::path& file, int x, int y, const std::string& kind = "");
// A data node's file taken in through the import window a double click on
// its icon opens, as the window proposes: true once the window has gone;
// false (and a failure) when it did not show.
bool importData(Workbench& w, int key);
// A middle-button drag from one icon released over the other.
void link(Workbench& w, int from, int to);
// A command of an icon's context menu (`menu` the menu's object name).
void iconCommand(Workbench& w, int key, const std::string& menu, const std::string& command);
// A data node's table read again in the same form (再取り込み → 同形式 of
// its icon's menu); the read runs on after the click.
void readInTheSameForm(Workbench& w, int data);
// Whether a save by the menu shows the save window: it asks where a
// project not saved before goes; one saved before is saved where it is.
enum class SaveWindow { Shows, DoesNotShow, MayShow };
// The project saved by the menu ("上書き保存"; the save window, when it
// shows, confirmed where it proposes): true once the message window says it
// is saved; false, with the failure added to the test, when the window did
// not do as `window` says, the save did not come or the program ended.
bool saveProject(Workbench& w, SaveWindow window = SaveWindow::MayShow);
// That save, then the main menu's "終了" and the wait for the process to
// end: its exit code; -1 when the save failed (the program is then left to
// the Workbench's end).
int saveAndExit(Workbench& w, SaveWindow window = SaveWindow::MayShow);
// 保存 → テキスト形式 of a data icon's menu (結果の保存 → テキスト形式 of a
// function icon's), the target typed into the save window and confirmed: the
// message boxes asked before the confirmation (failures added to the test).
enum class IconMenu { Data, Function };
size_t saveAsText(Workbench& w, int key, const fs::path& target, IconMenu menu = IconMenu::Data);
// The tree program's window (its driver) for a tree node's run on a table of
// 長さ, 重さ and 種類: the class 種類 from 長さ and 重さ, then 実行; the program
// grows the tree and ends.
void growTree(Workbench& w, const automation::ObjectPtr& bench);
// An item of the add-on folder placed on the canvas at (x, y): the new
// icon's key once the node's program has made its node, 0 when none came.
int placeAddOn(Workbench& w, const std::string& item, int x, int y);
// Waits until none of these programs (by file name) runs any more: the
// workbench has let their objects go, the step that used them (a drop, a
// link, a run) has ended.
bool waitServersGone(Workbench& w, const std::vector<std::string>& programs, double seconds = 120);
// The driver of a window of that path in a program the workbench started
// (the first one to show it), with the program's process id; null when none
// showed it in time.
automation::ObjectPtr programWindow(Workbench& w, const std::string& program, const std::string& window, long& pid);
// What the workbench and the programs it started show (their windows, a
// modal one's text, the message boxes), for a failure's message.
std::string stateOf(Workbench& w);
// The workbench's Calc runs on a pipe of the test program (one Calc for the
// whole program); the test process reaches the same Calc through it.
std::string calcPipe();
// The socket file of that pipe, which Calc makes in "/tmp".
fs::path calcPipeFile();
// Points this process's spreadsheet link at that Calc (start a workbench
// with setEnvironment("KBX_CALC_PIPE", calcPipe()) for it to use the same).
void useWorkbenchCalc();
// The project folder of the first save under its proposed name
// ("プロジェクト/Project1.pr0" in the user's folder).
fs::path savedProject();
// The newest file under the user's folder whose name begins and ends so;
// empty when there is none.
fs::path newestFile(const std::string& head, const std::string& tail);
// A data-sheet file read by the test's own reader, which keeps its paged
// rows in a folder of the test, away from the user's data stores.
bool readSheet(const fs::path& qdt, dslib::DataSheet& sheet);
// How often a part occurs in a text.
size_t countOf(const std::string& text, const std::string& part);
// A cell's value as text (numbers in the shortest form that reads back
// to the same number).
std::string cellText(const automation::Variant& v);

// The lines of a program's output that tell of an error: a caught
// failure's line ("<file>:<line> <function>: <what>: <text>"), or one that
// says "error" (in any case) or "失敗".
std::vector<std::string> errorLines(const std::string& output);
// The file in the test program's scratch folder that collects the output of
// every workbench run (with the programs it started), each after a header
// line "==== <test name>".
fs::path programsOutput();

// The files directly in the user's temp folder.
std::set<std::string> tempFiles();

// The file-size limit (RLIMIT_FSIZE) of every process of the session (the
// workbench and what it started; programs it starts later inherit it): a
// disk that refuses a file past `bytes`; -1 lifts it.  False when a process
// would not take it.
bool limitFileSizes(long bytes);

// What the program left after its end: its processes and its files in the
// temp and run-time folders and the data stores, one line each.
std::vector<std::string> leftovers();

}  // namespace installed
