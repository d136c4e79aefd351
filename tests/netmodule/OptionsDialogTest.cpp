// The options dialog offscreen: captions from the string table, and OK,
// Apply and Cancel over the five pages, which apply in order up to the
// first that refuses.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "netmodule/options/frmOptions.h"
#include "tests/netmodule/OptionsTestKit.h"

using namespace cvmodule;
using namespace optionstest;

namespace {

// Drives the dialog by the object names of its widgets: a test types into line edits, clicks a
// button, then compares the settings file with what SetUp wrote. SetUp fills the file with
// defaults before a test builds its frmOptions. changeEveryPage alters one field per page; the
// refusal tests then overwrite one of these with 0 to see which pages still reached the file.
// Message boxes are recorded in boxes_, so a refusal is checked by its text.
class OptionsDialog : public SettingsFixture {
 protected:
  void SetUp() override {
    // The base set-up goes first: it creates the application and sets ini_, the path writeDefaults
    // writes to.
    SettingsFixture::SetUp();
    writeDefaults();
    // Taken after the defaults are written, so a later equal fileText() means that the whole file
    // is unchanged.
    before_ = fileText();
  }
  // A change on every page, so that each page's write shows in the file.
  static void changeEveryPage(frmOptions& dlg) {
    child<QLineEdit>(dlg, "txtLogLines")->setText("500");
    child<QLineEdit>(dlg, "txtNodeW")->setText("90");
    child<QLineEdit>(dlg, "txtInfParValueMSSM")->setText("2000");
    child<QLineEdit>(dlg, "txtLrngMaxPar")->setText("3");
    child<QLineEdit>(dlg, "txtPrec")->setText("6");
  }
  // The name must be that of an existing button, since child records a failure for an unknown one
  // and still returns null.
  static void click(frmOptions& dlg, const char* button) { child<QPushButton>(dlg, button)->click(); }
  std::string before_;
  platform::ScriptedMsgBox boxes_;
};

}  // namespace

TEST_F(OptionsDialog, TitleAndTabCaptionsComeFromTheStringTable) {
  frmOptions dlg;
  EXPECT_EQ(dlg.windowTitle(), "corvane module Option Dialog");
  auto* tabs = child<QTabWidget>(dlg, "tabOpts");
  ASSERT_EQ(tabs->count(), 5);
  const QStringList expected = {"System", "Project", "Inference", "Learning", "Misc"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs->tabText(i), expected[i]);
  EXPECT_EQ(child<QPushButton>(dlg, "cmdApply")->text(), "適用(&A)");
  EXPECT_EQ(child<QPushButton>(dlg, "cmdCancel")->text(), "ｷｬﾝｾﾙ");
  EXPECT_NE(dlg.findChild<QObject*>("cdgComDlg"), nullptr);
}

TEST_F(OptionsDialog, InvalidLogLinesWritesNothingAndStaysOpen) {
  frmOptions dlg;
  dlg.show();
  changeEveryPage(dlg);
  // The log size is on the first page, so its refusal also holds back the valid changes on the
  // four pages after it.
  child<QLineEdit>(dlg, "txtLogLines")->setText("0");
  click(dlg, "cmdOK");
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"ログファイルサイズ は正の整数値を入力してください"}));
  EXPECT_EQ(fileText(), before_);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(dlg.isEnabled());
}

TEST_F(OptionsDialog, InvalidMiscAloneWritesTheOtherPages) {
  frmOptions dlg;
  dlg.show();
  changeEveryPage(dlg);
  // Misc comes last, so the four earlier pages are already in the file when it refuses, and
  // num_prec keeps its default of 4.
  child<QLineEdit>(dlg, "txtPrec")->setText("0");
  click(dlg, "cmdOK");
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Numeric Precision は正の整数値を入力してください"}));
  EXPECT_EQ(get("log", "lines"), "500");
  // Only the first number was typed; the 40 is carried over within the same entry.
  EXPECT_EQ(get("node", "size"), "90,40");
  EXPECT_EQ(get("inference", "param"), "Sample,2000");
  EXPECT_EQ(get("learning", "max_parents"), "3");
  EXPECT_EQ(get("misc", "num_prec"), "4");
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(OptionsDialog, ApplyThenCancelKeepsWhatApplyWrote) {
  frmOptions dlg;
  dlg.show();
  changeEveryPage(dlg);
  click(dlg, "cmdApply");
  EXPECT_TRUE(dlg.isVisible());
  // Typed after Apply, so Cancel drops the 8 and the file keeps the 6.
  child<QLineEdit>(dlg, "txtPrec")->setText("8");
  click(dlg, "cmdCancel");
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(get("misc", "num_prec"), "6");
  EXPECT_EQ(get("learning", "max_parents"), "3");
}

TEST_F(OptionsDialog, AllValidIsWrittenAndCloses) {
  frmOptions dlg;
  dlg.show();
  changeEveryPage(dlg);
  click(dlg, "cmdOK");
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
  EXPECT_EQ(get("log", "lines"), "500");
  EXPECT_EQ(get("misc", "num_prec"), "6");
  // Untouched settings are written back as they were read.
  EXPECT_EQ(get("node", "font"), "False,False,ＭＳ Ｐゴシック,9");
  EXPECT_EQ(get("prjwnd", "bgcolor"), "16777088");
  EXPECT_EQ(get("learning", "qm_thrs"), "0.0");
  // An absent key would read as kMissing, so the empty string shows that the key was written with
  // an empty value.
  EXPECT_EQ(get("inference", "hidden"), "");
}

TEST_F(OptionsDialog, SaveToFileAppliesEveryPage) {
  frmOptions dlg;
  changeEveryPage(dlg);
  // Called without show() or a button, so saving does not depend on the dialog being visible.
  dlg.SaveToFile();
  EXPECT_EQ(get("misc", "num_prec"), "6");
  EXPECT_EQ(get("log", "lines"), "500");
}
