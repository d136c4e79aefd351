/*
 * Runs real shell commands through runExeForm and checks its return state, the command's exit
 * code, the text sent to the message window and the progress grid. A run keeps the form open as a
 * modal dialog, so a ModalDriver acts from inside it, clicking Stop or looking at the grid.
 * Commands and tests wait for each other through small marker files in the fixture's folder, not
 * through fixed delays. Each test checks driver.timedOut, or that no dialog was shown, to tell a
 * real end from a hang.
 */
#include "framework/gui/runExeForm.h"

#include <QPushButton>
#include <QTableWidget>
#include <ctime>
#include <filesystem>

#include "ExtRunSupport.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolders.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "commonui/MessageWindow.h"
#include "commonui/MessageWindowObject.h"

namespace fs = std::filesystem;
using namespace extrun;

namespace {

// A shell step that waits (at most about 30 s) until the file of that name
// exists in the command's folder.
std::string waitForFile(const std::string& name) {
  // The limit is 1500 rounds of 0.02 s, which makes 30 s; after it the command simply goes on. The
  // name is not quoted and must hold no blanks. The text is put inside a double-quoted sh -c
  // argument, so it must hold no double quotes either.
  return "n=0; while [ ! -e " + name + " ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done; ";
}

// Connects a real message window to both the module pointer and the server globals. TearDown
// clears both before the window member is destroyed, so that neither is left pointing to it.
class runExeFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    dir = freshFolder("runexe");
    serverGlobals::systemTemp = dir;
    window = std::make_unique<msgWndFrm>();
    Module1::msgWindow = window.get();
    serverGlobals::msgWindow = Module1::msgWindowObject();
  }
  void TearDown() override {
    serverGlobals::msgWindow.reset();
    Module1::msgWindow = nullptr;
  }
  std::string shown() const { return window->text().toStdString(); }

  std::string dir;
  platform::ScriptedMsgBox boxes;
  std::unique_ptr<msgWndFrm> window;
};

}  // namespace

TEST(runExeFormEnvironment, JoinsEntriesWithTheDelimiter) {
  struct Case {
    std::vector<std::string> current, added;
    std::string text;
  };
  // An empty entry ends the current list, so "C=3" after it is dropped, while the added entries
  // still follow. With no current entries the text begins with the delimiter.
  const std::vector<Case> cases = {
      {{"A=1", "B=2"}, {}, "A=1!kbx_delimit!B=2"},
      {{"A=1", "B=2", "", "C=3"}, {"X=9", "Y="}, "A=1!kbx_delimit!B=2!kbx_delimit!X=9!kbx_delimit!Y="},
      {{}, {"X=9"}, "!kbx_delimit!X=9"},
  };
  for (const auto& c : cases) EXPECT_EQ(runExeForm::environmentText(c.current, c.added), c.text);
}

TEST_F(runExeFormTest, OutputReachesTheMessageWindowAndTheExitCodeComesBack) {
  runExeForm form;
  ModalDriver driver;
  // A run never gives -1 here, so an exit status that was not written shows up.
  int32_t exitStatus = -1;
  const std::string userRoot = (fs::current_path() / "userroot").string();
  platform::setProgramFolders(userRoot, "");
  const int16_t state = form.runCommand02(
      "sh -c \"echo out-$KBX_PROBE-$HOME-$ROOTDIR; echo err-line >&2; exit 3\"", false, "Model", "", "",
      1, {"KBX_PROBE=yes"}, "", exitStatus);
  platform::setProgramFolders("", "");
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(state, runExeForm::stat_OK);
  EXPECT_EQ(exitStatus, 3);
  // The added entry joins the environment of a started program: this
  // process's, with the user root.
  EXPECT_NE(shown().find("out-yes-" + std::string(getenv("HOME")) + "-" + userRoot), std::string::npos) << shown();
  EXPECT_NE(shown().find("err-line"), std::string::npos) << shown();
  EXPECT_EQ(form.windowTitle(), "Model");
}

TEST_F(runExeFormTest, ACrashedCommandEndsWithTheSignalsCode) {
  runExeForm form;
  ModalDriver driver;
  int32_t exitStatus = -1;
  const int16_t state =
      form.runCommand("sh -c \"ulimit -c 0; kill -SEGV $$\"", false, "Model", "", "", exitStatus);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(state, runExeForm::stat_OK);
  // The shell convention: 128 plus the signal number. SIGSEGV is 11, which gives 139.
  EXPECT_EQ(exitStatus, 128 + 11);
}

TEST_F(runExeFormTest, StopWritesTheStopFlagFileAndTheCommandEnds) {
  runExeForm form;
  const std::string flag = dir + "/stop flag.txt";
  bool clicked = false;
  ModalDriver driver([&](QDialog&, int elapsed) {
    // The driver calls this repeatedly while the dialog is open. The flag is set before the click,
    // so a call that comes in during the click cannot click again.
    if (!clicked && elapsed > 300) {
      clicked = true;
      form.m_Button_Stop->click();
    }
  });
  int32_t exitStatus = -1;
  // The command waits for the flag in its current folder and shows it.
  const int16_t state = form.runCommand02(
      "sh -c \"while [ ! -f 'stop flag.txt' ]; do sleep 0.02; done; cat 'stop flag.txt'; exit 4\"",
      true, "run", "", flag, 0, {}, dir, exitStatus);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(clicked);
  // It ended after Stop: still an ended run with its exit code.
  EXPECT_EQ(state, runExeForm::stat_OK);
  EXPECT_EQ(exitStatus, 4);
  EXPECT_NE(shown().find("stop flag file"), std::string::npos) << shown();
  // The flag file is removed once the run is over, so it cannot stop the next one.
  EXPECT_FALSE(exists(flag));
}

