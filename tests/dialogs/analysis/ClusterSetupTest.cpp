// The clustering dialogs without windows: the checks and their messages, the
// "##" parameter files, restoring both layouts and the parameter listings.
#include "dialogs/analysis/ClusterSetup.h"

#include "PrepTestSupport.h"
#include "SetupTestText.h"
#include "model/clsInfoReader.h"

using namespace preptest;
using setuptest::kHead;
using setuptest::normalised;
using clusterdlg::ClusterSetup;
using clusterdlg::Method;

namespace {

// The head shared by the positional files: a count of 5 with five "name,type" lines, then a 1 with
// one line that turns up in no restored value. Type 1 marks the string columns, here name and
// region, which the listings pass over.
const std::string kColumns = "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n1\r\nskipped\r\n";

}  // namespace

// Each setup() is bound to salesTable, with the columns id, name, sales, region and score all
// selected, and to one info path. A later write therefore replaces the file that the next restore
// or listing reads.
class ClusterSetupTest : public PrepFixture {
 protected:
  std::string info() const { return root + "/qelNode3.out.ifo"; }
  ClusterSetup setup(Method m) const {
    ClusterSetup s(m);
    s.bindTable(salesTable(), info());
    return s;
  }
  // Lists whatever info() holds at the time, so the parameter file must be written first. The
  // listing is closed before it is read back, so that buffered text has reached the file.
  std::string listing(Method m) {
    const std::string path = root + "/list.txt";
    int16_t fn = clsInfoReader::open_output_info_file(path);
    EXPECT_TRUE(clusterdlg::makeScriptOptions(m, fn, &node, info()));
    clsInfoReader::close_info_file(fn);
    return normalised(readFile(path));
  }
};

TEST_F(ClusterSetupTest, FieldChecksTakeOrRefuseEachBox) {
  // An empty message means the boxes are accepted. The written values are what checkParameters
  // then puts back into the boxes, such as "100" for "1e2"; refused rows leave them empty and they
  // are not compared.
  struct Case {
    Method method;
    std::string text1, text2, text3;
    bool manual;
    std::string message;
    std::string written1 = "", written2 = "", written3 = "";
  };
  const std::string clusters = "クラスター数は2以上の整数を指定してください.";
  const std::string minimum = "最小データ数は1～100の整数を指定してください.";
  // Fractions are judged per method: K-Means refuses 3.5 as a cluster count, while OPTICS takes
  // 2.5 as its minimum and writes 2. The third OPTICS value may equal the first, as 2.5 does 2.50,
  // but 1.5 over 1 is refused.
  const Case cases[] = {
      {Method::KMeans, "1", "100", "0", false, clusters},
      {Method::KMeans, "3.5", "100", "0", false, clusters},
      {Method::KMeans, "2", "100", "0", false, "", "2", "100", "0"},
      {Method::KMeans, "3.0", "1e2", "0", false, "", "3", "100", "0"},
      {Method::KMeans, "2", "0", "0", false, "繰り返し最大数は0より大きい整数を指定してください."},
      {Method::KMeans, "2", "10", "-1", true, "乱数の初期値は0以上の整数を指定してください."},
      {Method::KMeans, "2", "10", "-1", false, "", "2", "10", "-1"},  // "自動": the seed box is not tested
      {Method::KMeans, "2", "10", "7", true, "", "2", "10", "7"},
      {Method::Optics, "1", "100", "1", false, "", "1", "100", "1"},  // the row count is taken
      {Method::Optics, "1", "101", "1", false, minimum},
      {Method::Optics, "1", "0", "1", false, minimum},
      {Method::Optics, "1", "2.5", "1", false, "", "1", "2", "1"},  // convertible: rounded
      {Method::Optics, "0", "5", "1", false, "近傍値は0より大きい数値を指定してください."},
      {Method::Optics, "2.50", "5", "0", false, "閾値は0より大きい数値を指定してください."},
      {Method::Optics, "1", "5", "1.5", false, "閾値は近傍値以下にして下さい。"},
      {Method::Optics, "2.50", "5.0", "2.5", false, "", "2.5", "5", "2.5"},
      {Method::Birch, "0", "3", "100", false, "閾値は0より大きい数値を指定してください."},
      {Method::Birch, "0.5", "", "100", false, "クラスタ数は2以上の整数を指定してください."},
      {Method::Birch, "0.5", "3", "0", false, "繰り返し最大数は0より大きい整数を指定してください."},
      {Method::Birch, ".50", "3.0", "10", false, "", "0.5", "3", "10"},
  };
  for (const auto& c : cases) {
    ClusterSetup s = setup(c.method);
    s.text1 = c.text1;
    s.text2 = c.text2;
    s.text3 = c.text3;
    s.seedManual = c.manual;
    EXPECT_EQ(s.checkParameters(), c.message) << c.text1 << "/" << c.text2 << "/" << c.text3;
    if (!c.message.empty()) continue;
    EXPECT_EQ(s.text1, c.written1);
    EXPECT_EQ(s.text2, c.written2);
    EXPECT_EQ(s.text3, c.written3);
  }
  // The selection comes first; a column name holding "," cannot be written.
  ClusterSetup none = setup(Method::Birch);
  // The untouched BIRCH cluster count is empty and would be refused too, so getting the selection
  // message shows which check runs first.
  none.setSelection(1, 5, false);
  EXPECT_EQ(none.checkParameters(), "対象列が選択されていません。");
  nodedlg::TableInfo t = salesTable();
  // Index 2 is sales, which binding has selected. Names are written as one comma-separated line,
  // where "sa,les" would look like two columns.
  t.names[2] = "sa,les";
  ClusterSetup comma(Method::KMeans);
  comma.bindTable(t, info());
  EXPECT_EQ(comma.checkParameters(), "列名(sa,les)にカンマが含まれているため、パラメータに指定できません。");
}

