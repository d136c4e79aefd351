// The main window: menus forwarded to the active flow window, the close
// sequence (last project, placement, private batch root), the auto-save
// timer, help and manuals, the docking frame's toolbars and status bar, and
// the placement by the screen size.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Registry.h"
#include "platform/automation/CallsInProgress.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Help.h"
#include "shell/automation/BatchFlowWindow.h"
#include "system/DataEditWindow.h"
#include "shell/DockingFrame.h"
#include "shell/EndingSave.h"
#include "system/GUIConfig.h"
#include "system/MainWindowHooks.h"
#include "shell/MainWorkbench.h"
#include "commonui/MessageWindow.h"
#include "shell/Module1StartUp.h"
#include "system/Module2.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/WindowPlacement.h"
#include "shell/frmMain.h"
#include "tests/shell/mainwin/TestFlows.h"
#include "tests/support/GuiApp.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

// Drives the real main window with flows whose calls are recorded. Much of the program's state is
// global (Module1, initGS, Module2 and the hooks), so SetUp gives each test fresh values and
// folders. The windows are made only by startWorkbench, which lets a test change settings before
// it. What happened is then read from flows.calls, boxes, messages and opened.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::app();
    base = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Cleared at the start and not at the end, so the files of the last run can still be looked at
    // and do not count in the next one.
    fs::remove_all(base);
    fs::create_directories(base / "user/プロジェクト");
    fs::create_directories(base / "user/temp");
    fs::create_directories(base / "root");
    using platform::registry::Hive;
    // The placement is written to the registry at the end of a session. With a file per test, one
    // test's placement does not become the next one's start.
    platform::registry::setHiveFile(Hive::CurrentUser, (base / "HKCU.reg").string());
    initGS::systemRoot = (base / "root").string();
    initGS::systemUserRoot = (base / "user").string();
    initGS::systemProjects = (base / "user/プロジェクト").string();
    initGS::systemTemp = (base / "user/temp").string();
    initGS::systemIconCopy.clear();
    initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";  // the forms' icon
    initGS::privateBatchRoot.clear();
    Module1::automationMode = false;
    Module1::automationEntry.clear();
    Module1::batchMode = false;
    Module1::autoSaveOn = 0;
    Module1::autoSaveMinutes = 0;
    Module1::maxOpenProjects = 5;
    setTheGUIConfig(std::make_unique<GUIConfig>(std::string(KBX_BUILD_ROOT)));
    Module2::setAppTitle("Kobix Studio");
    shellHooks::hooks().prtMessage = [this](const std::string& s) { messages.push_back(s); };
    // The opener and the message hook capture this fixture, so TearDown has to take both back
    // before the fixture is gone.
    previousOpener = platform::setDocumentOpener([this](const platform::OpenRequest& r) {
      opened.push_back(r);
      return true;
    });
  }

  // The windows as the start-up makes them, without a flow window yet.
  void startWorkbench(bool docked = true) {
    // Docking comes last, because the message window and the object browser that go into the docks
    // have to exist by then.
    windows = std::make_unique<shell::MainWorkbench>();
    windows->createMainWindow(false);
    Module1::msgWindow = new msgWndFrm;
    windows->createObjectBrowser();
    windows->createProgressWindow();
    windows->showMainWindow();
    if (docked) windows->dock();
  }
  // Valid only while the main window lives. After an exit mainForm is null, so tests of the end
  // check Module1::mainForm itself.
  frmMain& main() { return *Module1::mainForm; }

  void TearDown() override {
    // The flow windows are closed while the main window that holds them still lives, and the
    // workbench is signed off before it is destroyed. An exit has already set msgWindow to null,
    // and deleting null does nothing.
    for (PrjFlow* f : Module1::getOpenPrjFlows()) Module1::closePrjFlow(f);
    shell::setWorkbenchWindows(nullptr);
    windows.reset();
    delete Module1::msgWindow;
    platform::setDocumentOpener(previousOpener);
    shellHooks::hooks().prtMessage = nullptr;
    platform::registry::setHiveFile(platform::registry::Hive::CurrentUser, "");
    Module1::automationMode = false;
  }

  PrjFlow* newFlow(const std::string& name) {
    // The window is made by the menu command and renamed afterwards. The recorded call therefore
    // says "new Project1", while later calls carry the given name, as in "savelast A". The open
    // project limit must leave room for it.
    main().mnuProjNew_Click();
    PrjFlow* f = Module1::getOpenPrjFlows().back();
    f->prjName = name;
    return f;
  }
  void activate(PrjFlow* f) {
    // The MDI area wraps each flow in a subwindow, so the one to activate is found by the widget
    // it holds.
    for (QMdiSubWindow* sub : main().mdiArea()->subWindowList())
      if (sub->widget() == f) main().mdiArea()->setActiveSubWindow(sub);
  }
  std::string setting(const std::string& key) {
    // A value that was not written reads as "", which the tests use to see that a save was left
    // out.
    return platform::registry::getSetting("Kobix Studio", "Settings", key, "");
  }

  fs::path base;
  testflows::Flows flows;
  std::unique_ptr<shell::MainWorkbench> windows;
  platform::ScriptedMsgBox boxes;
  std::vector<std::string> messages;
  std::vector<platform::OpenRequest> opened;
  platform::DocumentOpener previousOpener;
};

