// The start-up sequence on a temp install tree: first and second start, the
// missing install folder, automation mode, the login and the version check,
// and a second interactive instance.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDialog>
#include <QDockWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "platform/Encoding.h"
#include "platform/Instance.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Modal.h"
#include "shell/MainWorkbench.h"
#include "commonui/MessageWindow.h"
#include "system/Module1Outside.h"
#include "shell/Module1StartUp.h"
#include "system/SystemInit.h"
#include "tests/support/GuiApp.h"
#include "tests/support/InstallTree.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

// Checks Module1's start-up from the registry lookup to the visible main window, mostly on an
// install tree made for the running test. The fixture answers modal dialogs and message boxes from
// code, so nothing waits for a click, and keeps a record of both for the tests to compare. A
// fixture test calls makeTree first, then changes files, registry entries or the login object, and
// only then starts. Results land in process-wide Module1 and initGS variables, so a test that
// starts more than once drops the windows and calls testtree::resetState between starts.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::app();
    kbxreport::registerKBXWriterOfFiles();
    // The responder captures this fixture, so it must not outlive it: TearDown puts the previous
    // one back. Answering Accepted lets a start run on past a modal dialog, while the object name
    // stays in modals as proof that it was shown.
    previousResponder = platform::setModalResponder([this](QDialog& d) {
      modals.push_back(d.objectName().toStdString());
      return static_cast<int>(QDialog::Accepted);
    });
  }
  // Undoes what outlives the fixture object: the responder, the registered windows and the login
  // class. A login class left registered would still be there for the next test.
  void TearDown() override {
    platform::setModalResponder(previousResponder);
    shell::setWorkbenchWindows(nullptr);
    delete Module1::msgWindow;
    automation::unregisterClass("kbxLogin.clsKBXLogin");
  }
  // The tree takes the running test's name, so this works only inside a test body or its fixture.
  // Passing false sets up the case where the start finds no install folder.
  void makeTree(bool withRootDir = true) {
    tree = std::make_unique<testtree::InstallTree>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name(), withRootDir);
  }
  // Null means either that no workbench is registered or that its main window is no QMainWindow;
  // tests use it to show that a start never got as far as the window.
  QMainWindow* mainWindow() {
    auto* w = shell::workbenchWindows();
    return w ? qobject_cast<QMainWindow*>(w->mainWindow()) : nullptr;
  }
  // Dereferences tree, so makeTree must have run.
  fs::path userRoot() { return tree->root / "Users" / platform::userName(); }

  std::unique_ptr<testtree::InstallTree> tree;
  platform::ScriptedMsgBox boxes;
  std::vector<std::string> modals;
  platform::ModalResponder previousResponder;
};

