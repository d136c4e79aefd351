// Splash windows, the data input/output notice, the About box and the
// password prompt.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/qt/Modal.h"
#include "system/ShellHooks.h"
#include "shell/Splash.h"
#include "system/initGSUtil.h"
#include "tests/support/GuiApp.h"
#include "tests/support/InstallTree.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own install tree, named after the test, and points the system root at it, so
// version files written by one test stay out of the others' trees.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because Qt widgets need an application object before they are constructed.
    testtree::app();
    tree = std::make_unique<testtree::InstallTree>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    initGS::systemRoot = tree->root.string();
  }
  std::unique_ptr<testtree::InstallTree> tree;
};

TEST_F(SplashTest, MainEditionSplashClosesOnItsTimerOrAClick) {
  std::unique_ptr<QDialog> splash(Module1::chooseSplashForm());
  auto* s = dynamic_cast<frmSplashKBX*>(splash.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->lblProductName->text(), QStringLiteral("6.6.0"));
  // Has to be checked before the modal run, since start(1) there replaces the interval.
  EXPECT_EQ(s->Timer1->interval(), 5000);
  EXPECT_EQ(s->size(), QSize(505, 265));
  // The splash is not shown yet, so isVisible would be false for any child; isVisibleTo asks
  // whether the picture would appear along with its parent.
  EXPECT_FALSE(s->Picture2->isVisibleTo(s));
  // Shown modally, the timer's end closes it.
  auto prev = platform::setModalResponder([](QDialog& d) {
    auto* k = static_cast<frmSplashKBX*>(&d);
    k->Timer1->start(1);  // its end, sooner
    QElapsedTimer t;
    t.start();
    while (k->Timer1->isActive() && t.elapsed() < 180000) QCoreApplication::processEvents();
    // The responder sets no result itself, so the Accepted checked below comes from the timer's
    // handler. The 180000 ms limit in the loop turns a timer that never stops into a failed check
    // instead of a hang.
    return d.result();
  });
  platform::execModal(*s);
  EXPECT_EQ(s->result(), QDialog::Accepted);
  EXPECT_FALSE(s->Timer1->isActive());
  platform::setModalResponder(prev);
}

TEST_F(SplashTest, NoticeCounterCountsSecondsAcrossHiding) {
  double now = 100.0;
  // The clock reads the local variable by reference, so assigning to now moves the time, and the
  // clock must be removed before the test returns.
  frmSplashMsg::setClock([&] { return now; });
  frmSplashMsg notice;
  EXPECT_EQ(notice.windowTitle(), QStringLiteral("_"));
  EXPECT_EQ(notice.Label1->text(), QStringLiteral("データ入出力中　．．．．．．"));
  notice.startShow();
  EXPECT_TRUE(notice.Timer1->isActive());
  notice.show();
  notice.close();  // the close box hides it
  EXPECT_FALSE(notice.isVisible());
  now = 112.4;
  // Called directly rather than waiting for the timer. The count runs from startShow at 100.0, so
  // 112.4 gives 12.4, shown as 12, although the window was hidden meanwhile.
  notice.tick();
  EXPECT_EQ(notice.Label1->text(), QStringLiteral("データ入出力中　．．． 12"));
  now = 5.0;  // past midnight
  // The clock is now behind the start, 5.0 against 100.0, and the negative difference is shown as
  // 0.
  notice.tick();
  EXPECT_EQ(notice.Label1->text(), QStringLiteral("データ入出力中　．．． 0"));
  notice.finishShow();
  EXPECT_FALSE(notice.Timer1->isActive());
  frmSplashMsg::setClock(nullptr);
}

TEST_F(SplashTest, AboutBoxShowsTheVersionFile) {
  // No VERSIONS file has been written yet, so this is the fallback text.
  EXPECT_EQ(frmVersion::versionText(true), QStringLiteral("Version 6.06"));
  platform::writeTextLines(initGS::systemRoot + "/VERSIONS",
                           {"Kobix Studio", "6.06", "built 2010/05/20", "PATCHED 2010/06/01"});
  // True picks the date of the PATCHED line, false that of the built line.
  EXPECT_EQ(frmVersion::versionText(true), QStringLiteral("6.06 ( 2010/06/01 )"));
  EXPECT_EQ(frmVersion::versionText(false), QStringLiteral("6.06 ( 2010/05/20 )"));
  frmVersion about;
  about.load_object();
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Kobix Studioについて"));
  EXPECT_EQ(about.RichTextBox2->toPlainText(), QStringLiteral("6.06 ( 2010/06/01 )"));
  // Integer division: 5835 / 15 is 389, and 7390 / 15 further down is cut to 492.
  EXPECT_EQ(about.height(), 5835 / 15);
  EXPECT_FALSE(about.Frame3->isVisibleTo(&about));
  // Written after the first box was constructed; the second box is already taller after
  // construction, without load_object.
  platform::writeTextLines(initGS::systemRoot + "/Ombrixサジェスト.Version.txt", {"Ombrix 1.0"});
  frmVersion withCompanion;
  EXPECT_EQ(withCompanion.height(), 7390 / 15);
  EXPECT_TRUE(withCompanion.Frame3->isVisibleTo(&withCompanion));
}

// Both runs type the same text, so the button alone decides between an empty answer and "secret".
TEST_F(SplashTest, PasswordPromptCancelGivesNothing) {
  auto prev = platform::setModalResponder([](QDialog& d) {
    auto& p = static_cast<passwdFrm&>(d);
    p.Text1->setText(QStringLiteral("secret"));
    p.cancelButton->click();
    return d.result();
  });
  passwdFrm cancelled;
  EXPECT_EQ(cancelled.setPasswd(), "");
  // The earlier responder is still held in prev, so the value returned here can be dropped.
  platform::setModalResponder([](QDialog& d) {
    auto& p = static_cast<passwdFrm&>(d);
    p.Text1->setText(QStringLiteral("secret"));
    p.okButton->click();
    return d.result();
  });
  passwdFrm ok;
  EXPECT_EQ(ok.Text1->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ok.setPasswd(), "secret");
  // The database dialogs reach the prompt through the start-up's hook.
  shellHooks::hooks().askPassword = nullptr;
  // The responder would still answer "secret", so an empty result shows that no prompt was reached
  // without the hook.
  EXPECT_EQ(shellHooks::askPassword(nullptr), "");
  Module1::installPasswordPrompt();
  EXPECT_EQ(shellHooks::askPassword(nullptr), "secret");
  // The hook is process-wide and would otherwise stay installed for later tests.
  shellHooks::hooks().askPassword = nullptr;
  platform::setModalResponder(prev);
}

}  // namespace

namespace {

TEST_F(SplashTest, NoticeWindowFollowsTheNoticeFlag) {
  Module1::installSplashMsgService();
  // The window is handed out only while this flag is on, so it must be set before the first
  // request.
  theGUIConfig()->setShinChokuShowFlag(true);
  ASSERT_NE(Module1::splashMsgWindow(), nullptr);
  EXPECT_FALSE(Module1::splashMsgWindow()->isVisible());
  initGS::showSplashMsg();
  EXPECT_TRUE(Module1::splashMsgWindow()->isVisible());
  EXPECT_TRUE(Module1::splashMsgWindow()->Timer1->isActive());
  initGS::hideSplashMsg();
  EXPECT_FALSE(Module1::splashMsgWindow()->isVisible());
  theGUIConfig()->setShinChokuShowFlag(false);
  // With the flag off the same call gives null, so callers should ask for the window each time and
  // check it rather than keep the pointer.
  EXPECT_EQ(Module1::splashMsgWindow(), nullptr);
}

}  // namespace
