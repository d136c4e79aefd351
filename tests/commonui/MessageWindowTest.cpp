// The message window: printing with and without line breaks and time stamps,
// trimming, the log file, addMessage and the inbox other processes print into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/automation/Automation.h"
#include "commonui/MessageWindow.h"
#include "commonui/MessageWindowObject.h"
#include "system/SysParameters.h"
#include "tests/support/GuiApp.h"
#include "tests/support/InstallTree.h"

namespace fs = std::filesystem;

namespace {

// Without the multiline option "^" matches only at the start of the whole string, so matching
// against the window's full text checks its first line alone.
const QRegularExpression kStamp(
    QStringLiteral("^\\(\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\) "));

// Each test gets an empty folder named after it and a new window in it. The folder and the system
// paths are set before the window is built. No TearDown is needed for the global pointer:
// destroying the window sets Module1::msgWindow back to null, as the automation test checks.
class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::app();
    testtree::resetState();
    dir = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    initGS::systemUserRoot = dir.string();
    initGS::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
    w = std::make_unique<msgWndFrm>();
    Module1::msgWindow = w.get();
  }
  // A log that does not exist reads as "", the same as an empty one, so a test that cares about
  // the difference asks fs::exists.
  std::string log() { return platform::readFileBytes(Module1::messageLogPath()).value_or(""); }
  QString text() { return w->text(); }
  fs::path dir;
  std::unique_ptr<msgWndFrm> w;
};

TEST_F(MessageWindowTest, LinesWithAndWithoutBreaksAndStamps) {
  // An empty message prints nothing at all, not even its line break.
  w->prtMessage("");
  EXPECT_TRUE(text().isEmpty());
  w->prtMessage("one");
  w->prtMessageWithoutAutoKaigyou("two ");
  w->prtMessageWithoutAutoKaigyou("three\r\n");
  // The two texts differ in their breaks: text() keeps "\r\n" as printed, while the text box holds
  // a single "\n" for each. Only prtMessage adds a break, so "two " and "three" share a line.
  EXPECT_EQ(text(), QStringLiteral("one\r\ntwo three\r\n"));
  EXPECT_EQ(w->textBox()->toPlainText(), QStringLiteral("one\ntwo three\n"));

  w->clearMessage();
  Module1::messageTimeStamp = 1;
  w->prtMessage("a");
  w->prtMessage("b");
  auto lines = text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(kStamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(") b")));

  w->clearMessage();
  w->prtMessageWithoutAutoKaigyou("x");  // a new line: stamped
  w->prtMessageWithoutAutoKaigyou("y\r\n");  // continues it: not stamped
  EXPECT_TRUE(kStamp.match(text()).hasMatch());
  EXPECT_TRUE(text().endsWith(QStringLiteral(") xy\r\n")));
  // Neither message has a bracket of its own, so a single "(" means a single stamp.
  EXPECT_EQ(text().count(QLatin1Char('(')), 1);
}

TEST_F(MessageWindowTest, StampAfterTheMessage) {
  Module1::messageTimeStamp = 1;
  // The stamp goes between the message and its line break, after two spaces, so the line still
  // ends in "\r\n".
  w->prtMessageWithoutAutoKaigyouDateAfterMsg("done\r\n");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^done  \\(\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\)\r\n$"))
                  .match(text()).hasMatch())
      << text().toStdString();
  w->clearMessage();
  w->prtMessageWithoutAutoKaigyouDateAfterMsg("x");
  // A text that does not end its line gets no stamp here, even with stamps switched on.
  EXPECT_EQ(text(), QStringLiteral("x"));
  w->clearMessage();
  Module1::messageTimeStamp = 0;
  w->prtMessageWithoutAutoKaigyouDateAfterMsg("done\n");
  EXPECT_EQ(text(), QStringLiteral("done\n"));
}

