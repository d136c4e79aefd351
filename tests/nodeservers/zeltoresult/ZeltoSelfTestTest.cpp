// The node-server programs started by hand: the start procedure and the
// self-tests of the CSV-data, model, model-data and result-display programs,
// run in-process against the real programs with the build tree's files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QTimer>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "ZeltoFixture.h"
#include "nodeservers/zelto/gui/ServerProgram.h"
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"
#include "platform/MsgBox.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Remote.h"
#include "platform/qt/Modal.h"
#include "system/GUIConfig.h"
#include "commonui/MessageWindow.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace zeltotest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

QApplication& app() {
  static int argc = 1;
  static char arg0[] = "zelto_selftest_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    // The message window's icon, as the programs of the build tree find it.
    setTheGUIConfig(std::make_unique<GUIConfig>(std::string(KBX_BUILD_ROOT)));
    initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
    return made;
  }();
  return *a;
}

// A program folder with the build tree's self-test files.
std::string programFolder(const std::string& name) {
  const std::string folder = testsupport::freshFolder(name);
  for (const char* f : {"testCsv.csv", "testSbm.sbm", "testDat.dat"})
    fs::copy_file(std::string(KBX_BUILD_ROOT) + "/" + f, folder + "/" + f);
  return folder;
}

zelto::SelfTest selfTest(const std::string& progId, const std::string& folder) {
  return zelto::selfTestOf(progId, folder, [](const std::string& id) { return createServer(id.c_str()); });
}

int visibleMessageWindows() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<msgWndFrm*>(w) && w->isVisible()) ++n;
  return n;
}

// Started by hand and left open: once the test is over, notes whether the
// message window is on screen, then closes it as the user would.  The close
// is armed when the test returns (the test's own waits run events), and a
// start that runs no event loop drops it with this frame.
int startByHandAndClose(zelto::SelfTest test, int& windowsShown) {
  QObject guard;
  test.test = [&guard, &windowsShown, inner = test.test] {
    const bool passed = inner && inner();
    QTimer::singleShot(0, &guard, [&windowsShown] {
      windowsShown = visibleMessageWindows();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<msgWndFrm*>(w)) w->close();
    });
    return passed;
  };
  return zelto::startByHand(test);
}

// Counts the top-level windows shown while it lives.
class ShownWindows : public QObject {
 public:
  ShownWindows() { qApp->installEventFilter(this); }
  ~ShownWindows() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) ++count;
    return false;
  }
};

}  // namespace

TEST(ZeltoSelfTests, EachProgramPassesItsTestWithTheBuildTreesFiles) {
  app();
  const std::string folder = programFolder("programs");
  fs::create_directories(folder + "/Work/old");
  writeFile(folder + "/Work/old/stale.txt", "x");
  struct Case {
    const char* progId;
    std::vector<std::string> boxes;
  } cases[] = {
      {"ZeltoCsv.clsStart",
       {"begin of testExportImport()", "Import() 後の csv ファイルのパスは\r\n\r\nです。",
        "Import() 後の csv ファイルのパス\r\n\r\nが存在しません。", "end of testExportImport()"}},
      {"ZeltoSbm.clsStart", {"begin of testExportImport()"}},
      {"ZeltoDat.clsStart", {"begin of testHasChanged()", "end of testHasChanged()"}},
  };
  for (const auto& c : cases) {
    platform::ScriptedMsgBox boxes;
    const zelto::SelfTest test = selfTest(c.progId, folder);
    EXPECT_FALSE(test.keepWindowOnPass);
    EXPECT_EQ(zelto::startByHand(test), 0) << c.progId;
    const auto texts = boxes.texts();
    ASSERT_GE(texts.size(), c.boxes.size()) << c.progId;
    EXPECT_TRUE(std::equal(c.boxes.begin(), c.boxes.end(), texts.begin())) << c.progId;
    EXPECT_EQ(texts.back(), "end of " + texts.front().substr(9)) << c.progId;
    EXPECT_EQ(visibleMessageWindows(), 0) << c.progId;  // hidden and gone after a passed test
  }
  // The Work folder starts empty; the model test reads back the imported model.
  EXPECT_FALSE(fs::exists(folder + "/Work/old"));
  EXPECT_TRUE(fs::exists(folder + "/Work/program files/zelto/プロジェクト.testPrj/qelNode77.sbm"));
  // The model-data test grew its own copy of the data file by one line end.
  EXPECT_EQ(readFile(folder + "/testDat_copy.dat"), readFile(folder + "/testDat.dat") + "\r\n");
  EXPECT_EQ(readFile(folder + "/testProperty.txt"), "==systemRoot==\r\n" + folder + "\r\n==systemCmd==\r\n" + folder +
                                                        "/Cmd\r\n==systemIcon==\r\n" + folder + "/Icon\r\n");
}

