/*
 * Tests the sampling parameters as plain values, with no dialog window. Each SampleParams is first
 * filled from a table; a test then edits its fields, and checkFields either rewrites them in place
 * or returns a refusal text. writeParameterFile stores the values, and restoreSaved or
 * restoreFromPositional puts a file's values into another filled SampleParams. Filling has to come
 * before restoring from a "##" file, since the restore takes the selected names out of the
 * available list. Notices that do not refuse anything go to the message lines the fixture
 * collects.
 */
#include "dialogs/prep/SampleParams.h"

#include "PrepTestSupport.h"
#include "model/clsInfoReader.h"

using namespace preptest;
using sampling::SampleParams;

namespace {

// Gives the state before any choice: every column available, none selected, no key ticked and a
// count of 100%.
SampleParams filled(const nodedlg::TableInfo& table) {
  SampleParams p;
  sampling::fillFromTable(p, table);
  return p;
}

}  // namespace

class SampleParamsTest : public PrepFixture {};

TEST_F(SampleParamsTest, ListsTakeEveryColumnAndTheNonRealOnesAsKeys) {
  SampleParams p = filled(salesTable());
  EXPECT_EQ(p.available, (std::vector<std::string>{"id", "name", "sales", "region", "score"}));
  EXPECT_EQ(p.keys, (std::vector<std::string>{"id", "name", "region"}));
  // keyChecked runs parallel to keys, not to the table's columns. sales and score are real and get
  // no entry, so index 2 means region.
  EXPECT_EQ(p.keyChecked, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(p.count, "100%");
}

TEST_F(SampleParamsTest, MethodLabelsFollowTheMethod) {
  // The second argument is the row count, which the count label shows as the maximum.
  auto top = sampling::methodLabels("先頭から", 100);
  EXPECT_EQ(top.countLabel, "先頭からの数(最大:100)");
  EXPECT_FALSE(top.optionVisible);
  auto interval = sampling::methodLabels("一定間隔", 100);
  EXPECT_EQ(interval.countLabel, "選び出す数(最大:100)");
  EXPECT_EQ(interval.optionLabel, "間隔");
  EXPECT_TRUE(interval.optionVisible);
  EXPECT_EQ(sampling::methodLabels("ランダム", 7).optionLabel, "乱数の初期値");
  // With no method chosen the count field is hidden and its label is empty.
  auto none = sampling::methodLabels("", 100);
  EXPECT_FALSE(none.countVisible);
  EXPECT_EQ(none.countLabel, "");
}

// The count and option checks: accepted texts are rewritten, refused ones
// give their message.
TEST_F(SampleParamsTest, CountAndOptionChecks) {
  const std::string countMessage = "サンプル数には1～100間の整数、または、％を指定して下さい.";
  // An empty message means the texts are accepted. countAfter and optionAfter are compared for
  // accepted cases only.
  struct Case {
    std::string method, count, option;
    std::string message, countAfter, optionAfter;
  };
  // The wide ％ becomes %, blanks are dropped and 150% is cut to 100%. Counts without a percent
  // sign become whole numbers with halves going to the even one: 2.5 gives 2 and 3.5 gives 4. 先頭から
  // takes no option, so "xyz" passes there but is refused for 一定間隔.
  const Case cases[] = {
      {"先頭から", "25％", "2", "", "25%", "2"},
      {"先頭から", " 25% ", "2", "", "25%", "2"},
      {"先頭から", "150%", "2", "", "100%", "2"},
      {"先頭から", "12.5%", "2", "", "12.5%", "2"},
      {"先頭から", "0%", "2", countMessage, "0%", "2"},
      {"先頭から", "-5%", "2", countMessage, "-5%", "2"},
      {"先頭から", "abc", "2", countMessage, "abc", "2"},
      {"先頭から", "0", "2", countMessage, "0", "2"},
      {"先頭から", "2.5", "2", "", "2", "2"},
      {"先頭から", "3.5", "2", "", "4", "2"},
      {"先頭から", "30", "xyz", "", "30", "xyz"},
      {"一定間隔", "30", "xyz", "間隔は0以上の整数を指定してください.", "30", "xyz"},
      {"ランダム", "30", "-1", "乱数の初期値は0以上の整数を指定してください.", "30", "-1"},
      {"ランダム", "30", "7.0", "", "30", "7"},
  };
  for (const auto& c : cases) {
    SampleParams p = filled(salesTable());
    // Without a selected column every case would end at the refusal for the missing selection and
    // never reach the count.
    p.selected = {"id"};
    p.method = c.method;
    p.count = c.count;
    p.option = c.option;
    EXPECT_EQ(sampling::checkFields(p, 100), c.message) << c.count << " / " << c.option;
    if (c.message.empty()) {
      EXPECT_EQ(p.count, c.countAfter) << c.count;
      EXPECT_EQ(p.option, c.optionAfter) << c.option;
    }
  }
  // Cutting a percentage above 100 gives no notice, unlike a plain count above the row count.
  EXPECT_TRUE(messages.empty());
}

TEST_F(SampleParamsTest, NoSelectedColumnIsRefusedFirst) {
  SampleParams p = filled(salesTable());
  // The count is bad as well, so the returned text shows which check comes first.
  p.count = "abc";
  EXPECT_EQ(sampling::checkFields(p, 100), "選択列名が選択されていません。");
}

TEST_F(SampleParamsTest, CountAboveTheRowsIsNoticedAndCut) {
  SampleParams p = filled(salesTable());
  p.selected = {"id"};
  p.count = "500";
  // A count above the rows is not a refusal: the result is empty, the count is rewritten to the
  // row count, and the user learns of it from the message window.
  EXPECT_EQ(sampling::checkFields(p, 100), "");
  EXPECT_EQ(p.count, "100");
  EXPECT_EQ(messages, (std::vector<std::string>{"選び出す数は最大行数(100)を超えました."}));
}

TEST_F(SampleParamsTest, CountSpinKeepsThePercentSign) {
  // The step works on the number and puts the sign back, turning a wide ％ into a plain one.
  EXPECT_EQ(sampling::stepCount("25％", 1), "26%");
  EXPECT_EQ(sampling::stepCount("25%", -1), "24%");
  EXPECT_EQ(sampling::stepCount("1", -1), "0");
}

TEST_F(SampleParamsTest, ParameterFileEqualsTheGoldenFile) {
  const auto table = salesTable();
  SampleParams p = filled(table);
  p.method = "ランダム";
  p.count = "25％";
  p.option = "123";
  p.selected = {"sales", "name", "id"};
  p.available = {"region", "score"};
  p.keyChecked = {false, true, true};  // name (also selected), region
  // Needed before writing, not only as a check: it turns "25％" into "25%" in p itself.
  ASSERT_EQ(sampling::checkFields(p, table.nRows), "");
  const std::string path = root + "/qelNode3.out.ifo";
  sampling::writeParameterFile(path, &node, p, table);
  // The comparison is of the whole text, so a change to the header, the line order or the line
  // ends needs a matching change in the golden file.
  EXPECT_EQ(readFile(path), readFile(std::string(PREP_TEST_DATA) + "/sampling_golden.ifo"));
}

TEST_F(SampleParamsTest, SavedInfoFileRestoresByPosition) {
  const auto table = salesTable();
  SampleParams saved = filled(table);
  saved.method = "一定間隔";
  saved.count = "40";
  saved.option = "3";
  // The selection is deliberately not in table order. It must come back as score, id, while the
  // remaining available columns keep the table's order.
  saved.selected = {"score", "id"};
  saved.keyChecked = {false, false, true};
  const std::string path = root + "/p.ifo";
  sampling::writeParameterFile(path, &node, saved, table);

  SampleParams p = filled(table);
  sampling::restoreSaved(p, path);
  EXPECT_EQ(p.method, "一定間隔");
  EXPECT_EQ(p.count, "40");
  EXPECT_EQ(p.option, "3");
  EXPECT_EQ(p.selected, (std::vector<std::string>{"score", "id"}));
  EXPECT_EQ(p.available, (std::vector<std::string>{"name", "sales", "region"}));
  EXPECT_EQ(p.keyChecked, (std::vector<bool>{false, false, true}));

  // Swapping two parameter lines moves the values into the wrong fields.
  std::string text = readFile(path);
  const std::string a = "サンプル数=40\r\n", b = "オプション=3\r\n";
  // One replace over both lengths swaps the lines, which works only because the option line
  // directly follows the count line in the written file.
  text.replace(text.find(a), a.size() + b.size(), b + a);
  writeFile(path, text);
  SampleParams swapped = filled(table);
  sampling::restoreSaved(swapped, path);
  EXPECT_EQ(swapped.count, "3");
  EXPECT_EQ(swapped.option, "40");
}

TEST_F(SampleParamsTest, RestoreStopsAtASelectedColumnThatIsNotAvailable) {
  const auto table = salesTable();
  const std::string path = root + "/p.ifo";
  writeFile(path,
            "##Sampling\r\nfunction=x\r\nkey=1\r\nicon_name=a\r\nmemo=\r\nサンプリング方法=ランダム\r\n"
            "サンプル数=10\r\nオプション=5\r\n選択列名=name,lost,id\r\nキー列名=region\r\n");
  SampleParams p = filled(table);
  // name is moved to the selection before "lost" ends the restore. id is still available but is no
  // longer reached, and neither is the key line, so region stays unticked.
  sampling::restoreSaved(p, path);
  EXPECT_EQ(p.selected, (std::vector<std::string>{"name"}));
  EXPECT_EQ(p.keyChecked, (std::vector<bool>{false, false, false}));
}

TEST_F(SampleParamsTest, OlderPositionalFileRestoresAndListsItsParameters) {
  const std::string path = root + "/old.ifo";
  writeFile(path,
            "3\r\nid,2\r\nname,1\r\nregion,1\r\n1\r\nid,2\r\n7\r\nランダム\r\n30\r\n"
            "name,region\r\nid\r\n1,0,1\r\n");
  nodedlg::TableInfo table = salesTable();
  SampleParams p = filled(table);
  // Here the meaning depends on position alone: 7 is the option, followed by method, count,
  // available names, selected names and key flags. The flags 1,0,1 belong to id, name and region.
  // sales and score are not in the file and so drop out of the available list.
  ASSERT_TRUE(sampling::restoreFromPositional(p, path));
  EXPECT_EQ(p.option, "7");
  EXPECT_EQ(p.method, "ランダム");
  EXPECT_EQ(p.count, "30");
  EXPECT_EQ(p.available, (std::vector<std::string>{"name", "region"}));
  EXPECT_EQ(p.selected, (std::vector<std::string>{"id"}));
  EXPECT_EQ(p.keyChecked, (std::vector<bool>{true, false, true}));

  const std::string out = root + "/script.txt";
  int16_t fn = clsInfoReader::open_output_info_file(out);
  // The key columns are listed by name from the flags, so 1,0,1 gives "id,region".
  EXPECT_TRUE(sampling::makeScriptOptions(fn, &node, path));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out),
            "---------- KobixStudio Parameter List ----------\r\nfunction=サンプリング\r\nSeqNo=3\r\n"
            "Icon_Name=抽出\r\nサンプリング方法=ランダム\r\nサンプル数=30\r\n乱数・間隔=7\r\n対象列=id\r\n"
            "対象キー列=id,region\r\n");

  // A "##" file or a percentage count is not listed.
  writeFile(path, "3\r\nid,2\r\nname,1\r\nregion,1\r\n0\r\n7\r\nランダム\r\n30%\r\n\r\nid\r\n1\r\n");
  // Opening the file again empties it. Both refused calls then write to the same file number, and
  // the empty text at the end shows that neither left a partial list.
  fn = clsInfoReader::open_output_info_file(out);
  EXPECT_FALSE(sampling::makeScriptOptions(fn, &node, path));
  writeFile(root + "/new.ifo", "##Sampling\r\n");
  EXPECT_FALSE(sampling::makeScriptOptions(fn, &node, root + "/new.ifo"));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out), "");
}