// Both limits used here show the same rule: the text may grow a fifth past messageMaxChars, and
// one character more cuts it to the last messageMaxChars + 1. With 100, the 121 characters lose
// their first 20, leaving 40 "a", 60 "b" and the "c": 101.
TEST_F(MessageWindowTest, TrimsToTheLastCharactersPastTheSlack) {
  Module1::messageMaxChars = 100;
  w->prtMessageWithoutAutoKaigyou(std::string(60, 'a'));
  w->prtMessageWithoutAutoKaigyou(std::string(60, 'b'));
  EXPECT_EQ(text().size(), 120);  // 100 + 20 stays whole
  w->prtMessageWithoutAutoKaigyou("c");
  EXPECT_EQ(text().size(), 101);
  EXPECT_TRUE(text().endsWith(QStringLiteral("bc")));
  // The box is cut together with the text; the sizes can be compared directly because no line
  // breaks were printed.
  EXPECT_EQ(w->textBox()->toPlainText().size(), 101);

  Module1::messageMaxChars = 10000;  // the default: cut to 10001 past 12000
  w->clearMessage();
  w->prtMessageWithoutAutoKaigyou(std::string(12000, 'x'));
  EXPECT_EQ(text().size(), 12000);
  w->prtMessageWithoutAutoKaigyou("y");
  EXPECT_EQ(text().size(), 10001);
}

TEST_F(MessageWindowTest, LogReceivesExactlyThePrintedText) {
  Module1::messageLogOn = 1;
  Module1::messageTimeStamp = 1;
  w->prtMessage("");
  EXPECT_FALSE(fs::exists(Module1::messageLogPath()));
  w->prtMessage("日本語のメッセージ");
  w->prtMessageWithoutAutoKaigyouDateAfterMsg("end\r\n");
  // The log is read as UTF-8 and must equal text() with its stamps and "\r\n" breaks, whichever
  // print method wrote the line.
  EXPECT_EQ(QString::fromStdString(log()), text());
  Module1::messageLogOn = 0;
  w->prtMessage("not logged");
  EXPECT_EQ(log().find("not logged"), std::string::npos);
}

TEST_F(MessageWindowTest, ALogThatCannotBeWrittenDoesNotStopThePrint) {
  Module1::messageLogOn = 1;
  // A folder at the log's path makes opening the file fail whatever rights the test runs with.
  fs::create_directories(Module1::messageLogPath());  // in the way of the file
  EXPECT_NO_THROW(w->prtMessage("still shown"));
  EXPECT_NO_THROW(w->prtMessageWithoutAutoKaigyouDateAfterMsg("also\r\n"));
  EXPECT_TRUE(text().contains(QStringLiteral("still shown")));
  EXPECT_TRUE(text().contains(QStringLiteral("also")));
  Module1::messageLogOn = 0;
  fs::remove_all(Module1::messageLogPath());
}

TEST_F(MessageWindowTest, AddMessageAppendsAFilesLines) {
  Module1::messageLogOn = 1;
  Module1::messageTimeStamp = 1;
  platform::writeTextLines((dir / "m.txt").string(), {"first", "二行目"}, "\n");
  w->prtMessage("before");
  w->addMessage((dir / "m.txt").string());
  // Stamps are on, yet the file's lines come in without one, and their "\n" breaks become "\r\n".
  // Only "before" carries a stamp.
  EXPECT_TRUE(text().endsWith(QStringLiteral("before\r\nfirst\r\n二行目\r\n")));
  EXPECT_NE(log().find("first\r\n二行目\r\n"), std::string::npos);
  QString was = text();
  w->addMessage((dir / "missing.txt").string());
  // A missing file adds nothing, not even an error line, unlike loadFile, which reports it in the
  // window.
  EXPECT_EQ(text(), was);

  Module1::messageMaxChars = 100;
  std::vector<std::string> many(30, "0123456789");
  platform::writeTextLines((dir / "many.txt").string(), many);
  w->addMessage((dir / "many.txt").string());
  // Thirty lines of 10 characters and a "\r\n" make 360, past the 120 allowed, so addMessage trims
  // as the print methods do.
  EXPECT_EQ(text().size(), 101);
}

TEST_F(MessageWindowTest, DisplayPositionIsTheFifthLastLineBreak) {
  for (int i = 0; i < 7; ++i) w->prtMessage("l" + std::to_string(i));  // "lN\r\n" x 7
  // Each line takes four characters, so the fifth-last of the seven breaks ends "l2", which starts
  // at 8. The result 11 is the index of its "\n" counted from 0, or equally of its "\r" counted
  // from 1.
  EXPECT_EQ(w->dispPostion(), 4 * 2 + 3);
  w->clearMessage();
  w->prtMessage("only");
  // With fewer than five breaks the position is 0.
  EXPECT_EQ(w->dispPostion(), 0);
}