TEST_F(MainWindowTest, FirstStartLoadsTheDefaultPlacementAndTheMenus) {
  startWorkbench(false);
  // The default is given in twips, 15 to a pixel, and the division cuts off: 1000 gives 66 and
  // 6500 gives 433.
  EXPECT_EQ(main().geometry(), QRect(1000 / 15, 1000 / 15, 6500 / 15, 6500 / 15));
  struct Item {
    const char* name;
    const char* caption;
  };
  for (Item i : {Item{"mnuProjNew", "新規作成(&N)"}, {"mnuProjOpen", "開く(&O)..."},
                 {"mnuProjSave", "上書き保存(&S)"}, {"mnuProjExport", "エクスポート(&E)"},
                 {"mnuProjQuit", "プロジェクトの終了(&Q)"}, {"mnuFileExit", "Kobix Studioの終了(&X)"},
                 {"mnuEditExpr", "新規スクリプト(&N)"}, {"mnuEditProperty", "プロパティ(&P)"},
                 {"mnuViewToolbar", "ﾂｰﾙ ﾊﾞｰ(&T)"}, {"mnuWindowTileHorizontal", "上下に並べて表示(&H)"},
                 {"mnuHelpSearchForHelpOn", "ﾄﾋﾟｯｸの検索(&S)..."}, {"mnuHelpAbout", "ﾊﾞｰｼﾞｮﾝ情報(&A)"}}) {
    QAction* a = main().menuItem(i.name);
    ASSERT_NE(a, nullptr) << i.name;
    EXPECT_EQ(a->text().toStdString(), i.caption);
  }
  EXPECT_TRUE(main().menuItem("mnuWindowDefault")->isChecked());
  EXPECT_FALSE(main().menuItem("mnuWindowCascade")->isChecked());
  EXPECT_TRUE(main().menuItem("mnuViewToolbar")->isChecked());
  EXPECT_TRUE(main().menuItem("mnuHelpManual")->isVisible());
}

TEST_F(MainWindowTest, CommandsGoToTheActiveFlowWindow) {
  startWorkbench();
  // Without a flow window: nothing, except the export's message.
  main().mnuProjSave_Click();
  main().mnuProjClear_Click();
  main().mnuEditExpr_Click();
  main().mnuProjExport_Click();
  EXPECT_TRUE(flows.calls.empty());
  EXPECT_EQ(messages, std::vector<std::string>{"エクスポートするプロジェクトがありません。"});

  PrjFlow* a = newFlow("A");
  PrjFlow* b = newFlow("B");
  EXPECT_TRUE(flows.has("new Project1"));
  // The window made last is the active one until another is activated.
  EXPECT_EQ(main().getActiveEditProjectFlow(), b);
  activate(a);
  EXPECT_EQ(main().getActiveEditProjectFlow(), a);
  flows.calls.clear();
  main().mnuProjSave_Click();
  main().mnuProjSaveAs_Click();
  main().mnuProjClear_Click();
  main().mnuProjExport_Click();
  main().mnuEditExpr_Click();
  main().mnuEditFun_Click();
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"save A", "saveas A", "clear A", "export A",
                                                    "icon Script 400,600 A",
                                                    "icon SScript 400,600 A"}));
  // A module's window exports nothing and greys the save items.
  a->module = true;
  flows.calls.clear();
  main().mnuProjExport_Click();
  EXPECT_TRUE(flows.calls.empty());
  EXPECT_EQ(messages.back(), "モジュールをエクスポートすることはできません");
  // The handler of the menu runs first, and the items are looked at only after it.
  main().munProj_Click();
  EXPECT_FALSE(main().menuItem("mnuProjSave")->isEnabled());
  EXPECT_FALSE(main().menuItem("mnuProjExport")->isEnabled());
  // Quit on a module's window clears and hides it; on a project it closes it.
  main().mnuProjQuit_Click();
  EXPECT_TRUE(flows.has("clearwindow A"));
  EXPECT_FALSE(a->isVisible());
  // The hidden module window still counts as open: two windows here, and A alone once B has been
  // quit.
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 2u);
  activate(b);
  main().mnuProjQuit_Click();
  EXPECT_TRUE(flows.unloaded("B"));
  EXPECT_EQ(Module1::getOpenPrjFlows(), std::vector<PrjFlow*>{a});
}

// The subsystems reach the main window only through its hooks: they answer
// the window while it lives and "none" before and after.
TEST_F(MainWindowTest, HooksAnswerTheMainWindowWhileItLives) {
  // The same questions are asked before the start, during the session and after windows.reset(),
  // so a hook left behind by a destroyed window shows up.
  EXPECT_EQ(shell::mainWindow(), nullptr);
  EXPECT_EQ(shell::progressWindow(), nullptr);
  startWorkbench();
  EXPECT_EQ(shell::mainWindow(), &main());
  EXPECT_EQ(shell::progressWindow(), Module1::progressWindow.data());
  EXPECT_EQ(shell::activeEditProjectFlow(), nullptr);
  EXPECT_EQ(shell::activeChildWindow(), nullptr);
  PrjFlow* a = newFlow("A");
  newFlow("B");
  activate(a);
  EXPECT_EQ(shell::activeEditProjectFlow(), a);
  EXPECT_EQ(shell::activeChildWindow(), main().mdiArea()->activeSubWindow());
  ASSERT_NE(shell::activeChildWindow(), nullptr);
  // The four project commands of the main menu by name; no other name.
  auto& run = shell::mainWindowHooks().runMenuCommand;
  ASSERT_TRUE(run);
  EXPECT_TRUE(run("mnuProjNew"));
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 3u);
  EXPECT_TRUE(run("mnuProjQuit"));
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 2u);
  // mnuProjSave and mnuFileExit are real items of the menu and are refused all the same. The count
  // of two windows after the loop shows that none of the names did anything.
  for (const char* other : {"mnuProjSave", "mnuPrjFlowNew", "mnuFileExit", ""}) EXPECT_FALSE(run(other)) << other;
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 2u);
  for (PrjFlow* f : Module1::getOpenPrjFlows()) Module1::closePrjFlow(f);
  windows.reset();
  EXPECT_EQ(shell::mainWindow(), nullptr);
  EXPECT_EQ(shell::progressWindow(), nullptr);
  EXPECT_EQ(shell::activeEditProjectFlow(), nullptr);
  EXPECT_FALSE(shell::mainWindowHooks().runMenuCommand);
}

