// The installed workbench ended by the system (SIGTERM or SIGHUP at a
// logout or a shutdown) with a project changed since its last save: with the user's
// auto-save on the change is saved first, with it off the project stays as
// last saved, whole, and the next start names what was not saved; either way
// the program ends by the signal within seconds, asks nothing (its message
// boxes are left to show, unanswered, as on a user's desktop, and none may be
// asked) and leaves nothing behind, its temp files cleared as at a normal
// exit.  A node's program window open (the decision tree's settings) holds
// nothing back: its run ends as its Stop ends it and the changes are saved.
// A run the signal meets keeps its results whole or drops them whole; what
// the end could not keep (a stopped run, a save the disk refused) the next
// start tells.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/automation/Automation.h"
#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

// A new user's auto-save, off, switched on in the system parameters as the
// user does it (every 30 minutes: the timer plays no part here).
void switchAutoSaveOn(Workbench& w) {
  w.trigger("frmMain/mnuEditProperty");
  ASSERT_TRUE(w.waitShown("frmSysParameter")) << w.windows();
  w.click("frmSysParameter/Check11");
  w.type("frmSysParameter/Text5", "30");
  w.click("frmSysParameter/Ok");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("frmSysParameter")) << w.windows();
}

// A table of the user's data area, `rows` rows of two measurements and a
// class, dropped on the canvas at (x, y) and imported: the data node's key.
int dataNode(Workbench& w, const std::string& name, int rows, int x, int y) {
  const fs::path csv = installed::scratch().userRoot / "データ" / name;
  std::ofstream out(csv, std::ios::binary);
  out << "番号,長さ,重さ,種類\n";
  for (int r = 1; r <= rows; ++r) out << r << ',' << r % 17 + 0.5 << ',' << r % 5 * 3 << ',' << (r % 3 ? "甲" : "乙") << '\n';
  out.close();
  const int key = installed::drop(w, csv, x, y);
  return key != 0 && installed::importData(w, key) ? key : 0;
}

// A workbench whose message boxes show unanswered, as on a user's desktop:
// the one a signal ends.
bool startUnanswered(Workbench& w) {
  w.leaveBoxesUnanswered();
  return w.start();
}

// What a session leaves in the user's folder until the next start, which a
// normal exit removes (the data stores' files are among the leftovers):
// the projects' work folders ("Work_*") and the canvas's copy buffer.
std::vector<std::string> sessionLeftovers() {
  const fs::path root = installed::scratch().userRoot;
  std::vector<std::string> left;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.path().filename().string().rfind("Work_", 0) == 0) left.push_back(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(root / "temp" / "IconCopy", ec))
    left.push_back("temp/IconCopy/" + e.path().filename().string());
  return left;
}

// Ends the workbench by the signal and waits for its end: by the signal,
// within seconds, having asked nothing, with nothing of it left.
void endBySignal(Workbench& w, int sig = SIGTERM) {
  ::kill(static_cast<pid_t>(w.pid()), sig);
  ASSERT_TRUE(installed::waitFor([&] { return !w.running(); }, 10))
      << "the workbench did not end within seconds: " << installed::stateOf(w);
  EXPECT_EQ(w.endSignal(), sig) << w.output();
  EXPECT_EQ(w.askedBoxes(), std::vector<std::string>{}) << w.output();
  // The programs it started (a data view) end as their client ends, a moment
  // after it.
  std::vector<std::string> left;
  installed::waitFor([&] { return (left = installed::leftovers()).empty(); }, 30);
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  EXPECT_EQ(installed::tempFiles(), std::set<std::string>{});
  EXPECT_EQ(sessionLeftovers(), std::vector<std::string>{});
}

// The node's tables ("qelNode<key>.<name>.qdt") in the saved project.
std::set<std::string> savedTables(int key) {
  std::set<std::string> names;
  const std::string head = "qelNode" + std::to_string(key) + ".";
  for (const fs::path& file : installed::filesUnder(installed::scratch().userRoot / "プロジェクト" / "Project1.pr0"))
    if (file.filename().string().rfind(head, 0) == 0 && file.extension() == ".qdt") names.insert(file.filename().string());
  return names;
}