TEST_F(StartUpTest, FirstInteractiveStartBringsUpTheWorkbench) {
  makeTree();
  ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
  EXPECT_TRUE(Module1::startUpFinished);
  // -1 means that the process is to go on; the starts that must end the process leave 1 here.
  EXPECT_EQ(Module1::startUpExitStatus, -1);
  // The streamed text is evaluated only when the expectation fails, which is when at least one box
  // was shown, so index 0 exists by then.
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
  EXPECT_EQ(modals, std::vector<std::string>{"frmSplashKBX"});  // the splash, modal
  EXPECT_EQ(Module1::installFolder, tree->root.string());
  EXPECT_EQ(Module1::commonFolder, tree->root.string() + "/共通");
  EXPECT_EQ(initGS::iconFileExtension, "png");

  QMainWindow* main = mainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->windowTitle(), QStringLiteral("Kobix Studio"));
  ASSERT_NE(Module1::msgWindow, nullptr);
  auto* dock = main->findChild<QDockWidget*>(QStringLiteral("MessageDock"));
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->widget(), Module1::msgWindow);
  EXPECT_TRUE(dock->isVisible());  // the pane is on screen, not only docked
  EXPECT_EQ(Module1::msgWindow->windowTitle(), QStringLiteral("Message"));
  EXPECT_TRUE(Module1::msgWindow->textBox()->isReadOnly());

  // A server program that ends before it answers is named in the message
  // window with its exit code.
  {
    const fs::path regs = tree->base / "failing servers";
    fs::create_directories(regs);
    const fs::path program = regs / "failingServer";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(program) << "#!/bin/sh\nexit 3\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(regs / "failing.reg") << "KbxTest.Failing=" << program.string() << "\n";
    automation::setRegistrationFolder(regs.string());
    EXPECT_EQ(automation::createObject("KbxTest.Failing"), nullptr);
    automation::setRegistrationFolder("");
    // Runs pending events before the text is read, so that a line reaching the window through the
    // event queue is not missed.
    QCoreApplication::processEvents();
    EXPECT_NE(Module1::msgWindow->textBox()->toPlainText().toStdString().find(
                  "プログラム「failingServer」がエラーで終了しました（終了コード 3）。"),
              std::string::npos)
        << Module1::msgWindow->textBox()->toPlainText().toStdString();
  }

  EXPECT_EQ(platform::readTextLines((userRoot() / "sysParameters.txt").string())->size(), 33u);
  EXPECT_EQ(platform::readTextLines((userRoot() / "systemInformationsForActiveX.txt").string())->size(), 16u);
  EXPECT_TRUE(fs::exists(userRoot() / "プロジェクト/サンプル.pr0"));
  EXPECT_TRUE(fs::is_directory(userRoot() / "temp/IconCopy"));
  EXPECT_TRUE(fs::is_directory(userRoot() / "temp/DataSheetView"));

  // A second start copies nothing: the samples removed stay removed.
  shell::setWorkbenchWindows(nullptr);
  delete Module1::msgWindow;
  fs::remove_all(userRoot() / "プロジェクト/サンプル.pr0");
  testtree::resetState();
  ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
  EXPECT_FALSE(fs::exists(userRoot() / "プロジェクト/サンプル.pr0"));
}

TEST_F(StartUpTest, MainWindowIsPlacedByTheScreenAndPanesFollowIt) {
  makeTree();
  // A stored height of 4000 twips would give 266 pixels; the check below expects 136, so the two
  // cannot be confused.
  platform::registry::saveSetting("Kobix Studio", "Settings", "MessageHeight", "4000");
  ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
  auto* w = shell::workbenchWindows();
  // The offscreen platform's screen: 800 x 800 pixels, 12000 x 12000 twips.
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_EQ(screen.size(), QSize(800, 800));
  QMainWindow* main = mainWindow();
  // There are 15 twips to a pixel and the division drops the remainder: left 26, top 40, width
  // 746, height 680.
  EXPECT_EQ(main->geometry(), QRect(400 / 15, 600 / 15, 11200 / 15, 10200 / 15));
  // The width is read back from whole pixels: 746 * 15 = 11190, not the 11200 asked for. The
  // height loses nothing, as 680 * 15 = 10200.
  EXPECT_EQ(w->mainWindowWidth(), 11190);  // 746 pixels
  EXPECT_EQ(w->mainWindowHeight(), 10200);
  // The panes follow the main window: a sixth of its width (under 2987), a
  // fifth of its height; the stored message height did not survive.
  EXPECT_EQ(Module1::msgWindow->height(), 10200 / 5 / 15);
  QWidget* browser = main->findChild<QDockWidget*>(QStringLiteral("ObjectBrowserDock"))->widget();
  // 11190 / 6 = 1865 twips, below the 2987 limit, which gives 124 pixels.
  EXPECT_EQ(browser->width(), 11190 / 6 / 15);
}

TEST_F(StartUpTest, NoInstallFolderEndsTheProcessWithAMessage) {
  makeTree(false);
  EXPECT_EQ(Module1::Main(), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"インストールディレクトリが見つかりませんでした。"});
  EXPECT_TRUE(Module1::startUpFinished);
  EXPECT_EQ(mainWindow(), nullptr);
  EXPECT_TRUE(modals.empty());
}

TEST_F(StartUpTest, NoInstallFolderInAutomationModeAnswersFalse) {
  makeTree(false);
  Module1::automationMode = true;
  EXPECT_FALSE(Module1::startUp(*theGUIConfig()));
  // In automation mode the caller gets false and no exit status is set, whereas Main in the test
  // before turns the same failure into exit code 1.
  EXPECT_EQ(Module1::startUpExitStatus, -1);  // the process lives
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"インストールディレクトリが見つかりませんでした。"});
  Module1::automationMode = false;
}