TEST_F(MainWindowTest, NewAndImportKeepToTheOpenProjectLimit) {
  startWorkbench();
  Module1::maxOpenProjects = 1;
  newFlow("A");
  main().mnuProjNew_Click();
  // New and Import both meet the limit of 1 that A already fills, so each shows its box and opens
  // nothing.
  main().mnuProjImport_Click();
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_NE(boxes.texts()[0].find("1 個を超えるプロジェクト"), std::string::npos);
  // An import that succeeds keeps its window; a failed one closes it again.
  Module1::maxOpenProjects = 0;
  // With the limit at 0 the import goes through although A is open. The window is called Project2,
  // so the two refused tries used up no number.
  main().mnuProjImport_Click();
  EXPECT_TRUE(flows.has("import Project2"));
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 2u);
  flows.importsOfNext = false;
  main().mnuProjImport_Click();
  // The failed import had its window first: Project3 is made, unloaded again, and the count stays
  // at two.
  EXPECT_TRUE(flows.has("import Project3"));
  EXPECT_TRUE(flows.unloaded("Project3"));
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), 2u);
}

TEST_F(MainWindowTest, OpenProjectRefusesAnOpenOneAndDropsAFailedWindow) {
  startWorkbench();
  PrjFlow* opened1 = main().openProject("/p/Sample.pr0", "k1");
  ASSERT_NE(opened1, nullptr);
  EXPECT_EQ(opened1->keyName, "k1");
  // The window already open gets the focus under the path it was opened with, while the box quotes
  // the path as it was asked for.
  EXPECT_EQ(main().openProject("/P/sample.pr0", ""), nullptr);  // the same, without case
  EXPECT_TRUE(flows.has("focus /p/Sample.pr0"));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"既に同名のプロジェクト「/P/sample.pr0」は開かれています。"});
  EXPECT_EQ(main().openProject("/p/broken.pr0", ""), nullptr);
  EXPECT_EQ(Module1::getOpenPrjFlows(), std::vector<PrjFlow*>{opened1});
  // Open from the menu without a project chooser: the window does not stay.
  main().mnuProjOpen_Click();
  EXPECT_EQ(Module1::getOpenPrjFlows(), std::vector<PrjFlow*>{opened1});
}

TEST_F(MainWindowTest, ToolsMenuFollowsTheFlowWindowAndSplus) {
  startWorkbench();
  // The item states are read after a fresh mnuEdit_Click each time. The script item is off without
  // a flow window and on with A open, whereas the property item is on even without one.
  main().mnuEdit_Click();
  EXPECT_FALSE(main().menuItem("mnuEditExpr")->isEnabled());
  EXPECT_FALSE(main().menuItem("mnuEditFun")->isVisible());
  EXPECT_TRUE(main().menuItem("mnuEditProperty")->isEnabled());
  newFlow("A");
  main().mnuEdit_Click();
  EXPECT_TRUE(main().menuItem("mnuEditExpr")->isEnabled());
}

TEST_F(MainWindowTest, ExitWithNoProjectLeavesOneEmptyLineAndThePlacement) {
  startWorkbench();
  main().setGeometry(40, 50, 600, 400);
  // Taken before the exit, since there is no window to ask afterwards. The frame's outer rectangle
  // is what gets saved, times 15 for twips: an outer width of 600 pixels is stored as 9000.
  const QRect outer = main().frameGeometry();
  // A folder and two files, one of them with its ending in small letters, so the clearing has to
  // handle all three.
  fs::create_directories(base / "user/temp/run.LV1");
  std::ofstream(base / "user/temp/a.LV1") << "x";
  std::ofstream(base / "user/temp/b.lv1") << "x";
  std::ofstream(base / "user/temp/keep.txt") << "x";
  boxes.answer(platform::vbYes);
  main().mnuFileExit_Click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Kobix Studio を終了してよろしいですか？"});
  EXPECT_EQ(testsupport::readFile((base / "user/LastPrj.txt").string()), "\r\n");
  EXPECT_EQ(setting("MainLeft"), std::to_string(outer.left() * 15));
  EXPECT_EQ(setting("MainWidth"), std::to_string(outer.width() * 15));
  EXPECT_FALSE(setting("MessageHeight").empty());
  EXPECT_FALSE(setting("ObjBrwsWidth").empty());
  EXPECT_TRUE(Module1::batchMode);
  EXPECT_EQ(Module1::msgWindow, nullptr);
  EXPECT_EQ(Module1::mainForm, nullptr);
  EXPECT_FALSE(fs::exists(base / "user/temp/run.LV1"));
  EXPECT_FALSE(fs::exists(base / "user/temp/a.LV1"));
  EXPECT_FALSE(fs::exists(base / "user/temp/b.lv1"));
  // Every file the session left in the temp folder goes with it, as the
  // next start would clear it.
  EXPECT_FALSE(fs::exists(base / "user/temp/keep.txt"));
  EXPECT_TRUE(fs::exists(base / "user/sysParameters.txt"));
}