// A division of the data node placed at (x, y), linked and started 7 : 3
// through its dialog: its key.
int startDivision(Workbench& w, int data, int x, int y) {
  const int divide = installed::place(w, "データ操作\\ファイル分割", x, y);
  EXPECT_GT(divide, 0) << w.messages();
  installed::link(w, data, divide);
  w.click(installed::icon(divide), 2);
  EXPECT_TRUE(w.waitShown("ファイル分割")) << installed::stateOf(w);
  w.type("ファイル分割/Text1", "7");
  w.type("ファイル分割/Text2", "3");
  w.click("ファイル分割/Command1");
  return divide;
}

// The same, run to its end: its key.
int divisionOf(Workbench& w, int data, int x, int y) {
  const size_t oks = installed::countOf(w.messages(), "：OK");
  const int divide = startDivision(w, data, x, y);
  EXPECT_TRUE(w.settle());
  EXPECT_TRUE(installed::waitFor([&] { return installed::countOf(w.messages(), "：OK") > oks; }, 120))
      << w.messages();
  EXPECT_TRUE(w.waitGone("ファイル分割"));
  return divide;
}

// A decision tree after the data node placed at (x, y), linked, and its
// settings opened: its program's window, the tree's run waiting on it.
void openTreeSettings(Workbench& w, int data, int x, int y, int& tree) {
  tree = installed::place(w, "データ探索\\分類分析\\Decision Tree", x, y);
  ASSERT_GT(tree, 0) << w.messages();
  installed::link(w, data, tree);
  w.click(installed::icon(tree), 2);
  long benchPid = 0;
  ASSERT_TRUE(installed::programWindow(w, "treeBench", "Decision Tree", benchPid)) << installed::stateOf(w);
}

TEST(InstalledEnding, SigtermAndSighupSaveUnsavedWorkOnlyWithAutoSaveOn) {
  for (const auto& [autoSave, sig] :
       {std::pair{true, SIGTERM}, std::pair{true, SIGHUP}, std::pair{false, SIGTERM}, std::pair{false, SIGHUP}}) {
    SCOPED_TRACE(std::string(autoSave ? "auto-save on, " : "auto-save off, ") + (sig == SIGHUP ? "SIGHUP" : "SIGTERM"));
    ASSERT_TRUE(installed::makeNewUser());
    Workbench w;
    ASSERT_TRUE(startUnanswered(w)) << w.output();
    if (autoSave) ASSERT_NO_FATAL_FAILURE(switchAutoSaveOn(w));
    const int first = installed::place(w, "データ操作\\フィルタリング", 60, 40);
    ASSERT_GT(first, 0) << w.messages();
    ASSERT_TRUE(installed::saveProject(w));
    const std::string title = w.text("frmMain");
    const int second = installed::place(w, "データ操作\\サンプリング", 60, 160);
    ASSERT_GT(second, 0) << w.messages();

    // A file a run of the session left in the user's temp folder goes with
    // the session, as at a normal exit.
    const fs::path temp = installed::scratch().userRoot / "temp";
    std::ofstream(temp / "left-by-a-run.txt") << "x";

    ASSERT_NO_FATAL_FAILURE(endBySignal(w, sig));

    // The next start brings the project back as the disk holds it.
    Workbench again;
    ASSERT_TRUE(again.start()) << again.output();
    EXPECT_EQ(again.text("frmMain"), title);
    const std::set<int> kept = autoSave ? std::set<int>{first, second} : std::set<int>{first};
    EXPECT_EQ(installed::icons(again), kept);
    // With auto-save off the changes the signal dropped are told, once.
    const std::string told = again.messages();
    if (autoSave) {
      EXPECT_EQ(told.find("前回の終了"), std::string::npos) << told;
    } else {
      const size_t head = told.find(std::string("前回の終了（") + (sig == SIGHUP ? "SIGHUP" : "SIGTERM") + "）で失われたもの:");
      EXPECT_NE(head, std::string::npos) << told;
      EXPECT_NE(told.find("の変更は保存されていません。自動保存はオフです。", head), std::string::npos) << told;
    }
    EXPECT_EQ(again.exit(), 0) << again.output();
  }
}

