// The message window's save commands, the report window and formatted
// rich text, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <filesystem>

#include "platform/MsgBox.h"
#include "system/ContextMenus.h"
#include "system/GUIConfig.h"
#include "commonui/MessageWindow.h"
#include "system/PopUpMenuOwner.h"
#include "commonui/RtfText.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "commonui/frmPopUpMenu.h"
#include "commonui/repWindow.h"
#include "tests/model/NodeTestSupport.h"
#include "tests/commonui/SharedTestSupport.h"

namespace fs = std::filesystem;
using sharedtest::FileDialogAnswers;
using sharedtest::readFile;

namespace {

// ------------------------------------------------------------ message window

struct MessageSave : ::testing::Test {
  // The save folder is a subfolder of the test's own, so that a dialog starting in lastSaveFolder
  // can be told from one starting in the folder of dataFile.
  void SetUp() override {
    sharedtest::app();
    dir = sharedtest::freshFolder();
    w = std::make_unique<msgWndFrm>();
    Module1::msgWindow = w.get();
    w->prtMessage("hello");
    Module1::lastSaveFolder = dir + "/saves";
    fs::create_directories(Module1::lastSaveFolder);
  }
  // Runs before the members are destroyed, so the global pointer is cleared while the window still
  // exists.
  void TearDown() override { Module1::msgWindow = nullptr; }
  std::string dir;
  std::unique_ptr<msgWndFrm> w;
};

// The two commands treat an extension other than "txt" and "rtf" differently, and the match is
// case-sensitive. Save As writes such a file as plain text and remembers it in dataFile; Save does
// not write it, but asks for a name, and writes nothing if the name given is again of neither
// kind.
TEST_F(MessageSave, CapitalExtensionsAreNeitherKindAndOtherNamesSaveAsText) {
  w->dataFile = dir + "/LOG.TXT";
  {
    // The empty answer cancels the dialog, while `seen` still records that it opened and where.
    FileDialogAnswers answers({""});
    shell::mnuMsgSave_Click();  // not "txt": asks, and the cancel saves nothing
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].folder, dir + "/saves");
  }
  EXPECT_FALSE(fs::exists(dir + "/LOG.TXT"));
  {
    FileDialogAnswers answers({dir + "/x.log"});
    shell::mnuMsgSaveAs_Click();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].folder, dir + "/saves");
    EXPECT_EQ(answers.seen[0].proposed, "");
  }
  EXPECT_EQ(readFile(dir + "/x.log"), "hello\r\n");
  EXPECT_EQ(w->dataFile, dir + "/x.log");
  // A finished Save As moves lastSaveFolder to the folder of the chosen file, here from "saves" up
  // to the test's folder.
  EXPECT_EQ(Module1::lastSaveFolder, dir);
  {
    FileDialogAnswers answers({dir + "/y.log"});
    shell::mnuMsgSave_Click();  // "x.log" asks; "y.log" is neither kind: nothing
    EXPECT_EQ(answers.seen.size(), 1u);
  }
  EXPECT_FALSE(fs::exists(dir + "/y.log"));
}

TEST_F(MessageSave, KnownKindsSaveInPlaceAndSaveAsProposesThem) {
  w->dataFile = dir + "/m.rtf";
  {
    // With no answers given, a dialog that opened would still be recorded, so an empty `seen`
    // proves the file was saved without asking.
    FileDialogAnswers answers({});
    shell::mnuMsgSave_Click();
    EXPECT_TRUE(answers.seen.empty());
  }
  EXPECT_EQ(shell::rtfToPlain(QString::fromStdString(readFile(dir + "/m.rtf"))), QStringLiteral("hello\r\n"));
  {
    FileDialogAnswers answers({dir + "/n.txt"});
    shell::mnuMsgSaveAs_Click();
    ASSERT_EQ(answers.seen.size(), 1u);
    // With a known kind in dataFile the dialog starts in that file's folder, not in
    // lastSaveFolder, which is still "saves".
    EXPECT_EQ(answers.seen[0].folder, dir);
    EXPECT_EQ(answers.seen[0].proposed, dir + "/m.rtf");
    EXPECT_NE(answers.seen[0].filter.find("rtf"), std::string::npos);
  }
  // The extension of the chosen name decides the format: the window held an RTF file, but "n.txt"
  // gets plain text. dataFile then points to it, so the next Save writes there directly.
  EXPECT_EQ(readFile(dir + "/n.txt"), "hello\r\n");
  w->prtMessage("more");
  shell::mnuMsgSave_Click();  // now a text file: in place
  EXPECT_EQ(readFile(dir + "/n.txt"), "hello\r\nmore\r\n");
}