TEST_F(MainWindowTest, ExitWithOpenProjectsRecordsTheActiveOneAndClosesAll) {
  startWorkbench();
  PrjFlow* a = newFlow("A");
  newFlow("B");
  newFlow("C");
  activate(a);
  main().closeFromCode();  // no question
  EXPECT_TRUE(boxes.texts().empty());
  // The active project is recorded as the last one before any window is unloaded, and its own
  // window goes last, after B and C.
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"new Project1", "new Project2", "new Project3",
                                                    "savelast A", "unload B", "unload C",
                                                    "unload A"}));
  // With a project open the record is left to the flow's own call, so the main window does not
  // write the file itself.
  EXPECT_FALSE(fs::exists(base / "user/LastPrj.txt"));
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
}

TEST_F(MainWindowTest, TheWindowsCloseCommandAsksAndNoCancels) {
  startWorkbench();
  boxes.answer(platform::vbNo);
  main().close();  // the window's close command
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Kobix Studio を終了してよろしいですか？"});
  // After a No the window is still there and LastPrj.txt is not, so the question comes before the
  // first step of the end.
  ASSERT_NE(Module1::mainForm, nullptr);
  EXPECT_TRUE(main().isVisible());
  EXPECT_FALSE(fs::exists(base / "user/LastPrj.txt"));
  boxes.answer(platform::vbYes);
  main().close();
  EXPECT_EQ(Module1::mainForm, nullptr);
  EXPECT_TRUE(fs::exists(base / "user/LastPrj.txt"));
}

TEST_F(MainWindowTest, ClosingMinimisedKeepsThePreviousPlacement) {
  platform::registry::saveSetting("Kobix Studio", "Settings", "MainLeft", "3000");
  startWorkbench();
  // 3000 twips are 200 pixels.
  EXPECT_EQ(main().geometry().left(), 200);
  main().showMinimized();
  main().closeFromCode();
  EXPECT_EQ(setting("MainLeft"), "3000");
  // MainTop was not stored before and is not stored now, so a minimised window writes no position,
  // not even in part.
  EXPECT_EQ(setting("MainTop"), "");
}

TEST_F(MainWindowTest, CloseDeletesOnlyThePrivateBatchRoot) {
  startWorkbench();
  const fs::path own = base / "user/BatchUsers/0A1.tmp";
  fs::create_directories(own / "temp");
  // A folder named like an automation entry beside the current folder stays.
  fs::create_directories("startKobixStudio");
  Module1::automationEntry = "startKobixStudio";
  // Entry name and private root are both set, and the folder that goes is the one the private root
  // names.
  initGS::privateBatchRoot = own.string();
  main().closeFromCode();
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::exists("startKobixStudio"));
  fs::remove_all("startKobixStudio");
}

TEST_F(MainWindowTest, AnEndAskedForWhileACallWaitsFollowsWhenTheCallIsAnswered) {
  startWorkbench();
  newFlow("A");
  boxes.answer(platform::vbYes);
  {
    // A command waits for another program (its event loop lets the exit
    // command through): the project stays open under it.
    const automation::CallInProgress waiting;
    main().mnuFileExit_Click();
    main().close();  // asked again, the end is still only noted once
    ASSERT_NE(Module1::mainForm, nullptr);
    EXPECT_EQ(Module1::getOpenPrjFlows().size(), 1u);
    // Two requests, one message: the second finds the end already noted.
    EXPECT_EQ(messages, std::vector<std::string>{"実行中の処理が終わってから終了します。"});
    QApplication::processEvents();
    EXPECT_NE(Module1::mainForm, nullptr);
  }
  // Answered: the end follows without another question.
  QElapsedTimer clock;
  // The end comes through the event loop, so events have to run before it can be seen. The limit
  // of 180 seconds only keeps a failing test from hanging.
  clock.start();
  while (Module1::mainForm && clock.elapsed() < 180000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(Module1::mainForm, nullptr);
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  // Both questions belong to the two requests made during the call. The end that follows asks
  // nothing more.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Kobix Studio を終了してよろしいですか？",
                                                    "Kobix Studio を終了してよろしいですか？"}));
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"new Project1", "savelast A", "unload A"}));
}

// The end asked for while a run shows in the progress window (an import):
// the run is stopped as its Stop stops it, the project stays open under it,
// and the end follows once the run has ended, told once.
TEST_F(MainWindowTest, AnEndAskedForDuringARunStopsTheRunAndFollowsItsEnd) {
  startWorkbench();
  newFlow("A");
  boxes.answer(platform::vbYes);
  bool stopped = false, openUnderRun = false;
  PrgrssForm& progress = *Module1::progressWindow;
  // The title is set because the message about the stopped run quotes it.
  progress.setWindowTitle("Data Import :x.csv");
  progress.runStoppable(
      [&] {
        // Both requests are made from inside the run. The first function is the run itself, the
        // second is what a stop calls. The loop below waits for that stop and also gives up when
        // the main window has gone, so an end that comes too early fails the test and does not
        // leave it waiting.
        main().close();  // the title bar's close
        main().mnuFileExit_Click();
        // The run goes on until its stop; the windows work meanwhile.
        while (!stopped && Module1::mainForm && Module1::mainForm->isVisible())
          QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more round of events after the stop, so that an end which did not wait for the run
        // would show in openUnderRun.
        QApplication::processEvents();
        openUnderRun = Module1::mainForm && Module1::getOpenPrjFlows().size() == 1;
      },
      [&] { stopped = true; });
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(openUnderRun);
  EXPECT_TRUE(progress.stopIsPressed);
  QElapsedTimer clock;
  clock.start();
  while (Module1::mainForm && clock.elapsed() < 180000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(Module1::mainForm, nullptr);
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  EXPECT_EQ(messages, std::vector<std::string>{"実行中の「Data Import :x.csv」を中止して終了します。"});
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"new Project1", "savelast A", "unload A"}));
}