TEST(InstalledEnding, SigtermWithTheTreeSettingsOpenSavesTheChangesFirst) {
  ASSERT_TRUE(installed::makeNewUser());
  Workbench w;
  ASSERT_TRUE(startUnanswered(w)) << w.output();
  ASSERT_NO_FATAL_FAILURE(switchAutoSaveOn(w));
  const int data = dataNode(w, "終了.csv", 60, 60, 40);
  ASSERT_GT(data, 0) << installed::stateOf(w);
  ASSERT_TRUE(installed::saveProject(w));

  // Since the save: a division, run, and a decision tree.
  int divide = 0;
  ASSERT_NO_FATAL_FAILURE(divide = divisionOf(w, data, 60, 160));
  ASSERT_GT(divide, 0);
  int tree = 0;
  ASSERT_NO_FATAL_FAILURE(openTreeSettings(w, data, 200, 160, tree));
  ASSERT_NO_FATAL_FAILURE(endBySignal(w));

  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  EXPECT_EQ(installed::icons(again), (std::set<int>{data, divide, tree}));
  EXPECT_EQ(savedTables(divide).size(), 2u) << ::testing::PrintToString(savedTables(divide));
  const std::string told = again.messages();
  EXPECT_NE(told.find("前回の終了（SIGTERM）で失われたもの:"), std::string::npos) << told;
  EXPECT_NE(told.find("実行中の「Decision Tree」は中止されました。"), std::string::npos) << told;
  EXPECT_EQ(told.find("の変更は保存されていません。"), std::string::npos) << told;
  EXPECT_EQ(again.exit(), 0) << again.output();
  // Told once: the next start does not tell it again.
  Workbench third;
  ASSERT_TRUE(third.start()) << third.output();
  EXPECT_EQ(third.messages().find("前回の終了"), std::string::npos) << third.messages();
  EXPECT_EQ(third.exit(), 0) << third.output();
}

TEST(InstalledEnding, AChangeTheDiskRefusesAtTheEndIsToldAtTheNextStart) {
  ASSERT_TRUE(installed::makeNewUser());
  Workbench w;
  ASSERT_TRUE(startUnanswered(w)) << w.output();
  ASSERT_NO_FATAL_FAILURE(switchAutoSaveOn(w));
  const int first = installed::place(w, "データ操作\\フィルタリング", 60, 40);
  ASSERT_GT(first, 0) << w.messages();
  ASSERT_TRUE(installed::saveProject(w));
  // Changes whose save writes a project file larger than the disk then
  // takes (the save moves the tables it already has; the record of the loss
  // is smaller): a data node, a division run, three samplings.
  const int data = dataNode(w, "追加.csv", 60, 200, 40);
  ASSERT_GT(data, 0) << installed::stateOf(w);
  int divide = 0;
  ASSERT_NO_FATAL_FAILURE(divide = divisionOf(w, data, 200, 160));
  ASSERT_GT(divide, 0);
  for (int x : {60, 200, 340}) ASSERT_GT(installed::place(w, "データ操作\\サンプリング", x, 280), 0) << w.messages();
  ASSERT_TRUE(installed::limitFileSizes(1024));
  ASSERT_NO_FATAL_FAILURE(endBySignal(w));
  ASSERT_TRUE(installed::limitFileSizes(-1));

  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  EXPECT_EQ(installed::icons(again), std::set<int>{first}) << "the version saved before, whole";
  EXPECT_EQ(savedTables(divide), std::set<std::string>{});
  const std::string told = again.messages();
  EXPECT_NE(told.find("前回の終了（SIGTERM）で失われたもの:"), std::string::npos) << told;
  const size_t lost = told.find("の変更は保存されていません。");
  EXPECT_NE(lost, std::string::npos) << told;
  EXPECT_NE(told.find("を保存できませんでした。", lost), std::string::npos) << told;
  EXPECT_NE(told.find("(ファイルが大きすぎます)", lost), std::string::npos) << told;
  EXPECT_EQ(again.exit(), 0) << again.output();
}