TEST_F(MessageSave, TheMessageWindowMenuReachesTheWindow) {
  // The menus have to be installed before pickMenuItem can find an item in them.
  shell::installPopUpMenuHolder();
  w->clearMessage();
  w->prtMessage("one");
  shell::pickMenuItem("mnuMsgWnd", "mnuMsgClear");
  EXPECT_TRUE(w->text().isEmpty());
  w->prtMessage("two");
  w->textBox()->selectAll();
  shell::pickMenuItem("mnuMsgWnd", "mnuMsgCopy");
  // Copying gives the "\r\n" breaks of the message text, while printing below passes on the box's
  // own "\n".
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two\r\n"));
  QString printed;
  msgWndFrm::setPrinter([&](const QString& t) { printed = t; });
  shell::pickMenuItem("mnuMsgWnd", "mnuMsgPrintAll");
  EXPECT_EQ(printed, QStringLiteral("two\n"));
  msgWndFrm::setPrinter(nullptr);
}

// ------------------------------------------------------------ rich text

TEST(RichText, FormatsSurviveAWriteAndARead) {
  sharedtest::app();
  QTextDocument doc;
  QTextCursor c(&doc);
  QTextCharFormat plain;
  plain.setFontFamilies({QStringLiteral("DejaVu Sans")});
  plain.setFontPointSize(11);
  // Braces and the backslash have a meaning in RTF and must be escaped, and the last space must
  // not be lost as the delimiter of a control word.
  c.insertText(QStringLiteral("普通 {x}\\ "), plain);
  QTextCharFormat rich = plain;
  rich.setFontFamilies({QStringLiteral("DejaVu Serif")});
  rich.setFontPointSize(20);
  rich.setFontWeight(QFont::Bold);
  rich.setFontItalic(true);
  rich.setFontUnderline(true);
  rich.setFontStrikeOut(true);
  rich.setForeground(QColor(200, 10, 20));
  c.insertText(QStringLiteral("強調"), rich);
  c.insertBlock();
  c.insertText(QStringLiteral("二行目\tend"), plain);

  QTextDocument back;
  shell::rtfToDocument(shell::documentToRtf(doc), back);
  EXPECT_EQ(back.toPlainText(), doc.toPlainText());
  QTextCursor at(&back);
  // charFormat() describes the character before the cursor. The plain run is 8 characters long, so
  // position 9 lies just after the first character of the rich run.
  at.setPosition(QStringLiteral("普通 {x}\\ ").size() + 1);
  const QTextCharFormat f = at.charFormat();
  EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(f.fontPointSize(), 20);
  EXPECT_TRUE(f.fontWeight() >= QFont::Bold);
  EXPECT_TRUE(f.fontItalic());
  EXPECT_TRUE(f.fontUnderline());
  EXPECT_TRUE(f.fontStrikeOut());
  EXPECT_EQ(f.foreground().color(), QColor(200, 10, 20));
  at.setPosition(2);
  EXPECT_EQ(at.charFormat().fontPointSize(), 11);
  EXPECT_FALSE(at.charFormat().fontItalic());
}