// A run that lasts shows its progress window over the main window's middle,
// not on its menu bar at the screen's corner.
TEST_F(MainWindowTest, TheProgressWindowComesOverTheMainWindowsMiddle) {
  startWorkbench();
  PrgrssForm& progress = *Module1::progressWindow;
  QRect shown;
  progress.runStoppable(
      [&] {
        QEventLoop wait;
        QTimer tick;
        // The run polls every 10 ms for its own progress window and takes the place at the first
        // sight of it. A window that is not visible, or is still more than 1000 pixels above the
        // screen, does not count. The place is read during the run, while the window is up.
        QObject::connect(&tick, &QTimer::timeout, [&] {
          if (!progress.isVisible() || progress.y() < -1000) return;
          shown = progress.frameGeometry();
          wait.quit();
        });
        tick.start(10);
        wait.exec();
      },
      [] {});
  EXPECT_EQ(shown.center(), main().frameGeometry().center())
      << shown.x() << "," << shown.y() << " over " << main().frameGeometry().x() << "," << main().frameGeometry().y();
}

TEST_F(MainWindowTest, AutoSaveWaitsForTheRunThenSavesOnce) {
  startWorkbench();
  newFlow("A");
  newFlow("B");
  flows.calls.clear();
  Module1::autoSaveOn = 1;
  Module1::autoSaveMinutes = 3;
  main().setAutoSaveTimer();
  EXPECT_TRUE(main().Timer1->isActive());
  EXPECT_EQ(main().Timer1->interval(), 60000);
  // A run keeps the progress window up for five minutes.
  Module1::progressWindow->show();
  // The handler is called directly, one call for each minute of the 60000 ms timer. The three
  // minutes are reached during the run, but nothing is saved while the progress window shows. The
  // first tick after it is hidden saves both projects at once, without a new wait.
  for (int minute = 1; minute <= 5; ++minute) main().Timer1_Timer();
  EXPECT_TRUE(flows.calls.empty());
  Module1::progressWindow->hide();
  main().Timer1_Timer();
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"autosave A", "autosave B"}));
  // The count starts again: two more minutes save nothing, the third does.
  flows.calls.clear();
  main().Timer1_Timer();
  main().Timer1_Timer();
  EXPECT_TRUE(flows.calls.empty());
  main().Timer1_Timer();
  EXPECT_EQ(flows.calls.size(), 2u);
}

// An end by a signal saves every edited project (a module goes with its
// project); one whose save fails is recorded with what its save said, and
// the next start tells the record once.
TEST_F(MainWindowTest, AnEndBySignalSavesEditedProjectsAndRecordsWhatIsLost) {
  startWorkbench();
  PrjFlow* a = newFlow("A");
  PrjFlow* b = newFlow("B");
  PrjFlow* module = newFlow("M");
  newFlow("Unchanged");
  // Four windows, two saves: the module is edited but left to its project, and the fourth window
  // has no changes.
  a->edited = b->edited = module->edited = true;
  b->refusesSave = true;
  module->module = true;
  flows.calls.clear();
  const std::vector<std::string> lost = shell::saveOpenProjectsAtEnd();
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"autosave A", "autosave B"}));
  EXPECT_FALSE(a->edited);
  // The entry joins the project's name with the message its failed save gave, which is why the
  // same text also appears in messages.
  EXPECT_EQ(lost, std::vector<std::string>{"プロジェクト(\"B\")の変更は保存されていません。B を保存できませんでした。"});
  EXPECT_EQ(messages, std::vector<std::string>{"B を保存できませんでした。"}) << "the window is told as ever";

  ASSERT_TRUE(shell::recordLostAtEnd("SIGHUP", lost));
  messages.clear();
  shell::tellWhatTheLastEndLost();
  // A heading with the signal's name comes first, then the lost entries as they were recorded. The
  // file is deleted once told, so the second call finds nothing.
  EXPECT_EQ(messages, (std::vector<std::string>{"前回の終了（SIGHUP）で失われたもの:", lost[0]}));
  EXPECT_FALSE(fs::exists(shell::lostAtEndPath()));
  messages.clear();
  shell::tellWhatTheLastEndLost();
  EXPECT_TRUE(messages.empty());
  // Nothing lost, nothing recorded.
  EXPECT_TRUE(shell::recordLostAtEnd("SIGTERM", {}));
  EXPECT_FALSE(fs::exists(shell::lostAtEndPath()));
}

