/*
 * Runs the progress window through each kind of work it can wait for: a library routine on the
 * node-run server, an outside program, work inside the process, stoppable work and a command for
 * the statistics server. Each run call holds the test until the window closes, so whatever must
 * happen meanwhile is done in a ModalDriver callback, a timer or the server double's hook. The
 * checks after the call look at the record, the files, the messages and the state left for the
 * next run. The server double, the shared globals and the temp folder are set up anew for each
 * test.
 */
#include "framework/gui/PrgrssForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>

#include "ExtRunSupport.h"
#include "NodeRunDouble.h"
#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/callExe.h"
#include "framework/modDLL.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"

namespace fs = std::filesystem;
using namespace extrun;
using automation::Args;
using automation::Variant;

namespace {

// Gives each test an empty temp folder, a registered server double and a ready call record.
// Message boxes are collected in boxes instead of waiting for a user.
class PrgrssFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    root = freshFolder("prgrss");
    temp = root + "/temp";
    fs::create_directories(temp);
    serverGlobals::systemTemp = temp;
    serverGlobals::isStandAlone = true;
    serverGlobals::isCalledByBatch = false;
    // The log outlives the tests, so counts and settings of an earlier one have to be cleared
    // before the first connection.
    NodeRunDouble::log() = {};
    NodeRunDouble::registerAsServer();
    // With no server held, the first run of a test has to connect, and the created count starts
    // from there.
    modDLL::dllRunNode.reset();

    callRecord = {};
    callRecord.funName = "sampling";
    callRecord.dllPath = root + "/libsample.so";
    // The arrays are longer than their counts on purpose: two of four integers, one of two doubles
    // and none of the single long. The surplus elements show whether a run copies back more than
    // it should.
    callRecord.intLen = 2;
    callRecord.intArgs = {1, 2, 3, 4};
    callRecord.dblLen = 1;
    callRecord.dblArgs = {7.0, 8.0};
    callRecord.lngLen = 0;
    callRecord.lngArgs = {5};
    callRecord.strArg1 = root + "/param.txt";
  }
  // The held server is let go before its class is unregistered, so nothing of this test serves the
  // next one.
  void TearDown() override {
    modDLL::dllRunNode.reset();
    NodeRunDouble::unregister();
  }

  std::string root, temp;
  platform::ScriptedMsgBox boxes;
  DllCallRec callRecord;  // the record each run is handed
};

// A worker of runVB: moves the bar and records what the window answered.
class Worker : public automation::Dispatch {
 public:
  std::vector<bool> answers;
  std::vector<std::string> labels;
  // Not owned; the test sets it before the run, because the label is read directly after each
  // countUp.
  PrgrssForm* form = nullptr;
  Worker() {
    // Called by the window with itself as the argument. The step -1 is the closing one, to which
    // the window answers false.
    method("run", [this](Args& a) {
      auto frm = a[0].toObject();
      for (double step : {30.0, 80.0, -1.0}) {
        answers.push_back(automation::call(frm, "countUp", Args{Variant(step)}).toBool());
        labels.push_back(form->Label1->text().toStdString());
      }
      return Variant();
    });
  }
};

}  // namespace