TEST(RichText, ReadsWindowsFilesWithCodePageBytesAndTables) {
  sharedtest::app();
  // "日本" in CP932 is 93 FA 96 7B; the font name too
  const QString rtf = QStringLiteral(
      "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 Gothic;}"
      "{\\f1\\fswiss Arial;}}{\\colortbl ;\\red0\\green128\\blue0;}{\\*\\generator Msftedit;}"
      "\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs18 \\'93\\'fa\\'96\\'7b\\par\n\\cf1\\b\\f1\\fs24 A\\b0 B\\u12354?\\par\n}");
  QTextDocument doc;
  shell::rtfToDocument(rtf, doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("日本\nABあ\n"));
  EXPECT_EQ(shell::rtfToPlain(rtf), QStringLiteral("日本\r\nABあ\r\n"));  // the message window's reading
  QTextCursor c(&doc);
  c.setPosition(1);
  // \fs counts half points: \fs18 is 9 points.
  EXPECT_EQ(c.charFormat().fontPointSize(), 9);
  EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("ＭＳ Gothic"));
  // "日本" and the break take positions 0 to 2, so "A" is the character before position 4.
  c.setPosition(4);  // "A"
  EXPECT_TRUE(c.charFormat().fontWeight() >= QFont::Bold);
  // \cf1 means the second entry of the colour table, since the table opens with an empty entry for
  // the default colour.
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 128, 0));
  c.setPosition(5);  // "B"
  EXPECT_FALSE(c.charFormat().fontWeight() >= QFont::Bold);
  // not RTF: plain text
  shell::rtfToDocument(QStringLiteral("a\r\nb"), doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\nb"));
  // plain text written as RTF and read back
  const QString text = QStringLiteral("x{\\}\ty\r\n日本\r\n");
  // The round trip covers what RTF needs escaped or encoded: braces, a backslash, a tab,
  // characters outside ASCII and "\r\n" breaks.
  EXPECT_EQ(shell::rtfToPlain(shell::plainToRtf(text)), text);
}

// ------------------------------------------------------------ report window

std::unique_ptr<GUIConfig> configTitled(const std::string& dir, const std::string& title) {
  // The settings file is a heading, then a label line and a value line for each entry, then the
  // marker line. Only the fifth value, the title, differs between tests.
  std::vector<std::string> lines = {"h"};
  // The list needs one element type, so the title goes in as a const char* like the literals
  // beside it.
  for (std::string v : {"0", "0", "0", "0", title.c_str(), "h", "i", "7.01", "6", "False", "True", "False", "True",
                        "-", "データ"}) {
    lines.push_back("l");
    lines.push_back(v);
  }
  lines.push_back(GUIConfig::kMarkerLine);
  platform::writeTextLines(dir + "/sys_default_set.txt", lines);
  return std::make_unique<GUIConfig>(dir);
}

// The original file lies in work1 while the flow works in work2, so a save into the work folder
// can be told from one over the original. The message window is there because the report window
// prints its load errors to it. TearDown resets the globals the tests set before the base fixture
// is torn down.
struct ReportWindow : NodeFixture {
  void SetUp() override {
    NodeFixture::SetUp();
    sharedtest::app();
    dir = sharedtest::freshFolder();
    msg = std::make_unique<msgWndFrm>();
    Module1::msgWindow = msg.get();
    flow.workPath = dir + "/work2";
    fs::create_directories(flow.workPath);
    fs::create_directories(dir + "/work1");
    original = dir + "/work1/qelNode1.dat";
    platform::writeFileBytes(original, "a,b\r\n1,2\r\n");
    Module1::lastSaveFolder = dir;
    Module1::lastOpenFolder = dir;
  }
  void TearDown() override {
    setTheGUIConfig(nullptr);
    repWindow::setPrinter(nullptr);
    Module1::msgWindow = nullptr;
    platform::setModalResponder(nullptr);
    NodeFixture::TearDown();
  }
  void edition(const std::string& title) {
    fs::create_directories(dir + "/config");
    setTheGUIConfig(configTitled(dir + "/config", title));
  }
  // Closing a report window only posts its deletion. No event loop runs in these tests to deliver
  // it, so it is sent from here; until then a QPointer to the window stays set.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  std::string dir, original;
  std::unique_ptr<msgWndFrm> msg;
};