TEST_F(MessageWindowTest, InboxPrintsWhatAnotherProcessSends) {
  QString before = text();
  // Setting the inbox's text prints it at once, adding no break, and empties the inbox for the
  // next message.
  w->inbox()->setText(QStringLiteral("from outside\r\n"));
  EXPECT_EQ(text(), QStringLiteral("from outside\r\n"));
  EXPECT_TRUE(w->inbox()->text().isEmpty());

  ASSERT_TRUE(msgWndFrm::postToInbox(w->getMyTextHwnd(), "over the socket\r\n"));
  QElapsedTimer t;
  t.start();
  // The window takes the message from its socket in this same thread, so events must be processed
  // until it shows; the long limit only matters when it never arrives.
  while (!text().contains(QStringLiteral("over the socket")) && t.elapsed() < 180000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(text().endsWith(QStringLiteral("over the socket\r\n")));
  EXPECT_FALSE(msgWndFrm::postToInbox(123456789, "nobody", 200));

  // Only this user reaches the inbox.
  struct stat st{};
  const std::string socketPath = messageInboxName(w->getMyTextHwnd()).toStdString();
  ASSERT_EQ(::stat(socketPath.c_str(), &st), 0) << socketPath;
  EXPECT_EQ(st.st_uid, ::getuid());
  // The socket lies in a folder no other user can enter.
  const std::string folder = socketPath.substr(0, socketPath.rfind('/'));
  ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
  // The mask 077 covers the bits of group and others: mode 0700 gives 0, while 0750 would leave
  // 050.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(MessageWindowTest, AnInboxThatCannotListenIsShown) {
  // The name has to be read while the window lives, and the window must go before a folder can
  // take the socket's place. The check below relies on the next window using the same name.
  const std::string name = messageInboxName(w->getMyTextHwnd()).toStdString();
  w.reset();
  // A folder where the socket would be: it can be neither removed nor bound.
  fs::create_directories(name + "/taken");
  w = std::make_unique<msgWndFrm>();
  EXPECT_TRUE(text().startsWith(QString::fromStdString("メッセージウィンドウの受け口（" + name + "）を開けません："))) << text().toStdString();
  w.reset();
  fs::remove_all(name);
}

// The object finds members whatever their case ("PRTMESSAGE", "prtMessage") and may outlive the
// window: once Module1::msgWindow is null, a call does nothing.
TEST_F(MessageWindowTest, AutomationObjectForwardsToTheWindow) {
  auto obj = Module1::msgWindowObject();
  automation::call(obj, "PRTMESSAGE", {automation::Variant("late bound")});
  EXPECT_EQ(text(), QStringLiteral("late bound\r\n"));
  EXPECT_EQ(automation::get(obj, "getMyTextHwnd").toLong(), w->getMyTextHwnd());
  w.reset();
  EXPECT_EQ(Module1::msgWindow, nullptr);
  automation::call(obj, "prtMessage", {automation::Variant("after unload")});  // nothing happens
}

TEST_F(MessageWindowTest, SavesAndLoadsRichTextAndPrintsAll) {
  // Braces delimit groups in RTF, so the text comes back whole only if they are escaped on saving.
  w->prtMessage("保存 {x}");
  w->mnuSaveFileRTF((dir / "m.rtf").string());
  EXPECT_EQ(w->dataFile, (dir / "m.rtf").string());
  EXPECT_EQ(platform::readFileBytes((dir / "m.rtf").string()).value_or("").rfind("{\\rtf1", 0), 0u);
  w->clearMessage();
  w->loadFile((dir / "m.rtf").string());
  EXPECT_EQ(text(), QStringLiteral("保存 {x}\r\n"));
  w->loadFile((dir / "none.rtf").string());
  EXPECT_TRUE(text().endsWith(QString::fromStdString((dir / "none.rtf").string() + "を読み込めません。\r\n")));

  QString printed;
  // The printer is static and this lambda refers to a local string, so it must be removed before
  // the test returns.
  msgWndFrm::setPrinter([&](const QString& t) { printed = t; });
  QTextCursor c = w->textBox()->textCursor();
  c.setPosition(0);
  c.setPosition(2, QTextCursor::KeepAnchor);
  w->textBox()->setTextCursor(c);
  w->mnuEditPrint();
  EXPECT_EQ(printed, QStringLiteral("保存"));
  QString all = w->textBox()->toPlainText();
  w->mnuEditPrintAll();
  EXPECT_EQ(printed, all);
  EXPECT_EQ(w->textBox()->toPlainText(), all);
  msgWndFrm::setPrinter(nullptr);
}

}  // namespace