TEST_F(PrgrssFormTest, LibraryRunCopiesBackOnlyThePassedCounts) {
  PrgrssForm form;
  int32_t pointer = 0;
  int offScreenTicks = 0;
  // The driver calls back while the modal window is open, which is the only time its position
  // during the run can be seen.
  ModalDriver driver([&](QDialog& d, int) {
    if (d.y() < -1000) ++offScreenTicks;
  });
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_FALSE(form.isVisible());
  EXPECT_GT(offScreenTicks, 0);  // a run shorter than a second stays off the screen
  EXPECT_LT(form.y(), -1000);

  const auto& args = NodeRunDouble::log().startArgs;
  ASSERT_EQ(args.size(), 14u);
  EXPECT_EQ(args[0], "sampling");
  EXPECT_EQ(args[1], root + "/libsample.so");
  EXPECT_EQ(args[2], "2");
  EXPECT_EQ(args[5], root + "/param.txt");
  EXPECT_EQ(args[7], "array");
  EXPECT_EQ(args[11], temp + "/qelRunExeStatusFile.txt");
  EXPECT_EQ(args[12], temp + "/runDllResult.txt");
  EXPECT_EQ(args[13], temp + "/qelRuNExeStopFile.txt");

  // Only the counted elements carry the server's values: 100 and 101 replace 1 and 2, and 0.5
  // replaces 7.0. The long keeps its 5 because its count is 0.
  EXPECT_EQ(callRecord.intArgs, (std::vector<int16_t>{100, 101, 3, 4}));
  EXPECT_EQ(callRecord.dblArgs, (std::vector<double>{0.5, 8.0}));
  EXPECT_EQ(callRecord.lngArgs, (std::vector<int32_t>{5}));
  // The label is back at its start text, so the window can be used for another run.
  EXPECT_EQ(form.Label1->text().toStdString(), "進行状況 : 0%");
  EXPECT_FALSE(form.ProgressBar1->isVisible());
  EXPECT_EQ(readFile(temp + "/runDllResult.txt"), "sampling,0\r\n\r\n");
  EXPECT_TRUE(modDLL::dllRunNode);  // kept for the next run

  // A loader failure leaves the record as it was.
  NodeRunDouble::log().loaderResult = 9991;
  callRecord.intArgs = {1, 2};
  form.runDll(callRecord, pointer);
  EXPECT_EQ(callRecord.intArgs, (std::vector<int16_t>{1, 2}));
  // Still one connection after two runs: the second used the server kept by the first.
  EXPECT_EQ(NodeRunDouble::log().created, 1);
}

TEST_F(PrgrssFormTest, StopDeletesTheStopFileAndTheRoutineEndsWith9990) {
  // At 5 ms a step this would take over eight minutes, so only the stop can end the run.
  NodeRunDouble::log().steps = 100000;  // runs until stopped
  PrgrssForm form;
  int32_t pointer = 0;
  bool clicked = false, stopFileWasThere = false;
  ModalDriver driver([&](QDialog&, int elapsed) {
    // The delay lets the run get under way, and the flag keeps the later ticks from pressing
    // again.
    if (!clicked && elapsed > 100) {
      stopFileWasThere = exists(temp + "/qelRuNExeStopFile.txt");
      clicked = true;
      form.Command1->click();
      EXPECT_FALSE(form.Command1->isEnabled());
    }
  });
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(stopFileWasThere);
  EXPECT_TRUE(form.stopIsPressed);
  // The missing file is the whole signal: the double finds it gone at its next step, writes 9990
  // and ends.
  EXPECT_FALSE(exists(temp + "/qelRuNExeStopFile.txt"));
  EXPECT_TRUE(form.Command1->isEnabled());
  EXPECT_FALSE(modDLL::dllRunNode);  // forgotten: the next run connects anew
  EXPECT_EQ(callRecord.intArgs, (std::vector<int16_t>{1, 2, 3, 4}));

  std::vector<std::string> printed;
  // The hook is shared by the process, so the former one is kept and put back after the check.
  auto saved = shellHooks::hooks().prtMessage;
  shellHooks::hooks().prtMessage = [&](const std::string& s) { printed.push_back(s); };
  // The result file holds "sampling,9990", yet the message names the run by the title passed here.
  EXPECT_FALSE(initGS::checkRunResultFile(temp + "/runDllResult.txt", "サンプリング", false));
  shellHooks::hooks().prtMessage = saved;
  EXPECT_EQ(printed, std::vector<std::string>{"サンプリング：その他のエラー"});

  // The same window runs again: the pressed state must be cleared at the start. Two servers have
  // been made by then, as the stopped run let go of the first.
  NodeRunDouble::log().steps = 2;
  ModalDriver again;
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(again.timedOut);
  EXPECT_FALSE(form.stopIsPressed);
  EXPECT_EQ(NodeRunDouble::log().created, 2);
  EXPECT_EQ(callRecord.intArgs, (std::vector<int16_t>{100, 101, 3, 4}));
}