TEST_F(StartUpTest, ProductKeyByEditionAndMode) {
  makeTree();
  EXPECT_EQ(Module1::getProductKeyPath(false), "Software\\Quillon\\Kobix Studio\\INFO");
  EXPECT_EQ(Module1::getProductKeyPath(true), "Software\\Quillon\\Kobix Studio\\RUNTIME");
  // The automation start reads RUNTIME: with only INFO present it fails.
  platform::registry::deleteKey(platform::registry::Hive::LocalMachine,
                                "Software\\Quillon\\Kobix Studio\\RUNTIME");
  Module1::automationMode = true;
  // With the same registry contents the answer depends on the mode alone: RUNTIME is gone, so
  // automation finds nothing, while the interactive lookup below still finds the folder through
  // INFO.
  EXPECT_EQ(Module1::getInstallDir(), "");
  Module1::automationMode = false;
  EXPECT_EQ(Module1::getInstallDir(), tree->root.string());
}

TEST_F(StartUpTest, OptimisationEditionNeedsAWritableFolderAboveTheInstallFolder) {
  makeTree();
  auto lines = *platform::readTextLines((tree->root / "sys_default_set.txt").string());
  lines[10] = "ZELTO";  // the application title
  platform::writeTextLines((tree->root / "sys_default_set.txt").string(), lines);
  // The configuration is built again after the file is rewritten, so that it carries the new
  // title. The title is part of the registry path, hence the separate key created below.
  setTheGUIConfig(std::make_unique<GUIConfig>(tree->root.string()));
  const std::string key = "Software\\Quillon\\ZELTO\\INFO";
  EXPECT_EQ(Module1::getProductKeyPath(false), key);
  auto zelto = platform::registry::Key::create(platform::registry::Hive::LocalMachine, key);
  zelto->setString("ROOTDIR", tree->root.string());
  EXPECT_EQ(Module1::getInstallDir(), tree->root.string());
  EXPECT_TRUE(boxes.texts().empty());
  // No file can be made in /proc, not even by root; a trailing separator
  // still names the folder above.
  for (const char* root : {"/proc/kbx-root", "/proc/kbx-root/"}) {
    // Cleared on each pass, since the comparison expects exactly one message. The second spelling
    // matters because std::filesystem's parent_path of "/proc/kbx-root/" is "/proc/kbx-root", not
    // "/proc".
    boxes.clear();
    zelto->setString("ROOTDIR", root);
    EXPECT_EQ(Module1::getInstallDir(), "");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{
        "インストールディレクトリ /proc への書き込みが出来ません。\n"
        "Administrator権限をもつユーザーでインストールディレクトリへの書き込み許可を与える必要があります。\n"
        "書き込み許可を与える方法につては、インストールマニュアル等を参照してください。"}) << root;
  }
}

TEST_F(StartUpTest, AutomationStartBesideAnInteractiveOneRunsHidden) {
  makeTree();
  platform::registerInstance("KBX");  // an interactive workbench of this user runs
  Module1::automationMode = true;
  Module1::automationEntry = "startKobixStudio";
  ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
  EXPECT_TRUE(modals.empty());  // no splash
  ASSERT_NE(mainWindow(), nullptr);
  EXPECT_FALSE(mainWindow()->isVisible());
  EXPECT_EQ(mainWindow()->findChild<QDockWidget*>(QStringLiteral("MessageDock")), nullptr);
  // The hidden start keeps its user folder under BatchUsers, apart from the Users folder that an
  // interactive start fills.
  EXPECT_EQ(fs::path(initGS::systemUserRoot).parent_path().filename(), "BatchUsers");
  Module1::automationMode = false;
  Module1::automationEntry.clear();
}

