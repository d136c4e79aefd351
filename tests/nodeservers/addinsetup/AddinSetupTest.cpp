// AddinSetup against the spreadsheet application on this program's own Calc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "nodeservers/addinsetup/MainModule.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/RunningObjects.h"
#include "platform/spreadsheet/AddInList.h"
#include "tests/support/CalcTestEnvironment.h"

namespace fs = std::filesystem;
using automation::ObjectPtr;

namespace {

// Registered while the program's static objects are built, before any test runs. googletest takes
// ownership of the environment, so nothing here deletes it; the variable is there only to make the
// call possible at namespace scope.
const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

// Quotes group blanks and then vanish, and pieces that touch join into one argument: a"b c"d
// becomes "ab cd". An argument that ends up empty is dropped, so x "" y gives two arguments, and
// an unclosed quote runs to the end of the line.
TEST(AddinSetupSplit, SplitsAsTheProgramReadsItsCommandLine) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  } cases[] = {
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {}},
      {"", {}},
      {"  one\t two  ", {"one", "two"}},
      {"\"/tmp/with blank/x.xla\"", {"/tmp/with blank/x.xla"}},
      {"x \"\" y", {"x", "y"}},
      {"\"unclosed quote", {"unclosed quote"}},
  };
  for (const auto& c : cases) EXPECT_EQ(MainModule::splitCommandLine(c.line), c.args) << c.line;

  // Builds w0 to w10000, one word more than the limit. With w9999 as the last one kept, the limit
  // is 10000 and the surplus is cut from the end.
  std::string many;
  for (int i = 0; i < 10001; ++i) many += "w" + std::to_string(i) + " ";
  auto args = MainModule::splitCommandLine(many);
  // Fatal on a mismatch, because back() on an empty vector is undefined.
  ASSERT_EQ(args.size(), MainModule::kMaxArguments);
  EXPECT_EQ(args.back(), "w9999");
}

const std::string kUsageLine = "引数の数が違います。\r\n";

TEST(AddinSetupArguments, AWrongNumberOfArgumentsShowsTheUsage) {
  const std::string usage = MainModule::usageText();
  // rfind with position 0 can match only at the very start, so this is a "starts with" test.
  EXPECT_EQ(usage.rfind("Usage: /", 0), 0u) << usage;
  EXPECT_TRUE(usage.ends_with("/addinsetup_tests <ExcelAddinPathName>")) << usage;
  std::vector<std::string> many(10001, "w");
  // Only a single argument is accepted: none, two and 10001 all lead to the same usage box.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"a.xla", "b.xla"}, many}) {
    // A new box for each pass, so the count of one belongs to that pass alone.
    platform::ScriptedMsgBox box;
    MainModule::Main(args);
    ASSERT_EQ(box.texts().size(), 1u);
    EXPECT_EQ(box.texts()[0], kUsageLine + usage);
  }
  // Holds only while no earlier test has installed anything; the installing tests stand further
  // down for that reason of order.
  EXPECT_TRUE(spreadsheet::AddInList::load().empty());
}

TEST(AddinSetupArguments, AMissingFileIsTold) {
  platform::ScriptedMsgBox box;
  MainModule::Main({"/no/such/add in.xla"});
  ASSERT_EQ(box.texts().size(), 1u);
  EXPECT_EQ(box.texts()[0], "Excelアドイン /no/such/add in.xla は存在しません。");
}

class AddinSetupInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("with blank");
    // The path is made absolute because the whole path, blank included, is handed to the
    // installer. The unnamed stream on the next line closes at the end of its statement, so the
    // file is complete before a test uses it.
    file = fs::absolute("with blank/x.xla").string();
    std::ofstream(file) << "add-in";
  }
  std::string file;
};

TEST_F(AddinSetupInstall, AQuotedPathWithBlanksInstalls) {
  platform::ScriptedMsgBox box;
  // The shell hands the quoted path over as one argument.
  MainModule::Main({file});
  ASSERT_EQ(box.texts().size(), 1u);
  EXPECT_EQ(box.texts()[0], "Excelアドイン x.xla のインストールに成功しました。");

  // A new application is asked after Main has returned, so the answers come from what the
  // installation left behind.
  ObjectPtr excel = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr addIn = automation::get(excel, "AddIns", {"x.xla"}).toObject();
  EXPECT_TRUE(automation::get(addIn, "Installed").toBool());
  EXPECT_TRUE(fs::exists(automation::get(addIn, "FullName").toString()));
  // The installer's workbook was closed and its application quit.
  EXPECT_EQ(automation::get(automation::get(excel, "Workbooks").toObject(), "Count").toLong(), 0);
  // Main refuses to install while an application runs, so this one must not outlive the test.
  automation::call(excel, "Quit");
}

TEST_F(AddinSetupInstall, ARunningApplicationIsLeftAlone) {
  ObjectPtr excel = automation::createObjectOrThrow("Excel.Application");
  automation::put(excel, "Visible", true);
  // Compared with the later size instead of with zero, since an earlier test may already have
  // installed an add-in.
  const auto before = spreadsheet::AddInList::load().size();
  platform::ScriptedMsgBox box;
  MainModule::Main({fs::absolute("with blank/x.xla").string() + "x"});  // missing: told first
  MainModule::Main({file});
  // Each Main call shows one box: index 0 is the missing file, index 1 the refusal checked below.
  ASSERT_EQ(box.texts().size(), 2u);
  EXPECT_EQ(box.texts()[1],
            "Excel が起動しています。\r\nExcelアドインのインストールは、Excelを終了してから実行して下さい。");
  EXPECT_EQ(spreadsheet::AddInList::load().size(), before);
  EXPECT_TRUE(automation::get(excel, "Visible").toBool());
  automation::call(excel, "Quit");
}

TEST_F(AddinSetupInstall, AnErrorWhileAddingIsToldWithItsText) {
  // The add-in folder cannot be made: a file stands in its place.
  const std::string folder = spreadsheet::AddInList::folder();
  const std::string moved = folder + ".aside";
  std::error_code ec;
  // The error code overload keeps a missing add-in folder from throwing; there may be nothing to
  // move aside yet.
  fs::rename(folder, moved, ec);
  fs::create_directories(fs::path(folder).parent_path());
  std::ofstream(folder) << "not a folder";
  platform::ScriptedMsgBox box;
  MainModule::Main({file});
  // The folder is put back before the first fatal check, because a failed ASSERT leaves the test
  // at once and the blocking file would spoil later installs.
  fs::remove(folder);
  if (fs::exists(moved)) fs::rename(moved, folder);
  ASSERT_EQ(box.texts().size(), 1u);
  const std::string text = box.texts()[0];
  const std::string head = "ExcelへのZELTOアドインのインストールに失敗しました。\r\n";
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_GT(text.size(), head.size()) << "the application's reason is missing";
  // A failed installation must still end the application it started, or the next run would be
  // refused.
  EXPECT_THROW(automation::getActiveObject("Excel.Application"), automation::Error);
}

}  // namespace