TEST_F(MainWindowTest, AutoSaveTimerStaysOffUnlessArmed) {
  startWorkbench();
  struct Case {
    int on, minutes;
    bool automation, armed;
  };
  // The timer is armed only when the switch is exactly 1, the minutes are not 0 and no automation
  // runs. A switch of 2 with 3 minutes leaves it off.
  for (Case c : {Case{1, 3, false, true}, {1, 0, false, false}, {2, 3, false, false},
                 {0, 3, false, false}, {1, 3, true, false}}) {
    Module1::autoSaveOn = static_cast<int16_t>(c.on);
    Module1::autoSaveMinutes = static_cast<int16_t>(c.minutes);
    Module1::automationMode = c.automation;
    main().setAutoSaveTimer();
    EXPECT_EQ(main().Timer1->isActive(), c.armed) << c.on << " " << c.minutes << " " << c.automation;
  }
  // A tick after the parameters changed disarms the timer.
  Module1::automationMode = false;
  Module1::autoSaveOn = 1;
  main().setAutoSaveTimer();
  Module1::autoSaveOn = 0;
  main().Timer1_Timer();
  EXPECT_FALSE(main().Timer1->isActive());
}

TEST_F(MainWindowTest, HelpOpensTheHelpFileInTheDesktopViewer) {
  startWorkbench(false);
  // No help file: an information box and nothing opened.
  main().setHelpFile("");
  main().mnuHelpContents_Click();
  main().mnuHelpSearchForHelpOn_Click();
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text,
            "ﾍﾙﾌﾟの目次を表示できません。 このﾌﾟﾛｼﾞｪｸﾄに関連付けられたﾍﾙﾌﾟが存在しません。");
  // The mask 0x70 keeps the bits of a message box style that choose the icon and drops those for
  // the buttons.
  EXPECT_EQ(boxes.shown()[0].style & 0x70, platform::vbInformation);
  // An HTML help file: contents, index, a topic; the viewer's front state ends
  // with Timer3 unless the caller keeps it in front.
  const std::string chm = (base / "root/KobixStudio.CHM").string();
  std::ofstream(chm) << "help";
  main().setHelpFile(chm);
  main().mnuHelpContents_Click();
  EXPECT_TRUE(main().Timer3->isActive());
  EXPECT_EQ(main().Timer3->interval(), 100);
  // The tick is called by hand and ends the front state.
  main().Timer3_Timer();
  EXPECT_FALSE(main().Timer3->isActive());
  main().mnuHelpSearchForHelpOn_Click();
  // Without this tick the timer started by the index would still run, and the check after prtHelp
  // below could not tell whether that call had started one.
  main().Timer3_Timer();
  main().prtHelp(1203, true);
  EXPECT_FALSE(main().Timer3->isActive());
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].command, platform::HelpCommand::Contents);
  EXPECT_EQ(opened[1].command, platform::HelpCommand::Index);
  EXPECT_EQ(opened[2].command, platform::HelpCommand::Topic);
  EXPECT_EQ(opened[2].context, 1203);
  EXPECT_EQ(opened[2].path, chm);
  // Another help file: the topic, no front state to end.
  main().prtHelpByHelpFile("/x/other.hlp", 7, false);
  EXPECT_FALSE(main().Timer3->isActive());
  EXPECT_EQ(opened.back().path, "/x/other.hlp");
  // The application's help keeps context numbers beyond 16 bits.
  main().prtHelp(70000, true);
  // 70000 does not fit in 16 bits. Cut down it would arrive as 4464, which is 70000 less 65536.
  EXPECT_EQ(opened.back().context, 70000);
  EXPECT_EQ(opened.back().path, chm);
}

TEST_F(MainWindowTest, ManualsOpenWhenTheyExist) {
  startWorkbench(false);
  main().mnuHelpManual_Click();
  main().mnuHelpTour_Click();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"マニュアルファイルがありません。",
                                                     "チュートリアルファイルがありません。"}));
  EXPECT_TRUE(opened.empty());
  std::ofstream(base / "root/マニュアル.pdf") << "%PDF";
  main().mnuHelpManual_Click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].path, (base / "root/マニュアル.pdf").string());
  // The manual is opened as a plain document, without one of the help commands used for the help
  // file.
  EXPECT_EQ(opened[0].command, platform::HelpCommand::None);
}

TEST_F(MainWindowTest, OptimisationEditionHasNoManuals) {
  // A defaults file whose application title is ZELTO.
  fs::create_directories(base / "zelto");
  // The build's own defaults are copied with one value changed, so the rest of the settings stays
  // as in the normal edition.
  auto lines = *platform::readTextLines(std::string(KBX_BUILD_ROOT) + "/sys_default_set.txt");
  // The value stands on the line after its title, so the loop ends one line early and lines[i + 1]
  // exists.
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "アプリケーションタイトル") lines[i + 1] = "ZELTO";
  platform::writeTextLines((base / "zelto/sys_default_set.txt").string(), lines);
  setTheGUIConfig(std::make_unique<GUIConfig>((base / "zelto").string()));
  Module2::setAppTitle("ZELTO");
  startWorkbench(false);
  std::vector<std::string> visible;
  // Hidden separators are left out as well, so a single "-" in the expected list also shows that
  // the manuals took their separator with them.
  for (QAction* a : main().mnuHelp->actions())
    if (a->isVisible()) visible.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(visible, (std::vector<std::string>{"目次(&C)", "ﾄﾋﾟｯｸの検索(&S)...", "-", "ﾊﾞｰｼﾞｮﾝ情報(&A)"}));
  main().munProj_Click();
  EXPECT_EQ(main().menuItem("mnuFileExit")->text().toStdString(), "ZELTOの終了(&X)");
}