// A signal while a large table is imported (its data sheet's paged rows
// made): the end leaves none of them, nor the project's work folder, and the
// next start finds nothing to clear.
TEST(InstalledEnding, ASignalDuringAnImportLeavesNoPagedRowsNorWorkFolder) {
  ASSERT_TRUE(installed::makeNewUser());
  Workbench w;
  ASSERT_TRUE(startUnanswered(w)) << w.output();
  const fs::path csv = installed::scratch().userRoot / "データ" / "大きな表.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    out << "番号,長さ,重さ,種類\n";
    for (int r = 1; r <= 400000; ++r) out << r << ',' << r % 17 + 0.5 << ',' << r % 5 * 3 << ',' << (r % 3 ? "甲" : "乙") << '\n';
  }
  const int key = installed::drop(w, csv, 60, 40);
  ASSERT_GT(key, 0) << installed::stateOf(w);
  const fs::path ds = installed::scratch().userRoot / "temp" / "ds";
  auto pagedRows = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ds, ec))
      if (e.path().filename().string().rfind("DtStTmp.", 0) == 0) return true;
    return false;
  };
  w.click(installed::icon(key), 2);
  ASSERT_TRUE(w.waitShown("Data Import*")) << installed::stateOf(w);
  w.click("Data Import*/Command2");
  ASSERT_TRUE(installed::waitFor(pagedRows, 120)) << installed::stateOf(w);
  ASSERT_NO_FATAL_FAILURE(endBySignal(w));
}

// A node copied with Ctrl+C on the canvas: its copy goes with a normal exit.
TEST(InstalledEnding, ANormalExitRemovesTheCanvasCopy) {
  ASSERT_TRUE(installed::makeNewUser());
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = dataNode(w, "写し.csv", 60, 60, 40);
  ASSERT_GT(data, 0) << installed::stateOf(w);
  const fs::path copies = installed::scratch().userRoot / "temp" / "IconCopy";
  auto copied = [&] {
    std::error_code ec;
    return fs::directory_iterator(copies, ec) != fs::directory_iterator();
  };
  ASSERT_FALSE(copied());
  w.click(installed::icon(data));
  w.call("Key", {installed::icon(data), "Ctrl+C"});
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(installed::waitFor(copied, 30)) << installed::stateOf(w);
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
  EXPECT_EQ(sessionLeftovers(), std::vector<std::string>{});
  EXPECT_EQ(installed::leftovers(), std::vector<std::string>{});
}

// Whether the saved project holds the node of that caption as run.
bool savedAsRun(const std::string& caption) {
  std::ifstream in(installed::scratch().userRoot / "プロジェクト" / "Project1.pr0" / "projDefFile.txt", std::ios::binary);
  bool inNode = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("," + caption + ",") != std::string::npos) inNode = true;
    if (inNode && line.rfind("HasResult = ", 0) == 0) return line == "HasResult = True";
  }
  ADD_FAILURE() << "no node " << caption << " in the saved project";
  return false;
}

// The data-sheet files of the saved project.
std::set<std::string> savedSheets() {
  std::set<std::string> names;
  for (const fs::path& file : installed::filesUnder(installed::scratch().userRoot / "プロジェクト" / "Project1.pr0"))
    if (file.extension() == ".qdt") names.insert(file.filename().string());
  return names;
}

// A new user's workbench whose message boxes show unanswered, a node's run
// to be held at `step` ("" for none), auto-save on unless told, and a saved
// project of one data node of `rows` rows: that node's key in `data`.
void startForAHeldRun(Workbench& w, const char* step, const std::string& csv, int rows, int& data,
                      bool autoSave = true) {
  ASSERT_TRUE(installed::makeNewUser());
  if (*step) w.setEnvironment("KBX_HOLD_RUN_AT", step);
  ASSERT_TRUE(startUnanswered(w)) << w.output();
  if (autoSave) ASSERT_NO_FATAL_FAILURE(switchAutoSaveOn(w));
  data = dataNode(w, csv, rows, 60, 40);
  ASSERT_GT(data, 0) << installed::stateOf(w);
  ASSERT_TRUE(installed::saveProject(w));
}

void waitHeldAt(Workbench& w, const char* step) {
  const std::string held = std::string("run held at ") + step;
  ASSERT_TRUE(installed::waitFor([&] { return w.output().find(held) != std::string::npos; }, 120))
      << installed::stateOf(w);
}

