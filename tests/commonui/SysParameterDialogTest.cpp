// The system parameter dialog: refused values with their messages (nothing
// saved then), applying and saving, the spin arrows and the default colours.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "commonui/SysParameterDialog.h"
#include "system/SysParameters.h"
#include "tests/support/GuiApp.h"
#include "tests/support/InstallTree.h"

namespace fs = std::filesystem;

namespace {

// Each test works on an install tree named after itself. The two roots are set before
// loadSystemParameters because the parameters are looked up below them, and the file's bytes are
// kept in saved so that a test can prove nothing was written.
class SysParameterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::app();
    tree = std::make_unique<testtree::InstallTree>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    initGS::systemRoot = tree->root.string();
    initGS::systemUserRoot = (tree->base / "user").string();
    fs::create_directories(initGS::systemUserRoot);
    Module1::loadSystemParameters();
    saved = platform::readFileBytes(Module1::sysParametersPath()).value_or("");
  }
  std::unique_ptr<testtree::InstallTree> tree;
  // Lives as long as the test and records the message boxes, so no test waits for a user.
  platform::ScriptedMsgBox boxes;
  std::string saved;
};

TEST_F(SysParameterDialogTest, RefusedValuesShowTheirMessageAndSaveNothing) {
  // The field is given as a pointer to member, so one table can drive different edit boxes of a
  // fresh dialog.
  struct Case { QLineEdit* frmSysParameter::*box; const char* value; const char* message; };
  const Case cases[] = {
      {&frmSysParameter::Text1, "1000000", "メモリサイズは 1000000MB 以下に指定して下さい"},
      {&frmSysParameter::Text4, "0", "最大編集可能なプロジェクト数に１以上の数値を入れて下さい"},
      {&frmSysParameter::Text4, "-3", "最大編集可能なプロジェクト数に１以上の数値を入れて下さい"},
  };
  for (const auto& c : cases) {
    frmSysParameter dialog;
    // A valid change made beside the refused one. messageMaxChars must stay 10000, which shows
    // that apply checks everything before it stores anything.
    dialog.Text3->setText(QStringLiteral("777"));
    (dialog.*c.box)->setText(QString::fromUtf8(c.value));
    // Setting a text can itself raise a message, as the next test shows for Text1 and Text2, so
    // the record is emptied to leave only what apply reports.
    boxes.clear();
    EXPECT_FALSE(dialog.apply());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(Module1::messageMaxChars, 10000);
    EXPECT_EQ(platform::readFileBytes(Module1::sysParametersPath()).value_or(""), saved);
  }
  // Ok with a refused value: the message, then the dialog closes unapplied.
  frmSysParameter dialog;
  dialog.Text4->setText(QStringLiteral("0"));
  dialog.pressOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Module1::maxOpenProjects, 5);
}

TEST_F(SysParameterDialogTest, EditedValuesAreCheckedAtOnce) {
  frmSysParameter dialog;
  // A refused text is replaced at once, here by 100, so the box does not keep a value that is not
  // a number.
  dialog.Text1->setText(QStringLiteral("abc"));
  EXPECT_EQ(boxes.texts().back(), "最小メモリサイズ 1(MB) より大きい数値である必要があります");
  EXPECT_EQ(dialog.Text1->text(), QStringLiteral("100"));
  dialog.Text2->setText(QStringLiteral("101"));
  EXPECT_EQ(boxes.texts().back(), "少数点以下は、0～100の数値にして下さい");
  EXPECT_EQ(dialog.Text2->text(), QStringLiteral("0"));
  dialog.Text2->setText(QStringLiteral("5"));
  // The scroll bar serves as a pair of arrows resting at 1: moving to 0 adds one to Text2, moving
  // to 2 subtracts one. It returns to 1 each time, because otherwise a second press in the same
  // direction would cause no change.
  dialog.VScroll2->setValue(0);
  EXPECT_EQ(dialog.Text2->text(), QStringLiteral("6"));
  EXPECT_EQ(dialog.VScroll2->value(), 1);
  dialog.VScroll2->setValue(2);
  EXPECT_EQ(dialog.Text2->text(), QStringLiteral("5"));
}