TEST_F(StartUpTest, SecondInteractiveProcessEndsAtOnceSayingWhy) {
  makeTree();
  fs::create_directories(tree->base / "config/kobix-studio");
  // A running workbench of this user holds the instance lock.
  int fd = ::open((tree->base / "config/kobix-studio/KBX.instance").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // A shared lock is enough to refuse an exclusive one to another process. It lasts until the
  // descriptor is closed, so fd stays open until the child has ended.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  platform::process::StartOptions opt;
  // XDG_CONFIG_HOME must name the folder above kobix-studio where the lock file was made;
  // otherwise the child would look at another lock and start normally.
  opt.addEnv = {{"XDG_CONFIG_HOME", (tree->base / "config").string()},
                {"KBX_HKLM", (tree->base / "HKLM.reg").string()},
                {"QT_QPA_PLATFORM", "offscreen"}};
  opt.stdoutFile = opt.stderrFile = (tree->base / "second.log").string();
  long pid = platform::process::start({std::string(KBX_BUILD_ROOT) + "/KBX"}, opt);
  ASSERT_GT(pid, 0);
  // (minutes: a hang guard; a message box would wait for ever)
  auto code = platform::process::wait(pid, std::chrono::minutes(3));
  // A child that outlasts the limit is stopped before the assertion leaves the test, so it does
  // not linger.
  if (!code) platform::process::stop(pid);
  ASSERT_TRUE(code.has_value()) << "the second instance did not end";
  // It fails, and says why on its terminal (no message box: nothing waits for a click).
  EXPECT_EQ(*code, 1);
  EXPECT_NE(testsupport::readFile((tree->base / "second.log").string()).find("既に起動しています"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(userRoot()));  // it went no further than the instance test
  ::close(fd);
}

// The outside login object: answers ShowPasswordInput from a list.
class ScriptedLogin : public automation::Dispatch {
 public:
  explicit ScriptedLogin(std::vector<int> answers) : answers_(std::move(answers)) {
    method("ShowPasswordInput", [this](automation::Args&) {
      if (next_ >= answers_.size()) throw automation::Error(automation::kAutomationError, "gone");
      return automation::Variant(static_cast<int32_t>(answers_[next_++]));
    });
  }

 private:
  std::vector<int> answers_;
  size_t next_ = 0;
};

// Answers 0 and 1 let the start go on, 5 is a refusal that may be repeated up to five times, and
// -2 ends the start at once without a further box. In {5}, the first call is refused and the four
// that throw repeat that refusal, giving five boxes and then the final one. With an empty list the
// first call throws with no refusal before it, so a different message ends the start.
TEST_F(StartUpTest, LoginAttemptsCancelAndRefusal) {
  const std::string wrong = "ユーザ名、または、パスワードが正しくありません";
  const std::string failed = "認証失敗しました｡KBXの管理ユーザへ問合せして下さい";
  // wrongBoxes counts exact matches of the refusal text only, so the closing message is not
  // included. An empty last skips the check of the final box.
  struct Case {
    std::vector<int> answers;
    bool registered;
    bool starts;
    size_t wrongBoxes;
    std::string last;
  } cases[] = {
      {{5, 5, 5, 5, 1}, true, true, 4, wrong},
      {{5, 5, 5, 5, 5}, true, false, 5, failed},
      {{5, -2}, true, false, 1, wrong},
      {{0}, true, true, 0, ""},
      {{5}, true, false, 5, failed},  // later calls fail: each counts as the refusal before
      {{}, true, false, 0, "ログインの確認に失敗しました。起動を中止します。"},
      {{}, false, false, 0,
       "ログイン確認用のオブジェクト kbxLogin.clsKBXLogin を作成できません。起動を中止します。"},
  };
  makeTree();
  // This file in the install folder switches the login on; the next test removes it for its start
  // without one.
  platform::writeFileBytes((tree->root / "KobixStudioLogin.bin").string(), "");
  for (const auto& c : cases) {
    testtree::resetState();
    shell::setWorkbenchWindows(nullptr);
    boxes.clear();
    automation::unregisterClass("kbxLogin.clsKBXLogin");
    if (c.registered)
      automation::registerClass("kbxLogin.clsKBXLogin",
                                [a = c.answers] { return std::make_shared<ScriptedLogin>(a); });
    EXPECT_EQ(Module1::startUp(*theGUIConfig()), c.starts) << c.answers.size();
    EXPECT_EQ(Module1::startUpExitStatus, c.starts ? -1 : 1);
    auto texts = boxes.texts();
    EXPECT_EQ(static_cast<size_t>(std::count(texts.begin(), texts.end(), wrong)), c.wrongBoxes);
    if (!c.last.empty()) {
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts.back(), c.last);
      EXPECT_EQ(boxes.shown().back().title, "Kobix Studio Login");
    }
  }
}

// S-PLUS that answers but cannot attach the system S library.
class SplusWithoutLibrary : public shell::SplusApp {
 public:
  bool isAlive() override { return true; }
  // rfind with position 0 matches only at the beginning, so "attach(" as a prefix fails and every
  // other command succeeds.
  bool execute(const std::string& command) override { return command.rfind("attach(", 0) != 0; }
  std::string getDataFrameElement(const std::string&, int, int) override { return {}; }
  void close() override {}
};

TEST_F(StartUpTest, AFailedSystemInitialisationEndsTheStartEvenAfterALogin) {
  makeTree();
  platform::writeFileBytes((tree->root / "KobixStudioLogin.bin").string(), "");
  automation::registerClass("kbxLogin.clsKBXLogin",
                            [] { return std::make_shared<ScriptedLogin>(std::vector<int>{0}); });
  // The file is removed for the first pass and written back at the end of it, so the order false,
  // true matters. The login answers 0, which passes, leaving the failed attach as the reason for
  // the second refusal.
  for (bool login : {false, true}) {
    testtree::resetState();
    shell::setWorkbenchWindows(nullptr);
    if (!login) fs::remove(tree->root / "KobixStudioLogin.bin");
    Module1::setSplusApp(std::make_shared<SplusWithoutLibrary>());
    EXPECT_FALSE(Module1::startUp(*theGUIConfig())) << login;
    EXPECT_EQ(Module1::startUpExitStatus, 1);
    EXPECT_TRUE(Module1::startUpFinished);
    // modals is not cleared between passes, so the second check covers both starts.
    EXPECT_TRUE(modals.empty());  // ended before the splash
    platform::writeFileBytes((tree->root / "KobixStudioLogin.bin").string(), "");
  }
  Module1::setSplusApp(nullptr);
}

TEST_F(StartUpTest, VersionMismatchEndsTheMainEdition) {
  makeTree();
  auto lines = *platform::readTextLines((tree->root / "sys_default_set.txt").string());
  // The value stands on the line after its label; stopping one short of the end keeps lines[i + 1]
  // in range.
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "バージョン番号") lines[i + 1] = "5.2";
  platform::writeTextLines((tree->root / "sys_default_set.txt").string(), lines);
  setTheGUIConfig(std::make_unique<GUIConfig>(tree->root.string()));
  EXPECT_FALSE(Module1::startUp(*theGUIConfig()));
  // Only the part before the dot is reported: "5.2" becomes v=5, against major version 6.
  EXPECT_EQ(boxes.texts().back(), "バージョン番号一致しません（Major=6; v=5）");
  EXPECT_EQ(Module1::startUpExitStatus, 1);
}

// Needs no fixture, as nothing is started. Both checks look beside the test program, so they hold
// only while these files are absent there; the boxes add up, which puts the second message at
// index 1.
TEST(ClientServerChecks, MissingFilesAndToolAreNamed) {
  platform::ScriptedMsgBox boxes;
  const std::string folder = platform::programFolder();
  EXPECT_FALSE(Module1::checkServerInfoFiles());
  EXPECT_EQ(boxes.texts()[0], "KBXサーバ情報ファイル\n" + folder + "/kbxSrv.WSDL\n" + folder +
                                  "/kbxSrvClient.wsml\nが存在しません。\nKBXサーバをインストールしたマシンからコピーしてください。");
  EXPECT_FALSE(Module1::checkSoapToolkit());
  EXPECT_EQ(boxes.texts()[1], "KBXサーバと通信するためのツール\n" + folder +
                                  "/Cmd/SoapToolkit30.EXE\nをインストールする必要があります。");
}

}  // namespace