// The next start tells the run the signal stopped.
void expectStopTold(const std::string& told, const std::string& signalName, const std::string& caption) {
  const size_t head = told.find("前回の終了（" + signalName + "）で失われたもの:");
  EXPECT_NE(head, std::string::npos) << told;
  EXPECT_NE(told.find("実行中の「" + caption + "」は中止されました。", head), std::string::npos) << told;
}

// A division run through its dialog, held at a step of its run by the
// program's test hook, meets the signal there: the workbench ends within
// seconds, asking nothing, and the saved project holds the run whole (both
// tables, the node run) or not at all (no table of it, the node not run, the
// stop told at the next start).  While the node's server is at work the
// signal stops it; once that work is done the run takes its results whole.
TEST(InstalledEnding, ASignalAtEachStepOfARunKeepsTheRunWholeOrDropsItWhole) {
  struct Case {
    const char* step;
    int sig;
    bool kept;
  };
  for (const Case& c : {Case{"server-at-work", SIGTERM, false}, Case{"server-at-work", SIGHUP, false},
                        Case{"server-ended", SIGTERM, true}, Case{"results-fetched", SIGHUP, true},
                        Case{"tables-taken", SIGTERM, true}, Case{"table-written", SIGTERM, true},
                        Case{"run-told", SIGHUP, true}}) {
    const std::string signalName = c.sig == SIGHUP ? "SIGHUP" : "SIGTERM";
    SCOPED_TRACE(std::string(c.step) + ", " + signalName);
    Workbench w;
    int data = 0;
    ASSERT_NO_FATAL_FAILURE(startForAHeldRun(w, c.step, "分割.csv", 600, data));
    const std::set<std::string> dataSheets = savedSheets();

    int divide = 0;
    ASSERT_NO_FATAL_FAILURE(divide = startDivision(w, data, 60, 160));
    ASSERT_GT(divide, 0);
    ASSERT_NO_FATAL_FAILURE(waitHeldAt(w, c.step));
    ASSERT_NO_FATAL_FAILURE(endBySignal(w, c.sig));

    Workbench again;
    ASSERT_TRUE(again.start()) << again.output();
    EXPECT_EQ(installed::icons(again), (std::set<int>{data, divide}));
    const std::string told = again.messages();
    std::set<std::string> sheets = dataSheets;
    if (c.kept) {
      EXPECT_TRUE(savedAsRun("ファイル分割"));
      EXPECT_EQ(savedTables(divide).size(), 2u) << ::testing::PrintToString(savedTables(divide));
      for (const std::string& table : savedTables(divide)) sheets.insert(table);
      EXPECT_EQ(told.find("前回の終了"), std::string::npos) << told;
    } else {
      EXPECT_FALSE(savedAsRun("ファイル分割"));
      expectStopTold(told, signalName, "ファイル分割");
    }
    // Nothing of a run but its whole result.
    EXPECT_EQ(savedSheets(), sheets);
    EXPECT_EQ(again.exit(), 0) << again.output();
  }
}

// The result files (tables, models) of node `key` in the saved project.
std::set<std::string> savedResults(int key) {
  std::set<std::string> names;
  const std::string head = "qelNode" + std::to_string(key) + ".";
  for (const fs::path& file : installed::filesUnder(installed::scratch().userRoot / "プロジェクト" / "Project1.pr0"))
    if (file.filename().string().rfind(head, 0) == 0 && (file.extension() == ".qdt" || file.extension() == ".mod"))
      names.insert(file.filename().string());
  return names;
}