TEST_F(ReportWindow, DataEditSavesIntoTheWorkFolderAndChildrenForget) {
  qelNode* parent = makeWithOutputs(25, {"out"});
  qelNode* child = make(10);
  ASSERT_TRUE(link(child, parent));
  // Whatever building and linking the nodes recorded is dropped, so that only the calls made by
  // the save are checked.
  forgotten.clear();
  QPointer<repWindow> w = new repWindow;
  ASSERT_TRUE(w->loadFileForDataEdit(original, parent));
  EXPECT_EQ(w->windowTypeFlag(), 2);
  EXPECT_EQ(w->rtBox->toPlainText(), QStringLiteral("a,b\n1,2\n"));
  w->rtBox->moveCursor(QTextCursor::End);
  w->rtBox->insertPlainText(QStringLiteral("3,4\n"));
  w->mnuFileSave_Click();
  // The save keeps the file's name but goes to flow.workPath, and the editor's "\n" breaks are
  // written as "\r\n".
  EXPECT_EQ(readFile(flow.workPath + "/qelNode1.dat"), "a,b\r\n1,2\r\n3,4\r\n");
  EXPECT_EQ(readFile(original), "a,b\r\n1,2\r\n");
  // Without this check the loop below would pass on an empty list, that is, when no child was
  // told.
  ASSERT_FALSE(forgotten.empty());
  for (const auto& [key, alsoPar] : forgotten) {
    EXPECT_EQ(key, child->key());  // the children only, without their parameters
    EXPECT_FALSE(alsoPar);
  }
  EXPECT_TRUE(w->CommonFunc_uwagakiSave());
  w->close();
  settle();
  EXPECT_TRUE(w.isNull());
}

// After a failed load the window deletes itself once events are delivered, so a caller that gets
// false must not go on using the pointer.
TEST_F(ReportWindow, AnUnreadableFileIsReportedAndTheWindowGoes) {
  QPointer<repWindow> w = new repWindow;
  EXPECT_FALSE(w->loadFileForDataEdit(dir + "/none.dat", nullptr));
  EXPECT_TRUE(msg->text().contains(QString::fromStdString(dir + "/none.datを読み込めません。")));
  settle();
  EXPECT_TRUE(w.isNull());
}

TEST_F(ReportWindow, OptimisationEditionAsksBeforeClosingAChangedFile) {
  edition("ZELTO");
  qelNode* node = makeWithOutputs(25, {"out"});
  platform::writeFileBytes(flow.workPath + "/qelNode1.dat", "a,b\r\n1,2\r\n");
  {
    platform::ScriptedMsgBox boxes;
    QPointer<repWindow> w = new repWindow;
    ASSERT_TRUE(w->loadFileForDataEdit(original, node));
    w->close();  // unchanged: no question
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(boxes.texts().empty());
  }
  platform::ScriptedMsgBox boxes;
  QPointer<repWindow> w = new repWindow;
  ASSERT_TRUE(w->loadFileForDataEdit(original, node));
  w->rtBox->setPlainText(QStringLiteral("changed\n"));
  // The answer is queued first, because the question is asked and answered inside close().
  boxes.answer(platform::vbCancel);
  w->close();
  settle();
  ASSERT_FALSE(w.isNull());  // Cancel keeps it open
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "データの内容は変更されています。\r\n変更を保存しますか？");
  // The low three bits of a MsgBox style hold the set of buttons; the mask leaves out the icon and
  // the default button.
  EXPECT_EQ(boxes.shown()[0].style & 7, platform::vbYesNoCancel);
  // With the flag off the question offers only Yes and No, so the user can no longer keep the
  // window open by cancelling.
  w->cancelAbleUnLoadFlagSet(false);
  boxes.answer(platform::vbYes);
  w->close();
  settle();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(boxes.shown()[1].style & 7, platform::vbYesNo);
  // Yes writes the changed text to the work folder before the window goes.
  EXPECT_EQ(readFile(flow.workPath + "/qelNode1.dat"), "changed\r\n");
}

// The edit menu's print takes the selection only, the file menu's takes the whole text even while
// something is selected. Printing everything leaves the text as it was but drops the selection.
TEST_F(ReportWindow, PrintAllPrintsEverythingAndKeepsTheText) {
  QPointer<repWindow> w = new repWindow;
  w->loadFile(original);
  QStringList printed;
  repWindow::setPrinter([&](const QTextDocument& d) { printed << d.toPlainText(); });
  QTextCursor c = w->rtBox->textCursor();
  c.setPosition(0);
  c.setPosition(3, QTextCursor::KeepAnchor);
  w->rtBox->setTextCursor(c);
  w->mnuEditPrint_Click();
  w->mnuFilePrint_Click();
  EXPECT_EQ(printed, (QStringList{QStringLiteral("a,b"), QStringLiteral("a,b\n1,2\n")}));
  EXPECT_EQ(w->rtBox->toPlainText(), QStringLiteral("a,b\n1,2\n"));
  EXPECT_FALSE(w->rtBox->textCursor().hasSelection());
  delete w;
}

