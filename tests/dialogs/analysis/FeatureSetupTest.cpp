// The feature-selection dialog without windows: the grid's mouse handling,
// the checks and their messages, the "##FeatureSelection" parameter file,
// restoring both layouts and the parameter listing.
#include "dialogs/analysis/FeatureSetup.h"

#include "PrepTestSupport.h"
#include "SetupTestText.h"
#include "model/clsInfoReader.h"

using namespace preptest;
using setuptest::kHead;
using setuptest::normalised;
using featuredlg::FeatureSetup;

namespace {

// salesTable rows: 1 id (integer), 2 name (string), 3 sales (real), 4 region (string), 5 score (real).
enum { kId = 1, kName = 2, kSales = 3, kRegion = 4, kScore = 5 };
using featuredlg::kCountCol;
using featuredlg::kRequiredCol;
using featuredlg::kSelectCol;

}  // namespace

class FeatureSetupTest : public PrepFixture {
 protected:
  std::string info() const { return root + "/qelNode3.out.ifo"; }
  FeatureSetup setup() const {
    FeatureSetup s;
    s.bindTable(salesTable(), info());
    return s;
  }
  // Selects rows with counts for the number rows.
  static void pick(FeatureSetup& s, std::vector<int> rows, const std::string& count = "3") {
    for (int r : rows) {
      s.flags[r] = featuredlg::kSelected;
      if (!s.isCategory(r)) s.counts[r] = count;
    }
  }
};