// A Stop pressed while the poll waits for the server's answer (the wait
// serves events) takes effect after the poll, and only while the server is
// at work: once its work is done the run's results are taken whole.
TEST_F(PrgrssFormTest, AStopPressedWhileThePollAsksTheServerComesAfterThePoll) {
  PrgrssForm form;
  int32_t pointer = 0;
  int asked = 0;
  NodeRunDouble::log().whileAskedIfRunning = [&] {
    // Only the first question presses the button. The loop sets the counter back to 0, so each
    // case gets one press.
    if (++asked == 1) form.Command1->click();
  };
  struct Case {
    const char* when;
    int steps;
    bool stopped;
    std::vector<int16_t> counts;  // the record's integers after the run
  };
  // Asked at the end of the work the stop comes too late; asked while at
  // work (the poll asks now and then) it stops the run.
  for (const Case& c : {Case{"at the end", 3, false, {100, 101, 3, 4}}, Case{"at work", 100000, true, {1, 2, 3, 4}}}) {
    SCOPED_TRACE(c.when);
    NodeRunDouble::log().steps = c.steps;
    asked = 0;
    callRecord.intArgs = {1, 2, 3, 4};
    ModalDriver driver;
    form.runDll(callRecord, pointer);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_GE(asked, 1);
    EXPECT_EQ(form.stopIsPressed, c.stopped);
    EXPECT_EQ(callRecord.intArgs, c.counts);
    // The server is kept exactly when the run was not stopped.
    EXPECT_EQ(static_cast<bool>(modDLL::dllRunNode), !c.stopped);
  }
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
  // The hook refers to this test's locals, while the log that holds it lives on.
  NodeRunDouble::log().whileAskedIfRunning = nullptr;
}

TEST_F(PrgrssFormTest, WithoutANodeRunServerTheRunEndsAtOnce) {
  // Neither the process nor the empty registration folder knows the server now, so the connection
  // must fail.
  NodeRunDouble::unregister();
  automation::setRegistrationFolder(freshFolder("no-registrations"));
  PrgrssForm form;
  int32_t pointer = 0;
  ModalDriver driver;
  form.runDll(callRecord, pointer);
  automation::setRegistrationFolder("");
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(callRecord.intArgs, (std::vector<int16_t>{1, 2, 3, 4}));
  // The run ends without a message box as well.
  EXPECT_TRUE(boxes.shown().empty());
}

// A run that cannot connect or start is told in the message window and
// answered false; the progress window is not shown and the record stays.
TEST_F(PrgrssFormTest, AFailedConnectOrStartReachesTheMessageWindow) {
  // Stands in for the message window and keeps each line it is told to print.
  struct Window : automation::Dispatch {
    std::vector<std::string> lines;
    Window() {
      method("prtMessage", [this](Args& a) {
        lines.push_back(a[0].toString());
        return Variant();
      });
    }
  };
  // Each case replaces the connect routine: one throws, one returns without making a server, and
  // one supplies an object that lacks the start member. The first two fail at the connection, the
  // third only at the start of the run.
  struct Case {
    const char* what;
    std::function<void()> connect;
    std::string message;
  };
  const Case cases[] = {
      {"connect throws", [] { throw std::runtime_error("refused by the server"); },
       "ノード実行サーバーに接続できませんでした。（refused by the server）"},
      {"connect makes no server", [] {}, "ノード実行サーバーに接続できませんでした。"},
      {"server refuses the start",
       [] { modDLL::dllRunNode = std::make_shared<automation::Dispatch>(); },  // no startRuning
       "ライブラリ「sampling」の実行を開始できませんでした。（サーバーが実行を受け付けません）"},
  };
  auto window = std::make_shared<Window>();
  serverGlobals::msgWindow = window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->lines.clear();
    // A server left by the case before would make the connect routine needless, so it is dropped
    // first.
    modDLL::dllRunNode.reset();
    modDLL::routines().connect = c.connect;
    PrgrssForm form;
    int32_t pointer = 0;
    ModalDriver driver;
    EXPECT_FALSE(form.runDll(callRecord, pointer));
    // The start is tried before the window is shown; a failure must leave no trace on the screen.
    EXPECT_EQ(driver.shows, 0);
    EXPECT_EQ(window->lines, std::vector<std::string>{c.message});
    EXPECT_EQ(callRecord.intArgs, (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_TRUE(boxes.shown().empty());
  }
  modDLL::routines().connect = nullptr;
  serverGlobals::msgWindow.reset();
}

TEST_F(PrgrssFormTest, BatchRunsHaveNoCaptionAndStayOffTheScreen) {
  serverGlobals::isCalledByBatch = true;
  // 250 steps of 5 ms take about 1.25 seconds.
  NodeRunDouble::log().steps = 250;  // past the one-second move
  PrgrssForm form;
  form.setWindowTitle("pre Sort");
  int32_t pointer = 0;
  // Begins at the lowest integer, so the first position seen replaces it and the highest one
  // remains.
  int highestTop = std::numeric_limits<int>::min();
  ModalDriver driver([&](QDialog& d, int) { highestTop = std::max(highestTop, d.y()); });
  form.runDll(callRecord, pointer);
  serverGlobals::isCalledByBatch = false;
  EXPECT_FALSE(driver.timedOut);
  // The caption set above must be gone after the run.
  EXPECT_TRUE(form.windowTitle().isEmpty());
  EXPECT_LT(highestTop, -1000);
  // The window is closed by now, so isVisible would be false for the button anyway. isVisibleTo
  // asks whether it would show if the window did.
  EXPECT_FALSE(form.Command1->isVisibleTo(&form));
}

// A long library run of a window without an owner comes to the middle of
// the screen.
TEST_F(PrgrssFormTest, ALongRunWithoutAnOwnerComesToTheScreensMiddle) {
  NodeRunDouble::log().steps = 250;
  PrgrssForm form;
  int32_t pointer = 0;
  QRect placed;
  ModalDriver driver([&](QDialog& d, int) {
    // Positions off the screen are skipped; what remains is the last place where the window could
    // be seen.
    if (d.y() > -1000) placed = d.frameGeometry();
  });
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(driver.timedOut);
  const QRect screen = form.screen()->availableGeometry();
  // The distance adds both axes. Two pixels allow for the halves lost when an odd width or height
  // is centred in whole pixels.
  EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 2) << placed.x() << "," << placed.y();
}