TEST(ZeltoSelfTests, AMissingFileFailsTheTestAndKeepsTheMessageWindow) {
  app();
  // A test that keeps its window (the spreadsheet program's) leaves it open
  // after passing, without a box; the program ends when the window closes.
  {
    platform::ScriptedMsgBox boxes;
    int shown = 0;
    EXPECT_EQ(startByHandAndClose({[] { return true; }, "never shown", true}, shown), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(boxes.texts().empty());
  }
  struct Case {
    const char* progId;
    const char* removed;
    std::string message;
    const char* failed;
  } cases[] = {
      {"ZeltoCsv.clsStart", "testCsv.csv", ".csvファイル @/testCsv.csv が存在しません。",
       "testExportImport() が False を返しました。"},
      {"ZeltoSbm.clsStart", "testSbm.sbm", "ZELTOモデルファイル @/testSbm.sbm が存在しません。",
       "testExportImport() が False を返しました。"},
      {"ZeltoDat.clsStart", "testDat.dat", "", "testHasChanged() が False を返しました。"},
  };
  for (const auto& c : cases) {
    const std::string folder = programFolder("missing");
    fs::remove(folder + "/" + c.removed);
    platform::ScriptedMsgBox boxes;
    int shown = 0;
    EXPECT_EQ(startByHandAndClose(selfTest(c.progId, folder), shown), 0) << c.progId;
    EXPECT_EQ(shown, 1) << c.progId;
    const auto texts = boxes.texts();
    ASSERT_EQ(texts.size(), 3u) << c.progId;
    std::string message = c.message;
    if (const size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, folder);
    if (!message.empty()) {
      EXPECT_EQ(texts[1], message) << c.progId;
    }
    EXPECT_EQ(texts[2], c.failed) << c.progId;
  }
}

TEST(ZeltoSelfTests, TheResultDisplayTestAsksForMenusUntilTheUserStops) {
  app();
  const std::string folder = programFolder("display");
  // The program's own class has no menu of its own: nothing to run, the
  // test passes.
  {
    platform::ScriptedMsgBox boxes;
    int shown = 0;
    startByHandAndClose(selfTest("ZeltoDisplay.clsStart", folder), shown);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"begin of testRunMenu()", "end of testRunMenu()"}));
  }
  // A node with menus: each name asked for is run, a refused one does not
  // end the test, and No ends it.
  class MenuNode : public automation::Dispatch {
   public:
    std::vector<std::string> ran;
    MenuNode() {
      method("loadObject", [](automation::Args&) { return Variant(true); });
      method("getPopupMenu", [](automation::Args& a) {
        a.ref(0) = Variant(int32_t{2});
        a.ref(1) = Variant(automation::makeArray(std::vector<std::string>{"編集", "プロパティ"}, 1));
        return Variant(true);
      });
      method("RunMenu", [this](automation::Args& a) {
        ran.push_back(a[0].toString());
        return Variant(a[0].toString() == "編集");
      });
    }
  };
  auto node = std::make_shared<MenuNode>();
  std::vector<std::string> prompts;
  std::vector<std::string> typed{"編集", "なし"};
  platform::setModalResponder([&](QDialog& d) {
    auto* box = qobject_cast<QInputDialog*>(&d);
    if (!box) return static_cast<int>(QDialog::Rejected);
    prompts.push_back(box->labelText().toStdString());
    box->setTextValue(QString::fromStdString(typed[prompts.size() - 1]));
    return static_cast<int>(QDialog::Accepted);
  });
  platform::ScriptedMsgBox boxes;
  boxes.answer(platform::vbOK);   // begin
  boxes.answer(platform::vbYes);  // once more
  boxes.answer(platform::vbOK);   // the refused menu
  boxes.answer(platform::vbNo);   // enough
  const bool passed = zelto::testRunMenu(folder, "Any.clsStart", [&](const std::string&) { return node; });
  platform::setModalResponder(nullptr);
  EXPECT_TRUE(passed);
  EXPECT_EQ(node->ran, typed);
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "右クリックメニューは、\r\n  「編集」\r\n  「プロパティ」\r\nが存在します。\r\n"
                        "実行したいメニュー名を入力してください。");
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"begin of testRunMenu()", "もう一度メニューを実行しますか。",
                                                       "runMenu() が False を返しました。", "もう一度メニューを実行しますか。",
                                                       "end of testRunMenu()"}));
}