TEST_F(SysParameterDialogTest, ApplyStoresAndWritesTheParameters) {
  frmSysParameter dialog;
  dialog.Text3->setText(QStringLiteral("50000"));
  dialog.Text4->setText(QStringLiteral("9"));
  dialog.Text2->setText(QStringLiteral("4"));
  dialog.Check1->setChecked(true);
  dialog.Check4->setChecked(true);
  // Neither this text nor the empty Text5 is a number, yet apply succeeds, unlike with the refused
  // values above. arrowLineWidth ends as 1 and autoSaveMinutes as 10.
  dialog.Text7->setText(QStringLiteral("x"));
  dialog.Text5->setText(QStringLiteral(""));
  dialog.Option2->setChecked(true);
  dialog.envText->setPlainText(QStringLiteral("R_HOME=/usr/lib/R"));
  ASSERT_TRUE(dialog.apply());
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
  EXPECT_EQ(Module1::messageMaxChars, 50000);
  EXPECT_EQ(Module1::maxOpenProjects, 9);
  EXPECT_EQ(Module1::arrowLineWidth, 1);
  EXPECT_EQ(Module1::autoSaveMinutes, 10);
  EXPECT_EQ(Module1::browserProjectOrder, 2);
  // Parameters are found by line position, so the indexes are part of the file format: inserting a
  // line would shift those after it.
  auto lines = *platform::readTextLines(Module1::sysParametersPath());
  EXPECT_EQ(lines[3], "50000");
  EXPECT_EQ(lines[9], "1");
  EXPECT_EQ(lines[32], "2");
  auto props = *platform::readTextLines(Module1::propertyFilePath());
  // The 4 entered in Text2 becomes the precision in the stored print format.
  EXPECT_EQ(props[15], "%.4e");
  EXPECT_EQ(platform::readFileBytes(initGS::systemUserRoot + "/ScriptEnvDefinition.txt").value_or(""),
            "R_HOME=/usr/lib/R\r\n");

  // Survives a restart; a blank environment text removes the file.
  Module1::loadSystemParameters();
  EXPECT_EQ(Module1::messageMaxChars, 50000);
  frmSysParameter again;
  EXPECT_EQ(again.Text3->text(), QStringLiteral("50000"));
  EXPECT_TRUE(again.Option2->isChecked());
  // The file ends its line with CR LF, but the text box shows a single newline.
  EXPECT_EQ(again.envText->toPlainText(), QStringLiteral("R_HOME=/usr/lib/R\r\n").trimmed() + QStringLiteral("\n"));
  again.envText->setPlainText(QStringLiteral("  "));
  // A negative length is raised to 1000 instead of being refused, so apply still returns true.
  again.Text3->setText(QStringLiteral("-5"));
  ASSERT_TRUE(again.apply());
  EXPECT_EQ(Module1::messageMaxChars, 1000);
  EXPECT_FALSE(fs::exists(initGS::systemUserRoot + "/ScriptEnvDefinition.txt"));
}

TEST_F(SysParameterDialogTest, AFileThatCannotBeWrittenIsReportedNotThrown) {
  fs::remove(Module1::sysParametersPath());
  fs::create_directories(Module1::sysParametersPath());  // in the way of the file
  frmSysParameter dialog;
  dialog.Text3->setText(QStringLiteral("4321"));
  dialog.envText->setPlainText(QStringLiteral("A=1"));
  // apply returns true although the parameter file fails: the values hold in memory, one message
  // appears, and the environment file is still written.
  EXPECT_NO_THROW(EXPECT_TRUE(dialog.apply()));
  ASSERT_EQ(boxes.texts().size(), 1u);
  // Only the start of the message is compared, since what follows it is not fixed here.
  EXPECT_EQ(boxes.texts()[0].rfind("システムパラメータを保存できません。", 0), 0u);
  EXPECT_EQ(Module1::messageMaxChars, 4321);  // applied for this session
  EXPECT_TRUE(fs::exists(initGS::systemUserRoot + "/ScriptEnvDefinition.txt"));
  fs::remove_all(Module1::sysParametersPath());
}

TEST_F(SysParameterDialogTest, ColoursFromTheChooserAndTheDefaults) {
  frmSysParameter dialog;
  frmSysParameter::setColorChooser([](int32_t, int32_t& chosen) {
    chosen = 0x0000FF;  // red
    return true;
  });
  dialog.chooseColor(dialog.Text8);
  // Returning false means that the chooser was cancelled, so Text9 is left alone and apply still
  // succeeds.
  frmSysParameter::setColorChooser([](int32_t, int32_t&) { return false; });
  dialog.chooseColor(dialog.Text9);
  ASSERT_TRUE(dialog.apply());
  // Red sits in the lowest byte of a colour, so 0x0000FF is stored as 255.
  EXPECT_EQ(Module1::boardBackColor, 255);
  dialog.pressDefault();
  EXPECT_EQ(dialog.Text7->text(), QStringLiteral("1"));
  ASSERT_TRUE(dialog.apply());
  // The expected default is read from the GUI configuration, so the test holds when that colour is
  // changed there.
  EXPECT_EQ(Module1::boardBackColor, theGUIConfig()->projectBoardBackColor());
}

}  // namespace