TEST_F(PrgrssFormTest, ProgramRunEndsAfterTheProgramAndItsResult) {
  // Blanks and quotes in the folder name show that the paths reach the program whole, however the
  // command is put together.
  const std::string dir = root + "/a \"b\" c";
  fs::create_directories(dir);
  std::string probe = dir + "/probe";
  fs::copy_file(EXTRUN_PROBE, probe);
  std::string param = dir + "/param.txt";
  // The first line tells the probe what to do, the second names the file for the arguments it
  // received.
  writeFile(param, "args\n" + root + "/args.txt\n");
  std::string result = dir + "/result.txt";
  PrgrssForm form;
  ModalDriver driver;
  form.runExe2(probe, param, result);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(result), "probe,0\r\n");
  // One argument a line, in the order the window passes them: program, parameter file, status
  // file, stop file, result file.
  EXPECT_EQ(readFile(root + "/args.txt"),
            probe + "\n" + param + "\n" + temp + "/qelRunExeStatusFile.txt\n" + temp +
                "/qelRuNExeStopFile.txt\n" + result + "\n");
  EXPECT_FALSE(platform::process::findWindow(probe));
}

// A program that cannot start, fails or leaves no result ends the window's
// wait at once and is named with what happened.
TEST_F(PrgrssFormTest, AFailedProgramRunEndsAndSaysWhy) {
  struct Case {
    const char* what;
    const char* script;  // nullptr: no program at all
    std::string message;
  };
  // The crash case sets the core size to 0 so that no dump is left behind, then kills its own
  // shell with signal 11. The empty message of the last case is filled in by the loop, because it
  // contains the result path.
  const Case cases[] = {
      {"does not exist", nullptr, "プログラム「failing」を起動できませんでした。"},
      {"exits 3", "exit 3", "プログラム「failing」がエラーで終了しました（終了コード 3）。"},
      {"crashes", "ulimit -c 0; kill -SEGV $$", "プログラム「failing」が異常終了しました（シグナル 11）。"},
      {"writes no result", "exit 0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string program = root + "/failing";
    // Takes away the script of the case before; for the first case the program must not exist at
    // all. Removing a file that is not there is no error.
    fs::remove(program);
    if (c.script) {
      writeFile(program, std::string("#!/bin/sh\n") + c.script + "\n");
      // Without the execute permission the script could not start, and each case would end like
      // the first.
      fs::permissions(program, fs::perms::owner_all);
    }
    std::string param = root + "/param.txt";
    writeFile(param, "args\n");
    std::string result = root + "/result.txt";
    // A result from an earlier case would be taken for this program's own.
    fs::remove(result);
    // The box is shared by the whole fixture, so each case starts with no texts.
    boxes.clear();
    PrgrssForm form;
    ModalDriver driver;
    form.runExe2(program, param, result);
    EXPECT_FALSE(driver.timedOut);
    const std::string expected = c.message.empty() ? "プログラム「failing」は結果（" + result + "）を書きませんでした。" : c.message;
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{expected});
    EXPECT_FALSE(platform::process::findWindow(program));
  }
}