TEST_F(FeatureSetupTest, BindingMakesTheFirstStringColumnTheTarget) {
  FeatureSetup s = setup();
  EXPECT_EQ(s.targetRow, kName);
  EXPECT_EQ(s.flags, (std::vector<int16_t>{0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(s.maxCols, "5");
  EXPECT_EQ(s.categoryNames(), (std::vector<std::string>{"name", "region"}));
  // A new target leaves the old one unselected, not selected.
  s.chooseTarget("region");
  EXPECT_EQ(s.flags, (std::vector<int16_t>{0, 0, 0, 0, 2, 0}));
  nodedlg::TableInfo numbers = salesTable();
  numbers.types = {2, 3, 3, 3, 3};
  FeatureSetup none;
  none.bindTable(numbers, info());
  EXPECT_EQ(none.targetRow, 0);
}

TEST_F(FeatureSetupTest, MouseUpOverTheColumns) {
  using Action = FeatureSetup::Action;
  FeatureSetup s = setup();
  // The green target cell does nothing; other rows toggle.
  EXPECT_EQ(s.mouseUp(kName, kSelectCol, kName, kSelectCol, false), Action::None);
  EXPECT_EQ(s.flags[kName], featuredlg::kTarget);
  s.mouseUp(kId, kSelectCol, kId, kSelectCol, false);
  EXPECT_EQ(s.flags[kId], featuredlg::kSelected);
  // Shift down from a selected row selects the range; the target stays.
  s.mouseUp(kId, kSelectCol, kScore, kSelectCol, true);
  EXPECT_EQ(s.flags, (std::vector<int16_t>{0, 1, 2, 1, 1, 1}));
  // The count editor opens for a selected number row only.
  EXPECT_EQ(s.mouseUp(kSales, kCountCol, kSales, kCountCol, false), Action::OpenEditor);
  EXPECT_EQ(s.mouseUp(kRegion, kCountCol, kRegion, kCountCol, false), Action::None);
  s.commitCount(kSales, "4");
  s.commitCount(kRegion, "9");  // a category row keeps no count
  EXPECT_EQ(s.counts[kRegion], "");
  // Shift copies the first row's count to the selected number rows after it.
  s.mouseUp(kSales, kCountCol, kScore, kCountCol, true);
  EXPECT_EQ(s.counts, (std::vector<std::string>{"", "", "", "4", "", "4"}));
  // Required marks: toggles on a selected row, Shift copies the first row's.
  s.mouseUp(kId, kRequiredCol, kId, kRequiredCol, false);
  s.mouseUp(kId, kRequiredCol, kScore, kRequiredCol, true);
  EXPECT_EQ(s.required, (std::vector<bool>{false, true, false, true, true, true}));
  // Deselecting clears the count and the required mark.
  s.mouseUp(kSales, kSelectCol, kSales, kSelectCol, false);
  EXPECT_EQ(s.flags[kSales], 0);
  EXPECT_EQ(s.counts[kSales], "");
  EXPECT_FALSE(s.required[kSales]);
  // Shift from an unselected row clears the rows after it.
  s.mouseUp(kSales, kSelectCol, kScore, kSelectCol, true);
  EXPECT_EQ(s.flags, (std::vector<int16_t>{0, 1, 2, 0, 0, 0}));
  // A selection over several columns only hides the editor.
  EXPECT_EQ(s.mouseUp(kId, kSelectCol, kId, kCountCol, false), Action::HideEditor);
}

TEST_F(FeatureSetupTest, ChecksTakeOrRefuseCountsAndTheLimit) {
  struct Case {
    std::string count, maxCols, comb, message, written;
  };
  const std::string maxMessage = "組み合わせ最大列数には1以上の整数を指定してください.";
  const Case cases[] = {
      {"3", "5", "Forward", "", "3"},  // lowered to the three selected
      {"3", "2", "Forward", "", "2"},
      {"3", "2.0", "Forward", maxMessage},
      {"3", "0", "Forward", maxMessage},
      {"3", "x", "全件", maxMessage},
      {"3", "", "Backward", "組み合わせ最小列数には1以上の整数を指定してください."},
      {"1", "2", "Forward", "離散化数(sales)が2以上の整数を設定して下さい。"},
      {"", "2", "Forward", "離散化数(sales)が正しく設定されていません。"},
      {"abc", "2", "Forward", "離散化数(sales)が正しく設定されていません。"},
  };
  for (const auto& c : cases) {
    FeatureSetup s = setup();
    pick(s, {kSales, kRegion, kScore});
    s.counts[kSales] = c.count;
    s.maxCols = c.maxCols;
    s.combType = c.comb;
    int row = 0;
    EXPECT_EQ(s.checkParameters(row), c.message) << c.count << "/" << c.maxCols;
    if (c.message.empty()) {
      EXPECT_EQ(s.maxCols, c.written);
    }
    if (c.message.find("離散化数") != std::string::npos) {
      EXPECT_EQ(row, kSales);
    }
  }
  FeatureSetup none = setup();
  int row = 0;
  EXPECT_EQ(none.checkParameters(row), "列が選択されていません。");
  FeatureSetup counts = setup();
  pick(counts, {kSales}, "4.0");
  EXPECT_EQ(counts.checkParameters(row), "");
  EXPECT_EQ(counts.counts[kSales], "4");
}

TEST_F(FeatureSetupTest, GoldenParameterFileAndItsRestore) {
  FeatureSetup s = setup();
  pick(s, {kId, kRegion, kScore});
  s.counts[kScore] = "5";
  s.required[kRegion] = true;
  s.discMethod = "χ2乗";
  s.infoCriteria = "BIC";
  s.combType = "Backward";
  s.maxCols = "2";
  int row = 0;
  ASSERT_EQ(s.checkParameters(row), "");
  s.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##FeatureSelection\n" + kHead +
                "離散化方法=χ2乗\n目的変数名=name\n対象列名=id,3,region,,score,5\n情報量規準=BIC\n"
                "最大組み合わせ列数=2\n組み合わせ方法=Backward\nキー列名=region\ninput_qdt_file=/data/in.qdt\n"
                "max_memory=512\ninput=name,1,id,2,region,1,score,3\n");

  // The restore marks the named rows; a pair naming a missing column is skipped.
  std::string text = readFile(info());
  text.replace(text.find("対象列名=id,3"), std::string("対象列名=id,3").size(), "対象列名=gone,7,id,3");
  writeFile(info(), text);
  FeatureSetup r = setup();
  pick(r, {kSales});
  ASSERT_TRUE(sharedInfoReader().read_info_file(info()));
  r.restoreFromInfo(sharedInfoReader());
  EXPECT_EQ(r.flags, (std::vector<int16_t>{0, 1, 2, 0, 1, 1}));
  EXPECT_EQ(r.counts[kId], "3");
  EXPECT_EQ(r.counts[kScore], "5");
  EXPECT_EQ(r.required, (std::vector<bool>{false, false, false, false, true, false}));
  EXPECT_EQ(r.discMethod, "χ2乗");
  EXPECT_EQ(r.infoCriteria, "BIC");
  EXPECT_EQ(r.combType, "Backward");
  EXPECT_EQ(r.maxCols, "2");
}

TEST_F(FeatureSetupTest, PositionalFilesRestoreAndList) {
  const std::string columns = "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n1\r\nskipped\r\n";
  const std::string rows = "1\r\n0\r\n1\r\n2\r\n1\r\n4\r\n\r\n6\r\n\r\n3\r\n";
  writeFile(info(), columns + "等数\r\n" + rows);
  FeatureSetup s = setup();
  s.restorePositional(info());
  EXPECT_EQ(s.discMethod, "等数");
  EXPECT_EQ(s.targetRow, kRegion);
  EXPECT_EQ(s.flags, (std::vector<int16_t>{0, 1, 0, 1, 2, 1}));
  EXPECT_EQ(s.counts, (std::vector<std::string>{"", "4", "", "6", "", "3"}));

  // The listing drops the value after the method.
  writeFile(info(), columns + "等数\r\nAIC\r\n" + rows);
  const std::string path = root + "/list.txt";
  int16_t fn = clsInfoReader::open_output_info_file(path);
  EXPECT_TRUE(featuredlg::makeScriptOptions(fn, &node, info()));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(normalised(readFile(path)),
            "---------- KobixStudio Parameter List ----------\nfunction=Feature Selection\nSeqNo=3\nIcon_Name=抽出\n"
            "離散化方法=等数\n対象列=id,4,sales,6,score,3\n目的変数=region\n");

  // A "##" file fails at the first read and lists nothing.
  setup().writeParameterFile(&node);
  fn = clsInfoReader::open_output_info_file(root + "/list2.txt");
  EXPECT_FALSE(featuredlg::makeScriptOptions(fn, &node, info()));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(root + "/list2.txt"), "");
}