TEST_F(MainWindowTest, DockingFrameBuildsToolbarsPanesAndStatusBar) {
  startWorkbench();
  QToolBar* file = modDocking::toolbar(0);
  QToolBar* data = modDocking::toolbar(1);
  ASSERT_TRUE(file && data);
  std::vector<std::string> fileTexts, dataTexts;
  for (QAction* a : file->actions()) fileTexts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  for (QAction* a : data->actions()) dataTexts.push_back(a->text().toStdString());
  EXPECT_EQ(fileTexts, (std::vector<std::string>{"新規作成", "開く", "上書き保存", "-", "印刷"}));
  // Without S-PLUS the data toolbar has four buttons.
  EXPECT_EQ(dataTexts, (std::vector<std::string>{"インポート", "エクスポート", "クリア", "スクリプト作成"}));
  ASSERT_NE(modDocking::statusBar(), nullptr);
  // The panes count from 0, and each has to start out empty.
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(modDocking::statusPane(i), nullptr);
    EXPECT_TRUE(modDocking::statusPane(i)->text().isEmpty());
  }
  EXPECT_EQ(modDocking::statusPane(0)->minimumWidth(), 100);
  EXPECT_EQ(modDocking::statusPane(3)->minimumWidth(), 70);
  // The docks are found by object name, so these two names have to stay as they are.
  auto* messageDock = main().findChild<QDockWidget*>(QStringLiteral("MessageDock"));
  auto* browserDock = main().findChild<QDockWidget*>(QStringLiteral("ObjectBrowserDock"));
  ASSERT_TRUE(messageDock && browserDock);
  EXPECT_EQ(messageDock->widget(), Module1::msgWindow);
  EXPECT_EQ(main().dockWidgetArea(messageDock), Qt::BottomDockWidgetArea);
  EXPECT_EQ(main().dockWidgetArea(browserDock), Qt::LeftDockWidgetArea);
  EXPECT_FALSE(browserDock->features() & QDockWidget::DockWidgetClosable);
  EXPECT_FALSE(browserDock->features() & QDockWidget::DockWidgetMovable);
  // The settings fix the message window by default.
  EXPECT_FALSE(messageDock->features() & QDockWidget::DockWidgetMovable);
  // The view menu hides and shows both toolbars and the status bar.
  main().mnuViewToolbar_Click();
  EXPECT_FALSE(main().menuItem("mnuViewToolbar")->isChecked());
  // isHidden asks whether the bar itself was hidden, whatever the state of the window around it.
  EXPECT_TRUE(file->isHidden() && data->isHidden());
  main().menuItem("mnuViewStatusBar")->trigger();
  EXPECT_FALSE(main().menuItem("mnuViewStatusBar")->isChecked());
  EXPECT_TRUE(modDocking::statusBar()->isHidden());
  main().mnuViewToolbar_Click();
  EXPECT_FALSE(file->isHidden());
}

TEST_F(MainWindowTest, ToolbarButtonsRunTheMainWindowsCommands) {
  startWorkbench();
  // Toolbar and button count from 1 here and the separator has a number too: (1, 3) is save and
  // (1, 5) is print, with the separator as 4. toolbar() and actions() count from 0, so the same
  // save button is toolbar(0)->actions()[2].
  modDocking::toolbarButtonClicked(1, 1);  // new
  PrjFlow* flow = Module1::getOpenPrjFlows().back();
  flows.calls.clear();
  // Save: the window's own overwrite save first; the project save only when
  // that gives false.
  modDocking::toolbar(0)->actions()[2]->trigger();
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"uwagaki Project1", "save Project1"}));
  flow->ownSave = true;
  flows.calls.clear();
  modDocking::toolbarButtonClicked(1, 3);
  EXPECT_EQ(flows.calls, std::vector<std::string>{"uwagaki Project1"});
  flows.calls.clear();
  // A data sheet the user worked in last takes the save instead; focus in
  // a flow window gives the save back to the flow.
  struct Sheet : shell::DataEditWindow {
    int saves = 0;
    int windowTypeFlag() const override { return 1; }
    // Counts the save and answers true, so the click ends here and no flow is asked to save.
    bool CommonFunc_uwagakiSave(bool) override { return ++saves, true; }
  } sheet;
  shell::setActiveDataEditWindow(&sheet);
  modDocking::toolbarButtonClicked(1, 3);
  EXPECT_EQ(sheet.saves, 1);
  EXPECT_TRUE(flows.calls.empty());
  // The sheet is a local object, so it has to be signed off before the test ends. From then on the
  // save goes to the flow again and the count stays at 1.
  shell::forgetDataEditWindow(&sheet);
  modDocking::toolbarButtonClicked(1, 3);
  EXPECT_EQ(sheet.saves, 1);
  EXPECT_EQ(flows.calls, std::vector<std::string>{"uwagaki Project1"});
  flows.calls.clear();
  modDocking::toolbarButtonClicked(1, 5);
  modDocking::toolbarButtonClicked(2, 2);
  modDocking::toolbarButtonClicked(2, 3);
  modDocking::toolbarButtonClicked(2, 4);
  EXPECT_EQ(flows.calls, (std::vector<std::string>{"print Project1", "export Project1",
                                                    "clear Project1", "icon Script 400,600 Project1"}));
  // (2, 6): a new message window in the message pane.
  msgWndFrm* before = Module1::msgWindow;
  modDocking::toolbarButtonClicked(2, 6);
  EXPECT_NE(Module1::msgWindow, before);
  EXPECT_EQ(main().findChild<QDockWidget*>(QStringLiteral("MessageDock"))->widget(), Module1::msgWindow);
  // The old window is out of the pane but still exists. TearDown deletes only the current one, so
  // the test deletes this one.
  delete before;
}