TEST_F(PrgrssFormTest, StopClosesTheProgram) {
  std::string probe = root + "/probe prog";
  fs::copy_file(EXTRUN_PROBE, probe);
  std::string param = root + "/wait.txt";
  // Makes the probe stay at work, so that the run can end only through the button.
  writeFile(param, "wait\n\n");
  std::string result = root + "/result.txt";
  PrgrssForm form;
  bool wasRunning = false;
  ModalDriver driver([&](QDialog&, int) {
    // 10% on the label means the program has started and reported, so it can be looked up and then
    // stopped.
    if (form.Label1->text() == "進行状況 : 10%") {
      wasRunning = platform::process::findWindow(probe).has_value();
      form.Command1->click();
    }
  });
  form.runExe2(probe, param, result);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(wasRunning);
  EXPECT_FALSE(platform::process::findWindow(probe));
  EXPECT_TRUE(exists(temp + "/qelRuNExeStopFile.txt"));  // program runs keep it
}

TEST_F(PrgrssFormTest, InProgramWorkMovesTheBarThroughCountUp) {
  PrgrssForm form;
  auto worker = std::make_shared<Worker>();
  worker->form = &form;
  automation::ObjectPtr frm = worker;
  ModalDriver driver;
  // The window calls the worker's run member, which drives the bar from inside the call.
  form.runVB(frm);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(worker->answers, (std::vector<bool>{true, true, false}));
  // The label is no plain echo of the step: 80 shows as 99.99%. The closing step leaves "0% " with
  // a blank at its end.
  EXPECT_EQ(worker->labels, (std::vector<std::string>{"進行状況 : 30%", "進行状況 : 99.99%",
                                                      "進行状況 : 0% "}));
  EXPECT_FALSE(form.Command1->isVisibleTo(&form));

  float v = 45.5f;
  EXPECT_TRUE(form.countUp2(v));
  EXPECT_EQ(form.Label1->text().toStdString(), "進行状況 : 45.5%");
  // The bar holds whole numbers, so 45.5 stands at 45 while the label keeps the half.
  EXPECT_EQ(form.ProgressBar1->value(), 45);
}

// Work that waits with the event loop running (as an automation call does)
// ends through Stop: the button calls the stop routine once, and the window
// closes when the work returns.
TEST_F(PrgrssFormTest, StopEndsWorkThatWaitsWithTheEventLoopRunning) {
  PrgrssForm form;
  ModalDriver driver;
  int stops = 0;
  bool stopVisible = false;
  // Null except while the inner loop runs, which lets the stop routine tell whether there is a
  // loop to quit.
  QEventLoop* waiting = nullptr;
  form.runStoppable(
      [&] {
        QEventLoop loop;
        waiting = &loop;
        // The shot can fire only once the inner loop runs, when the window is already up. The
        // button's state is taken here because the window is closed after the run.
        QTimer::singleShot(30, [&] {
          stopVisible = form.Command1->isVisible() && form.Command1->isEnabled();
          form.Command1->click();
          form.Command1->click();  // disabled after the first press
        });
        loop.exec();
        waiting = nullptr;
      },
      [&] {
        ++stops;
        if (waiting) waiting->quit();
      });
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(stopVisible);
  // The second press must do nothing, or the stop routine would run twice for one run.
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(form.stopIsPressed);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.Command1->isEnabled());
}