// The decision tree's run, through its program, meets the signal while the
// program is at work (its window open: no hook) or at a step after the
// program's work has ended (held there by the hook): the saved project holds
// the tree's table and model with the node run, or none of them with the
// node not run and the stop told at the next start.
TEST(InstalledEnding, ASignalAtEachStepOfATreeRunKeepsTheRunWholeOrDropsItWhole) {
  struct Case {
    const char* step;  // "" for the program at work
    int sig;
    bool kept;
  };
  for (const Case& c : {Case{"", SIGTERM, false}, Case{"program-ended", SIGHUP, true},
                        Case{"results-taken", SIGTERM, true}, Case{"run-told", SIGTERM, true}}) {
    const std::string signalName = c.sig == SIGHUP ? "SIGHUP" : "SIGTERM";
    SCOPED_TRACE(std::string(*c.step ? c.step : "program at work") + ", " + signalName);
    Workbench w;
    int data = 0;
    ASSERT_NO_FATAL_FAILURE(startForAHeldRun(w, c.step, "木.csv", 300, data));
    const std::set<std::string> dataSheets = savedSheets();

    const int tree = installed::place(w, "データ探索\\分類分析\\Decision Tree", 60, 160);
    ASSERT_GT(tree, 0) << w.messages();
    installed::link(w, data, tree);
    w.click(installed::icon(tree), 2);
    long benchPid = 0;
    const automation::ObjectPtr bench = installed::programWindow(w, "treeBench", "Decision Tree", benchPid);
    ASSERT_TRUE(bench) << installed::stateOf(w);
    if (*c.step) {
      ASSERT_NO_FATAL_FAILURE(installed::growTree(w, bench));
      ASSERT_NO_FATAL_FAILURE(waitHeldAt(w, c.step));
    }
    ASSERT_NO_FATAL_FAILURE(endBySignal(w, c.sig));

    Workbench again;
    ASSERT_TRUE(again.start()) << again.output();
    EXPECT_EQ(installed::icons(again), (std::set<int>{data, tree}));
    const std::string told = again.messages();
    if (c.kept) {
      EXPECT_TRUE(savedAsRun("Decision Tree"));
      const std::set<std::string> results = savedResults(tree);
      EXPECT_EQ(results.size(), 2u) << ::testing::PrintToString(results);
      for (const char* ext : {".qdt", ".mod"})
        EXPECT_EQ(std::count_if(results.begin(), results.end(),
                                [&](const std::string& name) { return fs::path(name).extension() == ext; }),
                  1)
            << ::testing::PrintToString(results);
      EXPECT_EQ(told.find("前回の終了"), std::string::npos) << told;
    } else {
      EXPECT_FALSE(savedAsRun("Decision Tree"));
      EXPECT_EQ(savedResults(tree), std::set<std::string>{});
      expectStopTold(told, signalName, "Decision Tree");
    }
    std::set<std::string> sheets = savedSheets();
    for (const std::string& name : savedResults(tree)) sheets.erase(name);
    EXPECT_EQ(sheets, dataSheets);
    EXPECT_EQ(again.exit(), 0) << again.output();
  }
}

// With auto-save off a run the signal cuts is told at the next start as a
// cut tree is, beside the changes left unsaved: the division at work in its
// server, the tree at work in its program.
TEST(InstalledEnding, ARunCutWithAutoSaveOffIsToldAtTheNextStartLikeEveryCutRun) {
  struct Case {
    const char* caption;
    const char* step;  // "" for none: a long division met in its progress window
    int rows;
  };
  for (const Case& c : {Case{"ファイル分割", "server-at-work", 600}, Case{"ファイル分割", "", 400000},
                        Case{"Decision Tree", "", 600}}) {
    SCOPED_TRACE(std::string(c.caption) + (*c.step ? " held" : ""));
    Workbench w;
    int data = 0;
    ASSERT_NO_FATAL_FAILURE(startForAHeldRun(w, c.step, "切断.csv", c.rows, data, false));
    if (std::string(c.caption) == "ファイル分割") {
      ASSERT_GT(startDivision(w, data, 60, 160), 0);
      if (*c.step)
        ASSERT_NO_FATAL_FAILURE(waitHeldAt(w, c.step));
      else
        ASSERT_TRUE(w.waitShown("PrgrssForm")) << installed::stateOf(w);
    } else {
      int tree = 0;
      ASSERT_NO_FATAL_FAILURE(openTreeSettings(w, data, 60, 160, tree));
    }
    ASSERT_NO_FATAL_FAILURE(endBySignal(w));

    Workbench again;
    ASSERT_TRUE(again.start()) << again.output();
    const std::string told = again.messages();
    expectStopTold(told, "SIGTERM", c.caption);
    EXPECT_EQ(installed::countOf(told, "は中止されました。"), 1u) << told;
    EXPECT_NE(told.find("の変更は保存されていません。自動保存はオフです。"), std::string::npos) << told;
    EXPECT_EQ(again.exit(), 0) << again.output();
  }
}

}  // namespace