TEST_F(ClusterSetupTest, GoldenParameterFiles) {
  ClusterSetup k = setup(Method::KMeans);
  // Rows count from 1 and both ends are included, so 2 to 2 drops name alone. It goes from the
  // column line and from the name and type pairs of the input line.
  k.setSelection(2, 2, false);
  k.distance = "Euclid";
  ASSERT_EQ(k.checkParameters(), "");
  k.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##K-MEANS\n" + kHead +
                "クラスターの数=2\n繰り返し最大数=100\n距離計算方法=Euclid\n乱数の初期値=自動\n"
                "対象列名=id,sales,region,score\n規格化オプション=なし\ninput_qdt_file=/data/in.qdt\n"
                "max_memory=512\ninput=id,2,sales,3,region,1,score,3\n");
  // The seed line holds 自動 until seedManual is set; then text3 is written, here 12. The check that
  // follows searches the raw file, so it also pins the CR LF line ends.
  k.seedManual = true;
  k.text3 = "12";
  k.normalise = true;
  k.writeParameterFile(&node);
  EXPECT_NE(readFile(info()).find("\r\n乱数の初期値=12\r\n対象列名=id,sales,region,score\r\n規格化オプション=規格化\r\n"),
            std::string::npos);

  // checkParameters is not called here: writeParameterFile takes the fields as they stand, and the
  // boxes left alone give 5 and 1.
  ClusterSetup o = setup(Method::Optics);
  o.setSelection(1, 2, false);
  o.text1 = "2.5";
  o.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##OPTICS\n" + kHead +
                "近傍値=2.5\n最小データ数=5\n閾値=1\n距離計算方法=Manhattan\n対象列名=sales,region,score\n"
                "規格化オプション=なし\ninput_qdt_file=/data/in.qdt\nmax_memory=512\ninput=sales,3,region,1,score,3\n");

  ClusterSetup b = setup(Method::Birch);
  b.text1 = "0.5";
  b.text2 = "3";
  b.distance = "Variance Increase";
  b.normalise = true;
  b.setSelection(4, 5, false);
  b.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##BIRCH\n" + kHead +
                "閾値=0.5\nクラスターの数=3\n繰り返し最大数=100\n距離計算方法=Variance Increase\n"
                "対象列名=id,name,sales\n規格化オプション=規格化\ninput_qdt_file=/data/in.qdt\nmax_memory=512\n"
                "input=id,2,name,1,sales,3\n");
}