TEST(ZeltoSelfTests, TheUserMayCloseTheMessageWindowWhileTheTestRuns) {
  app();
  // The test's boxes run event loops, so the user can close the window
  // while one is up (and the window goes at once); the start then has no
  // window left to hide.
  struct Case {
    bool passes, keepsWindow;
    std::vector<std::string> boxes;
  } cases[] = {{true, false, {}}, {true, true, {}}, {false, false, {"failed"}}};
  for (const auto& c : cases) {
    platform::ScriptedMsgBox boxes;
    const bool passes = c.passes;
    const zelto::SelfTest test{[passes] {
                                 QEventLoop box;
                                 QTimer::singleShot(0, &box, [&box] {
                                   for (QWidget* w : QApplication::topLevelWidgets())
                                     if (dynamic_cast<msgWndFrm*>(w)) w->close();
                                   QTimer::singleShot(0, &box, &QEventLoop::quit);
                                 });
                                 box.exec();
                                 return passes;
                               },
                               "failed", c.keepsWindow};
    EXPECT_EQ(zelto::startByHand(test), 0) << c.passes << c.keepsWindow;
    EXPECT_EQ(boxes.texts(), c.boxes) << c.passes << c.keepsWindow;
    EXPECT_EQ(visibleMessageWindows(), 0);
  }
}

TEST(ZeltoSelfTests, StartedByAnAutomationClientTheProgramShowsNoWindowAndRunsNoTest) {
  app();
  const automation::ClassEntry entry{"SelfTestProbe.clsStart", [] { return std::make_shared<automation::Dispatch>(); }};
  struct Case {
    bool byClient;
    bool tested;
    int windows;
  } cases[] = {{true, false, 0}, {false, true, 1}};
  for (const auto& c : cases) {
    std::string socket = testsupport::freshFolder("client") + "/link";
    std::string why;
    const int listener = automation::detail::listenLocal(socket, why);
    ASSERT_GE(listener, 0) << why;
    // The client takes the link and lets it go: the program serves until then.
    std::thread client([listener] {
      const int fd = automation::detail::acceptLocal(listener, 20000);
      if (fd >= 0) ::close(fd);
    });
    char program[] = "ZeltoDisplay", flag[] = "--automation", progId[] = "SelfTestProbe.clsStart";
    std::vector<char*> argv{program, nullptr};
    if (c.byClient) argv = {program, flag, socket.data(), progId, nullptr};
    bool tested = false;
    const zelto::SelfTest test{[&tested] { return tested = true; }, "never shown"};
    platform::ScriptedMsgBox boxes;
    ShownWindows shown;
    EXPECT_EQ(zelto::startProgram(static_cast<int>(argv.size()) - 1, argv.data(), entry, test), 0) << c.byClient;
    if (!c.byClient) {
      // Nobody took the link: the client stops waiting.
      const int fd = automation::detail::connectLocal(socket);
      if (fd >= 0) ::close(fd);
    }
    client.join();
    ::close(listener);
    EXPECT_EQ(tested, c.tested) << c.byClient;
    EXPECT_EQ(shown.count, c.windows) << c.byClient;
    EXPECT_TRUE(boxes.texts().empty()) << c.byClient;
  }
}