TEST_F(runExeFormTest, StopTerminatesAtItsTimeLimitWithoutSpinning) {
  runExeForm form;
  // The command below takes no notice of Stop, so the form has to end it at this limit. One second
  // keeps the test short.
  form.stopTimeLimit = std::chrono::seconds(1);
  std::clock_t cpu = 0;
  bool clicked = false;
  ModalDriver driver([&](QDialog&, int elapsed) {
    if (!clicked && elapsed > 100) {
      clicked = true;
      // std::clock() counts processor time, not elapsed time. Waiting out the one second asleep
      // costs almost nothing, while a busy loop would use most of a second and exceed the 0.3
      // allowed below.
      const std::clock_t before = std::clock();
      form.m_Button_Stop->click();  // empty flag path: nothing is written
      cpu = std::clock() - before;
    }
  });
  int32_t exitStatus = -1;
  const int16_t state = form.runCommand("sleep 30", true, "run", "", "", exitStatus);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(state, runExeForm::stat_UserStop);
  // A terminated command has no exit code of its own; the status is set to 0 instead of keeping
  // the -1.
  EXPECT_EQ(exitStatus, 0);
  EXPECT_LT(static_cast<double>(cpu) / CLOCKS_PER_SEC, 0.3);
}

TEST_F(runExeFormTest, ACommandThatCannotStartFails) {
  runExeForm form;
  ModalDriver driver;
  // An arbitrary value that must come back unchanged, since a command that never started has no
  // exit status.
  int32_t exitStatus = 77;
  EXPECT_EQ(form.runCommand(dir + "/no such program", true, "run", "", "", exitStatus),
            runExeForm::stat_Failed);
  EXPECT_EQ(exitStatus, 77);
  EXPECT_EQ(driver.shows, 0);
  EXPECT_EQ(form.returnZero(), 0);
}

TEST_F(runExeFormTest, TheProgressTableIsShownInTheGrid) {
  runExeForm form;
  const std::string table = dir + "/progress.csv";
  // A file from before the run has to give way to the table that the command writes.
  writeFile(table, "stale");
  bool sawGrid = false;
  std::string cell;
  ModalDriver driver([&](QDialog&, int) {
    auto* g = form.m_MSFlexGrid_progress;
    // Waits for a visible grid with a header row and one data row. The item is tested as well,
    // because a cell that was never filled is a null pointer.
    if (!sawGrid && g->isVisibleTo(&form) && g->rowCount() == 2 && g->item(1, 1)) {
      sawGrid = true;
      cell = g->item(1, 1)->text().toStdString();
      writeFile(dir + "/seen", "");  // the command may end now
    }
  });
  int32_t exitStatus = -1;
  // A final comma adds no field; the table ends at its first empty line.  The
  // command runs until the grid has shown the table (at most 30 s).
  form.runCommand02("sh -c \"printf 'step,value,\\n1,0.25,\\n\\nnotes\\n' > progress.csv; " + waitForFile("seen") +
                        "\"",
                    true, "run", table, "", 0, {}, dir, exitStatus);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(sawGrid);
  EXPECT_EQ(cell, "0.25");
  // The header "step,value," counts as two columns. The "notes" line after the empty one is not
  // part of the table, so the grid had two rows.
  EXPECT_EQ(form.m_MSFlexGrid_progress->columnCount(), 2);
}

TEST_F(runExeFormTest, ARaggedProgressTableLeavesTheGridAsItWas) {
  runExeForm form;
  const std::string table = dir + "/progress.csv";
  std::vector<int> rowCounts;
  // The command writes the good table, waits until the grid shows it, writes
  // the ragged one and waits until the window has looked at it twice.
  int looksAtRagged = 0;
  // Counts on the form's own timer, so each count stands for one check of the running command.
  QObject::connect(form.m_Timer_commandChecker, &QTimer::timeout, [&] {
    // "4,5" occurs only in the ragged table, so checks made while the good one is still there do
    // not count.
    if (readFile(table).find("4,5") == std::string::npos) return;
    // Written at the second look only; the command ends after it appears.
    if (++looksAtRagged == 2) writeFile(dir + "/looked", "");
  });
  ModalDriver driver([&](QDialog&, int) {
    auto* g = form.m_MSFlexGrid_progress;
    if (!g->isVisibleTo(&form)) return;
    rowCounts.push_back(g->rowCount());
    // The marker is written once, when the good table is in the grid, and lets the command replace
    // it.
    if (g->rowCount() == 2 && !exists(dir + "/shown")) writeFile(dir + "/shown", "");
  });
  int32_t exitStatus = -1;
  // The ragged table has rows of 2, 3 and 2 fields. Taken over, it would give the grid three rows,
  // so a count of 2 throughout shows that it was refused as a whole.
  form.runCommand02("sh -c \"printf 'a,b\\n1,2\\n' > progress.csv; " + waitForFile("shown") +
                        "printf 'a,b\\n1,2,3\\n4,5\\n' > progress.csv; " + waitForFile("looked") + "\"",
                    true, "run", table, "", 0, {}, dir, exitStatus);
  EXPECT_FALSE(driver.timedOut);
  // Without this, a run that ended before the ragged table was looked at would pass the row check
  // as well.
  EXPECT_GE(looksAtRagged, 2);
  ASSERT_FALSE(rowCounts.empty());
  for (int n : rowCounts) EXPECT_EQ(n, 2);
}