TEST_F(ReportWindow, AFontOnASelectionSurvivesSaveAsRtfAndReload) {
  QPointer<repWindow> w = new repWindow;
  w->loadFile(original);
  QTextCursor c = w->rtBox->textCursor();
  // "a,b" and its break fill positions 0 to 3, so the second line starts at 4.
  c.setPosition(4);
  c.setPosition(7, QTextCursor::KeepAnchor);  // "1,2"
  w->rtBox->setTextCursor(c);
  platform::setModalResponder([](QDialog& d) {
    auto& fd = dynamic_cast<QFontDialog&>(d);
    QFont f(QStringLiteral("DejaVu Serif"), 18);
    f.setBold(true);
    f.setUnderline(true);
    fd.setCurrentFont(f);
    // QFontDialog sets selectedFont() only when it is accepted, so returning the code alone would
    // not be enough to pass the font on.
    fd.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  w->mnuEditFont_Click();
  {
    FileDialogAnswers answers({dir + "/saved.rtf"});
    w->mnuFileSaveAs_Click();  // opened by loadFile: no file kept, starts in lastSaveFolder
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].folder, dir);
  }
  // The first window goes before the reload, so the formats checked below can only come from the
  // saved file.
  delete w;
  QPointer<repWindow> again = new repWindow;
  again->loadFile(dir + "/saved.rtf");
  EXPECT_EQ(again->rtBox->toPlainText(), QStringLiteral("a,b\n1,2\n"));
  QTextCursor at(again->rtBox->document());
  // Position 5 follows the "1", inside the selection that got the font; position 1 follows the
  // "a", outside it.
  at.setPosition(5);
  EXPECT_EQ(at.charFormat().fontPointSize(), 18);
  EXPECT_TRUE(at.charFormat().fontWeight() >= QFont::Bold);
  EXPECT_TRUE(at.charFormat().fontUnderline());
  at.setPosition(1);
  EXPECT_FALSE(at.charFormat().fontWeight() >= QFont::Bold);
  delete again;
}

TEST_F(ReportWindow, OpenKeepsTheFolderAndTheMenuReachesTheWindow) {
  QPointer<repWindow> w = new repWindow;
  w->loadFile(original);
  {
    FileDialogAnswers answers({""});
    w->mnuFileOpen_Click();  // cancelled: the folder stays
  }
  EXPECT_EQ(Module1::lastOpenFolder, dir);
  platform::writeFileBytes(dir + "/work2/r.txt", "report\r\n");
  // The popup menu's commands act on the registered owner, so the window must be set before an
  // item is picked.
  shell::setPopUpMenuOwner(w.data());
  {
    FileDialogAnswers answers({dir + "/work2/r.txt"});
    shell::pickMenuItem("mnuZFile", "mnuZFileOpen");
  }
  // An opened file moves lastOpenFolder to its folder; the cancelled dialog above left it alone.
  EXPECT_EQ(Module1::lastOpenFolder, dir + "/work2");
  EXPECT_EQ(w->rtBox->toPlainText(), QStringLiteral("report\n"));
  // save of a report view asks for a name; "x.doc" saves nothing
  {
    FileDialogAnswers answers({dir + "/x.doc"});
    shell::pickMenuItem("mnuZFile", "mnuZFileSave");
    EXPECT_EQ(answers.seen.size(), 1u);
  }
  EXPECT_FALSE(fs::exists(dir + "/x.doc"));
  shell::pickMenuItem("mnuZFile", "mnuZEditClear");
  EXPECT_TRUE(w->rtBox->toPlainText().isEmpty());
  // prtMessage ends the line itself, as the message window's does.
  w->prtMessage("line");
  EXPECT_EQ(w->rtBox->toPlainText(), QStringLiteral("line\n"));
  EXPECT_TRUE(w->rtBox->isReadOnly());
  // A name that matches no menu command is answered with false instead of an error.
  EXPECT_FALSE(w->callMenuMember("mnuNoSuch_Click"));
  shell::pickMenuItem("mnuZFile", "mnuZFileQuit");
  settle();
  EXPECT_TRUE(w.isNull());
  // The owner is cleared when the window goes, so a later menu pick cannot reach a deleted window.
  EXPECT_EQ(shell::popUpMenuOwner(), nullptr);
}

}  // namespace