TEST_F(MainWindowTest, StartUpDocksAndMaximisesTheFirstFlowWindow) {
  // Written out without startWorkbench, because here the first flow window is made before the
  // message window, the colours and the placement are set in between, and docking comes at the
  // end.
  windows = std::make_unique<shell::MainWorkbench>();
  windows->createMainWindow(false);
  windows->newPrjFlow();
  Module1::msgWindow = new msgWndFrm;
  windows->createObjectBrowser();
  windows->createProgressWindow();
  windows->setColors(0x00FF00, 0x0000FF);
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  PrjFlow* first = Module1::getOpenPrjFlows()[0];
  // The first of the two colours reaches the flow window that was already open.
  EXPECT_EQ(first->canvasColor, 0x00FF00);
  windows->setMenu("mnuEditTableData", false, false);
  EXPECT_FALSE(main().menuItem("mnuEditTableData")->isVisible());
  // The placement is in twips, and the widths and heights of the panes below are worked out from
  // it.
  windows->placeMainWindow(1500, 1500, 15000, 12000);
  windows->setObjectBrowserWidth(shell::objectBrowserWidth(windows->mainWindowWidth()));
  windows->setMessageWindowHeight(shell::messageWindowHeight(windows->mainWindowHeight()));
  windows->showMainWindow();
  windows->dock();
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(main().mdiArea()->subWindowList()[0]->isMaximized());
  EXPECT_EQ(main().getActiveEditProjectFlow(), first);
  windows->loadLastProject();
  EXPECT_TRUE(flows.has("loadlast Project1"));
  // A fifth of 12000 twips is 2400, or 160 pixels. The browser below gets a sixth of 15000, which
  // is 2500 twips, cut down to 166 pixels. Both sizes are set before docking and have to survive
  // it.
  EXPECT_EQ(Module1::msgWindow->height(), 12000 / 5 / 15);
  EXPECT_EQ(Module1::objectBrowser->width(), 15000 / 6 / 15);
}

TEST_F(MainWindowTest, AutomationEntryFallsBackToTheBatchFlowWindow) {
  startWorkbench(false);
  PrjFlow batch;
  // Three things are needed before the batch window is answered, and the test adds them one at a
  // time: the window, automation mode and the name of the entry.
  Module1::batchFlowWindow = &batch;
  EXPECT_EQ(main().getActiveEditProjectFlow(), nullptr);
  Module1::automationMode = true;
  EXPECT_EQ(main().getActiveEditProjectFlow(), nullptr);  // no automation entry
  Module1::automationEntry = "startKobixStudio";
  EXPECT_EQ(main().getActiveEditProjectFlow(), &batch);
  // The flow is local to this test, so the global pointer must not outlast it.
  Module1::batchFlowWindow = nullptr;
}

TEST_F(MainWindowTest, DeferredBatchStartRunsTheStarterOnceFromTimer2) {
  startWorkbench(false);
  struct Starter : automation::Dispatch {
    int runs = 0;
    Starter() {
      method("startUpCore", [this](automation::Args&) {
        ++runs;
        return automation::Variant();
      });
    }
  };
  auto starter = std::make_shared<Starter>();
  Module1::pendingBatchStarter = starter;
  // This only arms the timer. The starter runs at the tick, which the test calls itself, and the
  // timer is stopped with it, so the count stays at 1.
  main().startPendingBatch();
  EXPECT_TRUE(main().Timer2->isActive());
  EXPECT_EQ(main().Timer2->interval(), 30);
  main().Timer2_Timer();
  EXPECT_FALSE(main().Timer2->isActive());
  EXPECT_EQ(starter->runs, 1);
  Module1::pendingBatchStarter = nullptr;
}

// The placement of the start-up, from the screen size in twips.
TEST(WindowPlacementTest, MainWindowAndPanesFollowTheScreen) {
  struct Case {
    int w, h;
    bool zelto;
    shell::TwipRect want;
  };
  // On the screen of 15360 by 11520 twips the left edge is a thirtieth (512), the top a twentieth
  // (576), the width 14 fifteenths (14336) and the height 85 percent (9792). With zelto only the
  // width differs, at two thirds (10240). The larger screen follows the same shares.
  for (Case c : {Case{15360, 11520, false, {512, 576, 14336, 9792}},   // 1024 x 768
                 Case{15360, 11520, true, {512, 576, 10240, 9792}},
                 Case{28800, 16200, false, {960, 810, 26880, 13770}}}) {  // 1920 x 1080
    shell::TwipRect r = shell::mainWindowPlacement(c.w, c.h, c.zelto);
    EXPECT_EQ(std::tie(r.left, r.top, r.width, r.height),
              std::tie(c.want.left, c.want.top, c.want.width, c.want.height));
  }
  // 14336 / 6 is 2389.3, cut down to 2389. 17922 is the width at which a sixth just reaches the
  // limit of 2987, while 26880 would give 4480 and is held at it.
  EXPECT_EQ(shell::objectBrowserWidth(14336), 2389);  // a sixth
  EXPECT_EQ(shell::objectBrowserWidth(17922), 2987);
  EXPECT_EQ(shell::objectBrowserWidth(26880), 2987);  // wider: at most 2987
  // A fifth of 9792 is 1958.4, cut down to 1958.
  EXPECT_EQ(shell::messageWindowHeight(9792), 1958);
}

}  // namespace