TEST_F(ClusterSetupTest, InfoFilesRestoreOnlyTheColumnsTheyName) {
  ClusterSetup k = setup(Method::KMeans);
  k.text1 = "4";
  k.text2 = "30";
  k.distance = "Cosine";
  k.seedManual = true;
  k.text3 = "9";
  k.normalise = true;
  k.setSelection(1, 5, false);
  k.setSelection(3, 4, true);
  k.writeParameterFile(&node);
  // The new input orders its columns otherwise and lacks "region".
  nodedlg::TableInfo t = salesTable();
  // Restoring matches whole names, not positions: sales is found in its new place, region2 does
  // not pass for region, and id and score lose the selection that binding gave them.
  t.names = {"region2", "sales", "id", "score"};
  t.types = {1, 3, 2, 3};
  t.nCols = 4;
  ClusterSetup r(Method::KMeans);
  r.bindTable(t, info());
  ASSERT_TRUE(sharedInfoReader().read_info_file(info()));
  r.restoreFromInfo(sharedInfoReader());
  EXPECT_EQ(r.selectedNames(), (std::vector<std::string>{"sales"}));
  EXPECT_EQ(r.text1, "4");
  EXPECT_EQ(r.text2, "30");
  EXPECT_EQ(r.distance, "Cosine");
  EXPECT_TRUE(r.seedManual);
  EXPECT_EQ(r.text3, "9");
  EXPECT_TRUE(r.normalise);

  ClusterSetup b = setup(Method::Birch);
  b.text1 = "0.25";
  b.text2 = "5";
  b.distance = "Intra Cluster";
  b.writeParameterFile(&node);
  ClusterSetup rb(Method::Birch);
  rb.bindTable(salesTable(), info());
  // Set beforehand so that the check below shows the file's setting being applied, not an
  // untouched default.
  rb.normalise = true;
  ASSERT_TRUE(sharedInfoReader().read_info_file(info()));
  rb.restoreFromInfo(sharedInfoReader());
  EXPECT_EQ(rb.text1, "0.25");
  EXPECT_EQ(rb.text2, "5");
  EXPECT_EQ(rb.text3, "100");
  EXPECT_EQ(rb.distance, "Intra Cluster");
  EXPECT_FALSE(rb.normalise);
  EXPECT_EQ(rb.selectedNames().size(), 5u);
}