// Work that lasts comes over the middle of the window that owns the
// progress window (the main window), whole on the screen, as a program
// run's window does; a short one never comes on the screen.
TEST_F(PrgrssFormTest, StoppableWorkThatLastsComesOverItsOwnersMiddle) {
  QWidget owner;
  owner.setGeometry(150, 100, 500, 400);  // on the test screen (800 x 600)
  owner.show();
  PrgrssForm form(&owner);
  ModalDriver driver;
  const auto onScreen = [&] { return form.isVisible() && form.y() > -1000; };
  int highestTop = -100000;
  form.runStoppable(
      [&] {
        QEventLoop wait;
        QTimer tick;
        // Samples the position from inside the work's own loop, every 10 ms for about 50 ms in the
        // first run.
        QObject::connect(&tick, &QTimer::timeout, [&] { highestTop = std::max(highestTop, form.y()); });
        tick.start(10);
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
      },
      [] {});
  EXPECT_LT(highestTop, -1000) << "a short run came on the screen";

  // Lasting work: it waits until the window comes.
  QRect shown;
  form.runStoppable(
      [&] {
        QEventLoop wait;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
          // The loop ends only when the window has come, so the test assumes no exact delay.
          if (!onScreen()) return;
          shown = form.frameGeometry();
          wait.quit();
        });
        tick.start(10);
        wait.exec();
      },
      [] {});
  EXPECT_FALSE(driver.timedOut);
  // Both sides are frame geometries, title bars included, and the centres must agree to the pixel.
  EXPECT_EQ(shown.center(), owner.frameGeometry().center()) << shown.x() << "," << shown.y();
  EXPECT_TRUE(owner.screen()->availableGeometry().contains(shown));
}

// The progress that such work reports moves the bar while it runs; the next
// run starts without it, and outside a run nothing is shown.
TEST_F(PrgrssFormTest, StoppableWorkShowsTheProgressItReports) {
  PrgrssForm form;
  // No run is under way, so this 30 must neither show the bar nor be remembered for the next run.
  form.showStoppableProgress(30);
  EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
  ModalDriver driver;
  std::vector<std::string> labels;
  bool barShown = false;
  form.runStoppable(
      [&] {
        // 0 leaves the label without a number and 42.5 shows. 250 is beyond the scale and is
        // passed over, so the label stays at 42.5%; 99 shows again.
        for (float x : {0.0f, 42.5f, 250.0f, 99.0f}) {
          form.showStoppableProgress(x);
          labels.push_back(form.Label1->text().toStdString());
        }
        // Taken inside the work, since the bar is hidden again once the run ends.
        barShown = form.ProgressBar1->isVisibleTo(&form) && form.ProgressBar1->value() == 99;
      },
      [] {});
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(labels, (std::vector<std::string>{"進行状況", "進行状況 : 42.5%", "進行状況 : 42.5%", "進行状況 : 99%"}));
  EXPECT_TRUE(barShown);
  EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
  EXPECT_EQ(form.Label1->text().toStdString(), "進行状況");
}

TEST_F(PrgrssFormTest, SplusRunEndsWithTheServerDisconnected) {
  PrgrssForm form;
  automation::ObjectPtr noSplus;
  ModalDriver driver;
  // The first argument is a null object; the double ends the command by itself with the status
  // 101.0, on which the window lets the server go.
  form.runSplusXX(noSplus, "summary(x)");
  EXPECT_FALSE(driver.timedOut);
  EXPECT_FALSE(modDLL::dllRunNode);
  EXPECT_EQ(NodeRunDouble::log().disconnects, 1);
  EXPECT_FALSE(exists(temp + "/qelRunExeStatusFile.txt"));  // removed by the disconnection
}

TEST_F(PrgrssFormTest, AFailingPollEndsTheWaitWithAMessage) {
  PrgrssForm form;
  automation::ObjectPtr broken = std::make_shared<automation::Dispatch>();  // no run member
  ModalDriver driver;
  // The call of the missing member fails inside the window's own timer poll, not in the test's
  // call.
  form.runVB(broken);
  EXPECT_FALSE(driver.timedOut);
  ASSERT_EQ(boxes.shown().size(), 1u);
  // Finding the text at position 0 is a test of its beginning only; the details after it are left
  // open.
  EXPECT_EQ(boxes.shown()[0].text.rfind("PrgrssForm ng=", 0), 0u);
  // A timer left running would poll the broken object again.
  EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(PrgrssFormTest, AMinimisedWindowIsNotMoved) {
  NodeRunDouble::log().steps = 250;
  PrgrssForm form;
  int32_t pointer = 0;
  bool minimised = false;
  int highestTop = std::numeric_limits<int>::min();
  ModalDriver driver([&](QDialog& d, int elapsed) {
    // Minimised after the run has begun but well before the one-second move, which must then leave
    // the window where it is.
    if (!minimised && elapsed > 50) {
      minimised = true;
      form.Command2->click();
    }
    highestTop = std::max(highestTop, d.y());
  });
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(minimised);
  EXPECT_LT(highestTop, -1000);
}