TEST_F(ClusterSetupTest, PositionalFilesRestoreAndList) {
  auto withFunction = [&](const std::string& f) {
    return "---------- KobixStudio Parameter List ----------\nfunction=" + f + "\nSeqNo=3\nIcon_Name=抽出\n";
  };
  // k-means: two integers, the distance, the flags, the check box.
  writeFile(info(), kColumns + "3.0\r\n50\r\nEuclid\r\n1,0,1\r\n1\r\n");
  ClusterSetup k = setup(Method::KMeans);
  k.restorePositional(info());
  EXPECT_EQ(k.text1, "3");
  EXPECT_EQ(k.text2, "50");
  EXPECT_EQ(k.distance, "Euclid");
  // The file holds three flags for five columns. Restoring deals 1,0,1 to id, name and sales and
  // leaves the rest unselected; the listing deals the same flags to id, sales and score, and so
  // names id and score.
  EXPECT_EQ(k.selectedNames(), (std::vector<std::string>{"id", "sales"}));
  EXPECT_TRUE(k.normalise);
  // The listing's flags belong to the columns that are not strings.
  EXPECT_EQ(listing(Method::KMeans), withFunction("K-Means法") +
                                         "クラスタの数=3\n繰り返し最大数=50\n距離計算方法=Euclid\n対象列選択=id,score\n");

  // OPTICS: three values, the flags, the check box, the distance by index.
  writeFile(info(), kColumns + "0.5\r\n4\r\n0.25\r\n0,1,1,1,1\r\n0\r\n1\r\n");
  ClusterSetup o = setup(Method::Optics);
  o.normalise = true;
  o.restorePositional(info());
  EXPECT_EQ(o.text1, "0.5");
  EXPECT_EQ(o.text2, "4");
  EXPECT_EQ(o.text3, "0.25");
  EXPECT_EQ(o.selectedNames(), (std::vector<std::string>{"name", "sales", "region", "score"}));
  EXPECT_FALSE(o.normalise);
  // OPTICS files store the distance as a number, and 1 gives Euclid; the K-Means and BIRCH files
  // store its name.
  EXPECT_EQ(o.distance, "Euclid");
  EXPECT_EQ(listing(Method::Optics), withFunction("OPTICS") + "近傍値=0.5\n最小データ数=4\n閾値=0.25\n対象列選択=sales,score\n");

  // BIRCH: a real, two integers, the distance, the flags, the check box.
  writeFile(info(), kColumns + "0.50\r\n4\r\n20\r\nInter Cluster\r\n1,1,1\r\n0\r\n");
  ClusterSetup b = setup(Method::Birch);
  b.restorePositional(info());
  EXPECT_EQ(b.text1, "0.5");
  EXPECT_EQ(b.text2, "4");
  EXPECT_EQ(b.text3, "20");
  EXPECT_EQ(b.distance, "Inter Cluster");
  EXPECT_EQ(b.selectedNames(), (std::vector<std::string>{"id", "name", "sales"}));
  EXPECT_EQ(listing(Method::Birch), withFunction("BIRCH") + "閾値=0.5\nクラスターの数=4\n繰り返し最大数=20\n"
                                                               "距離計算方法=Inter Cluster\n対象列選択=id,sales,score\n");

  // A file cut short keeps what was read; a "##" file gives no listing.
  writeFile(info(), kColumns + "6\r\n");
  ClusterSetup cut = setup(Method::Birch);
  cut.restorePositional(info());
  // The file ends after its first value: the count box keeps its empty start value, and with no
  // flags read all five columns stay selected.
  EXPECT_EQ(cut.text1, "6");
  EXPECT_EQ(cut.text2, "");
  EXPECT_EQ(cut.selectedNames().size(), 5u);
  setup(Method::KMeans).writeParameterFile(&node);
  int16_t fn = clsInfoReader::open_output_info_file(root + "/list2.txt");
  EXPECT_FALSE(clusterdlg::makeScriptOptions(Method::KMeans, fn, &node, info()));
  // A false return leaves the output file open, so the caller closes it either way.
  clsInfoReader::close_info_file(fn);
}

TEST_F(ClusterSetupTest, ClicksToggleAndShiftRangesFollowTheCurrentRow) {
  // Element 0 of before and after is row 1. A shift range copies the state of row, and rowSel may
  // lie above it: from 4 to 1, rows 1 to 3 take row 4's false and row 5 is left alone.
  struct Case {
    int row, rowSel;
    bool shift;
    std::vector<bool> before, after;
  };
  const Case cases[] = {
      {2, 2, false, {true, true, true, true, true}, {true, false, true, true, true}},
      {2, 4, false, {true, true, true, true, true}, {true, false, true, true, true}},  // no modifier: the row only
      {2, 5, true, {false, true, false, false, true}, {false, true, true, true, true}},
      {4, 1, true, {true, true, true, false, true}, {false, false, false, false, true}},
      {3, 3, true, {true, true, true, true, true}, {true, true, false, true, true}},  // one row toggles
  };
  for (const auto& c : cases) {
    ClusterSetup s = setup(Method::Optics);
    s.selected = c.before;
    s.markClick(c.row, c.rowSel, c.shift);
    EXPECT_EQ(s.selected, c.after) << c.row << "->" << c.rowSel;
  }
}
