// The association-rule and sequential-pattern dialogs without windows: the
// checks and their messages, the "##" parameter files, restoring both
// layouts and the parameter listings.
#include "dialogs/analysis/RuleSetup.h"

#include "PrepTestSupport.h"
#include "SetupTestText.h"
#include "model/clsInfoReader.h"

using namespace preptest;
using setuptest::kHead;
using setuptest::normalised;
using ruledlg::AssocSetup;
using ruledlg::SequentialSetup;

namespace {

// salesTable: id (integer), name (string), sales (real), region (string), score (real).
enum { kId = 0, kName = 1, kSales = 2, kRegion = 3, kScore = 4 };


}  // namespace

// Each helper hands out a fresh setup that checkParameters accepts as it stands, so a test changes
// one thing and any message it gets comes from that change. Both are bound to the same five-column
// table and the same parameter file path.
class RuleSetupTest : public PrepFixture {
 protected:
  // Both dialogs write here, so a second write in a test replaces the first, and a restore sees
  // whichever file was written last.
  std::string info() const { return root + "/qelNode3.out.ifo"; }
  // The targets are the three columns that are not real, and no key is marked, so checkColumns has
  // nothing to remove until a test adds sales or score.
  AssocSetup assoc() const {
    AssocSetup s;
    s.bindTable(salesTable(), info());
    s.target[kId] = s.target[kName] = s.target[kRegion] = true;
    return s;
  }
  // One column for each role, with none shared: checkParameters refuses both an empty role and a
  // column in two roles.
  SequentialSetup sequential() const {
    SequentialSetup s;
    s.bindTable(salesTable(), info());
    s.roles[ruledlg::kTarget][kName] = true;
    s.roles[ruledlg::kTime][kId] = true;
    s.roles[ruledlg::kKey][kRegion] = true;
    return s;
  }
};

TEST_F(RuleSetupTest, AssocFieldChecksTakeOrRefuseEachNumber) {
  struct Case {
    // A pointer to member picks the box under test; the other boxes keep the values they have
    // after binding.
    std::string AssocSetup::*box;
    // What the box must hold after an accepted check. It is left empty for refused texts and not
    // compared for them.
    std::string text, message, written;
  };
  const std::string support = "最低サポートは0～100の間の数値を指定してください.";
  const std::string length = "ルールの長さは2以上の整数を指定してください.";
  const Case cases[] = {
      {&AssocSetup::text4, "150", "", "150"},
      {&AssocSetup::text4, "-1", "Convictionは0以上の数値を指定してください.", ""},
      {&AssocSetup::text1, "50", "", "50"},
      {&AssocSetup::text1, "50.0", "", "50"},
      {&AssocSetup::text1, "100.5", support, ""},
      {&AssocSetup::text1, "abc", support, ""},
      {&AssocSetup::text2, "101", "最低信頼度は0～100の間の数値を指定してください.", ""},
      {&AssocSetup::text3, "-0.1", "Liftは0以上の数値を指定してください.", ""},
      {&AssocSetup::text5, "2.5", length, ""},
      {&AssocSetup::text5, "1", length, ""},
      {&AssocSetup::text5, "3", "", "3"},
  };
  for (const auto& c : cases) {
    AssocSetup s = assoc();
    s.*c.box = c.text;
    EXPECT_EQ(s.checkParameters(), c.message) << c.text;
    // An accepted number is written back in its plain form, so "50.0" has to read "50" afterwards.
    if (c.message.empty()) EXPECT_EQ(s.*c.box, c.written);
  }
}

TEST_F(RuleSetupTest, AssocColumnChecksRemoveRealTicksAndMarks) {
  AssocSetup s = assoc();
  s.target[kSales] = s.target[kScore] = true;
  // One call does two things: it names both real targets in one message and clears their ticks.
  // That is why the next call, with only id, name and region left, finds nothing to report.
  EXPECT_EQ(s.checkColumns(), "実数列(sales,score)は対象列に出来ません。");
  EXPECT_FALSE(s.target[kSales]);
  EXPECT_TRUE(s.target[kName]);
  // The second OK goes on to the next check.
  EXPECT_EQ(s.checkColumns(), "");
  // Real keys are looked at once the targets are in order, and the mark is again removed by the
  // call that reports it.
  s.key[kScore] = true;
  EXPECT_EQ(s.checkColumns(), "実数列はキー列(score)に出来ません。");
  EXPECT_FALSE(s.key[kScore]);
  // One entry for each of the table's five columns. With no tick left the message is about the
  // missing choice, not about real columns.
  s.target.assign(5, false);
  EXPECT_EQ(s.checkColumns(), "対象列が選択されていません。");

  // A separate setup for checkParameters, which compares targets with keys: name is ticked as both
  // here.
  AssocSetup k = assoc();
  k.key[kName] = true;
  EXPECT_EQ(k.checkParameters(), "対象列はキー列に指定できません.");
  k.key[kName] = false;
  k.key[kScore] = true;  // real keys are run's business, not this check's
  EXPECT_EQ(k.checkParameters(), "");
}

TEST_F(RuleSetupTest, ParentsOfBothDialogs) {
  // A loop is a chain of parents that returns to a column already passed, be it name -> name or id
  // -> name -> region -> id. A chain that reaches a column without a parent ends and is accepted.
  const std::string loop = "親子関係がLoopを形成しています.";
  const std::string unticked = "対象列に選択されていない列が親子関係の指定に現れています.";
  struct Case {
    // Pairs of a child's column index and its parent's name, the form in which the setups hold
    // them.
    std::vector<std::pair<int, std::string>> parents;
    std::string message;
  };
  // Targets: id, name, region.
  const Case cases[] = {
      {{{kName, "name"}}, loop},
      {{{kName, "region"}, {kRegion, "name"}}, loop},
      {{{kId, "name"}, {kName, "region"}, {kRegion, "id"}}, loop},
      {{{kName, "region"}}, ""},                 // name -> region -> なし
      {{{kName, "region"}, {kId, "name"}}, ""},  // id -> name -> region
      {{{kName, "sales"}}, unticked},
      {{{kSales, "name"}}, ""},                  // the child need not be a target
  };
  for (const auto& c : cases) {
    AssocSetup a = assoc();
    SequentialSetup q = sequential();
    // Gives the sequential setup the same targets as the association one. Time and key then move
    // to score and sales, since id and region may not hold two roles. Both are real columns, which
    // checkParameters lets pass here; refusing them is left to checkColumns.
    q.roles[ruledlg::kTarget][kId] = q.roles[ruledlg::kTarget][kRegion] = true;
    q.roles[ruledlg::kTime][kId] = false;
    q.roles[ruledlg::kTime][kScore] = true;
    q.roles[ruledlg::kKey][kRegion] = false;
    q.roles[ruledlg::kKey][kSales] = true;
    // The same pairs go into both setups, so one table of cases holds both dialogs to the same
    // rules and messages.
    for (const auto& [column, parent] : c.parents) a.parents[column] = q.parents[column] = parent;
    EXPECT_EQ(a.checkParameters(), c.message) << c.parents.size() << c.message;
    EXPECT_EQ(q.checkParameters(), c.message) << c.parents.size() << c.message;
  }
  // A sequential parent that is only a key column is not a target.
  SequentialSetup q = sequential();
  q.parents[kName] = "region";
  EXPECT_EQ(q.checkParameters(), unticked);
}

// Parameter files join column names with commas, so "na,me" would read back as two columns.
TEST_F(RuleSetupTest, ColumnNamesHoldingACommaAreRefused) {
  nodedlg::TableInfo t = salesTable();
  t.names[kName] = "na,me";
  AssocSetup a;
  a.bindTable(t, info());
  a.target[kName] = true;
  EXPECT_EQ(a.checkParameters(), "列名(na,me)にカンマが含まれているため、パラメータに指定できません。");
  SequentialSetup q;
  q.bindTable(t, info());
  q.roles[ruledlg::kTarget][kId] = true;
  q.roles[ruledlg::kTime][kRegion] = true;
  // Here the name with the comma is a key and the target is a plain column, so the check has to
  // look beyond the targets.
  q.roles[ruledlg::kKey][kName] = true;
  EXPECT_EQ(q.checkParameters(), "列名(na,me)にカンマが含まれているため、パラメータに指定できません。");
}

TEST_F(RuleSetupTest, SequentialChecks) {
  struct Case {
    std::string support, length;
    // Both lists are changes to the roles sequential() sets. Adding name to time gives it a second
    // role; dropping a role's only column leaves that role empty.
    std::vector<std::pair<int, int>> extraRoles;  // (role, column) set as well
    std::vector<std::pair<int, int>> dropRoles;
    std::string message;
  };
  using namespace ruledlg;
  const Case cases[] = {
      {"50", "3", {}, {}, ""},
      {"100.5", "2", {}, {}, "最低サポートには0～100の範囲の数値を入力してください."},
      {"0", "2.5", {}, {}, "ルールの長さは2以上の整数を指定してください."},
      {"0", "1", {}, {}, "ルールの長さは2以上の整数を指定してください."},
      {"0", "2", {{kTime, kName}}, {}, "同一の列を対象列・時系列・キー列に指定することはできません."},
      {"0", "2", {}, {{kKey, kRegion}}, "キー列が設定されていません."},
      {"0", "2", {}, {{kTime, kId}}, "時系列が設定されていません."},
      {"0", "2", {}, {{kTarget, kName}}, "対象列が設定されていません."},
  };
  for (const auto& c : cases) {
    SequentialSetup s = sequential();
    s.text1 = c.support;
    s.text2 = c.length;
    for (auto [r, col] : c.extraRoles) s.roles[r][col] = true;
    for (auto [r, col] : c.dropRoles) s.roles[r][col] = false;
    EXPECT_EQ(s.checkParameters(), c.message) << c.support << " " << c.length;
    // The literals belong to the one accepted case, 50 and 3. Another accepted case with other
    // numbers would need its own expected texts.
    if (c.message.empty()) {
      EXPECT_EQ(s.text1, "50");
      EXPECT_EQ(s.text2, "3");
    }
  }
  // Real columns lose each role in turn, each with its message.
  SequentialSetup s = sequential();
  // score holds two roles, so it takes two calls to clear it: each call reports and clears one
  // role, in the order target, time, key, and the fourth finds nothing.
  s.roles[kTarget][kSales] = s.roles[kTime][kScore] = s.roles[kKey][kScore] = true;
  EXPECT_EQ(s.checkColumns(), "実数列は対象列に出来ません。");
  EXPECT_EQ(s.checkColumns(), "実数列は時系列に出来ません。");
  EXPECT_EQ(s.checkColumns(), "実数列はキー列に出来ません。");
  EXPECT_FALSE(s.roles[kKey][kScore]);
  EXPECT_EQ(s.checkColumns(), "");
  // With no target left checkColumns has its own wording, which differs from the one
  // checkParameters gives for an empty target role.
  s.roles[kTarget].assign(5, false);
  EXPECT_EQ(s.checkColumns(), "対象列が選択されていません。");
}

TEST_F(RuleSetupTest, GoldenParameterFiles) {
  AssocSetup a = assoc();
  // A real key gets through checkParameters, so the file below can show a key of type 3.
  a.key[kScore] = true;
  a.parents[kName] = "region";
  a.text1 = "5";
  ASSERT_EQ(a.checkParameters(), "");
  a.writeParameterFile(&node);
  // The input line lists the targets and then the keys, each name followed by its type: id is 2
  // (integer), name and region are 1 (string), score is 3 (real).
  EXPECT_EQ(normalised(readFile(info())),
            "##Association\n" + kHead +
                "最低サポート=5\n最低信頼度=0\nLift=1\nConviction=0\nルールの長さ=2\n対象列名=id,name,region\n"
                "キー列名=score\n親子関係=name,region\n出力オプション=列名\ninput_qdt_file=/data/in.qdt\n"
                "max_memory=512\ninput=id,2,name,1,region,1,score,3\n");

  SequentialSetup q = sequential();
  q.roles[ruledlg::kTarget][kRegion] = true;  // a column with two roles is listed once per role
  q.parents[kName] = "id";
  q.outputOption = "なし";
  // Replaces the association file at the same path. The input line now goes through targets, time
  // and key, so region appears twice, and ends with name again, the child of the parent pair.
  q.writeParameterFile(&node);
  EXPECT_EQ(normalised(readFile(info())),
            "##SequentialMining\n" + kHead +
                "最低サポート=0\nルールの長さ=2\n対象列名=name,region\n時系列名=id\nキー列名=region\n"
                "親子関係=name,id\n出力オプション=なし\ninput_qdt_file=/data/in.qdt\nmax_memory=512\n"
                "input=name,1,region,1,id,2,region,1,name,1\n");
}

TEST_F(RuleSetupTest, InfoFilesRestoreByNameAndSkipWhatTheInputLacks) {
  AssocSetup a = assoc();
  a.text2 = "40";
  a.key[kScore] = true;
  a.parents[kId] = "name";
  a.outputOption = "列番号";
  a.writeParameterFile(&node);
  // The new input has no "region"; the other targets are ticked.
  nodedlg::TableInfo t = salesTable();
  // The columns change places as well as region going missing: score moves from index 4 to 0 and
  // id from 0 to 2. A restore by position would tick the wrong ones.
  t.names = {"score", "name", "id", "extra"};
  t.types = {3, 1, 2, 1};
  t.nCols = 4;
  AssocSetup r;
  r.bindTable(t, info());
  // The reader is shared and holds one file at a time, so each restore needs its own read first;
  // without the second one below, the sequential setup would be given the association file.
  ASSERT_TRUE(sharedInfoReader().read_info_file(info()));
  r.restoreFromInfo(sharedInfoReader());
  // The names come in the order of the new table, not in that of the file.
  EXPECT_EQ(r.targetNames(), (std::vector<std::string>{"name", "id"}));
  EXPECT_EQ(r.keyNames(), (std::vector<std::string>{"score"}));
  // The parent follows its child: it was set at index 0, where id stood, and comes back at index
  // 2. Columns without a parent hold なし.
  EXPECT_EQ(r.parents, (std::vector<std::string>{"なし", "なし", "name", "なし"}));
  EXPECT_EQ(r.text2, "40");
  EXPECT_EQ(r.outputOption, "列番号");

  SequentialSetup q = sequential();
  q.text1 = "25";
  // A column as its own parent is a loop to checkParameters, but neither writing nor restoring
  // runs that check, so the value comes back as it was.
  q.parents[kName] = "name";
  q.outputOption = "列名";
  q.writeParameterFile(&node);
  SequentialSetup b;
  b.bindTable(t, info());
  ASSERT_TRUE(sharedInfoReader().read_info_file(info()));
  // The restore succeeds although the key column is missing from the input; that role is just left
  // empty.
  EXPECT_TRUE(b.restoreParametersFromInfo(sharedInfoReader()));
  EXPECT_EQ(b.roleNames(ruledlg::kTarget), (std::vector<std::string>{"name"}));
  EXPECT_EQ(b.roleNames(ruledlg::kTime), (std::vector<std::string>{"id"}));
  EXPECT_TRUE(b.roleNames(ruledlg::kKey).empty());  // region is gone
  EXPECT_EQ(b.parents[1], "name");
  EXPECT_EQ(b.text1, "25");
  EXPECT_EQ(b.outputOption, "列名");
}

namespace {

// The head of a positional file: the number of input columns, a line of name and type for each,
// then a second count with that many lines, which the restores pass over.
const std::string kColumns = "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n1\r\nskipped\r\n";

}  // namespace

TEST_F(RuleSetupTest, PositionalFilesRestoreAndList) {
  const std::string mark = ruledlg::kMark;
  // After the head come the five numbers, one line of target flags, a line of key mark and parent
  // for each column, and the output option. The flags 1,1,0,1,0 tick id, name and region; the mark
  // on the fourth line makes region a key.
  writeFile(info(), kColumns + "10\r\n20\r\n1.5\r\n0.5\r\n3\r\n1,1,0,1,0\r\n,なし\r\n,region\r\n,なし\r\n" + mark +
                        ",なし\r\n,なし\r\n1\r\n");
  AssocSetup a;
  a.bindTable(salesTable(), info());
  a.restorePositional(info());
  EXPECT_EQ(a.text1, "10");
  EXPECT_EQ(a.text5, "3");
  EXPECT_EQ(a.targetNames(), (std::vector<std::string>{"id", "name", "region"}));
  // region is both target and key here, which checkParameters would refuse; the restore takes the
  // file as it stands.
  EXPECT_EQ(a.keyNames(), (std::vector<std::string>{"region"}));
  EXPECT_EQ(a.parents[kName], "region");
  EXPECT_EQ(a.outputOption, "列番号");

  // Runs one listing function and returns its text. The output file is closed before it is read
  // back, so the comparison sees all of it.
  auto listing = [&](bool (*make)(int16_t, const qelNode*, const std::string&)) {
    const std::string path = root + "/list.txt";
    int16_t fn = clsInfoReader::open_output_info_file(path);
    EXPECT_TRUE(make(fn, &node, info()));
    clsInfoReader::close_info_file(fn);
    return normalised(readFile(path));
  };
  const std::string head = "---------- KobixStudio Parameter List ----------\n";
  // The listing is made from the saved file and the node; the restored setup is not passed in.
  EXPECT_EQ(listing(ruledlg::makeAssocScriptOptions),
            head + "function=アソシエーション分析\nSeqNo=3\nIcon_Name=抽出\n最低サポート=10\n最低信頼度=20\n"
                   "Lift=1.5\nConviction=0.5\nルールの長さ=3\n対象列名=id,name,region\nキー列名=region\n"
                   "親列指定=name,region\n");

  // In the sequential layout two numbers are followed by a line for each column: name, target
  // mark, time mark, key mark, parent. The mark in score's third place therefore makes it a key.
  // The closing 2 stands for 列名, where 1 stood for 列番号 above.
  writeFile(info(), kColumns + "30\r\n2\r\nid,,,,なし\r\nname," + mark + ",,,region\r\nsales,,,,なし\r\nregion," + mark +
                        ",,,なし\r\nscore,,," + mark + ",なし\r\n2\r\n");
  SequentialSetup q;
  q.bindTable(salesTable(), info());
  q.restorePositional(info());
  EXPECT_EQ(q.text1, "30");
  EXPECT_EQ(q.roleNames(ruledlg::kTarget), (std::vector<std::string>{"name", "region"}));
  EXPECT_EQ(q.roleNames(ruledlg::kKey), (std::vector<std::string>{"score"}));
  // No line has a mark in the second place, so the time role stays empty, and the listing still
  // prints its heading with nothing after it.
  EXPECT_TRUE(q.roleNames(ruledlg::kTime).empty());
  EXPECT_EQ(q.parents[kName], "region");
  EXPECT_EQ(q.outputOption, "列名");
  EXPECT_EQ(listing(ruledlg::makeSequentialScriptOptions),
            head + "function=時系列アソシエーション分析\nSeqNo=3\nIcon_Name=抽出\n最低サポート(%)=30\nルールの長さ=2\n"
                   "対象列名=name,region\n時系列名=\nキー列=score\n親指定=name,region\n");

  // A file cut short keeps what was read before the cut.
  writeFile(info(), kColumns + "10\r\n20\r\n");
  AssocSetup cut;
  cut.bindTable(salesTable(), info());
  cut.restorePositional(info());
  EXPECT_EQ(cut.text1, "10");
  // The file ends after the second number, so Lift keeps the 1 it had after binding.
  EXPECT_EQ(cut.text3, "1");
}

TEST_F(RuleSetupTest, ShiftClickCopiesTheAnchorsTickTowardsTheClickedItem) {
  struct Case {
    int anchor, clicked;
    bool shift;
    std::vector<bool> before, after;
    int anchorAfter;
  };
  // With the anchor at 3 unticked and a shift click on 1, items 2 and 1 are cleared while 0 and 4
  // keep their ticks. Without shift no tick changes, not even the clicked one.
  const Case cases[] = {
      {3, 1, true, {false, false, true, true, false}, {false, true, true, true, false}, 1},
      {3, 1, true, {true, true, true, false, true}, {true, false, false, false, true}, 1},
      {0, 3, true, {true, false, false, false, false}, {true, true, true, true, false}, 3},
      {3, 1, false, {false, false, false, true, false}, {false, false, false, true, false}, 1},
      {2, 2, true, {false, false, true, false, false}, {false, false, true, false, false}, 2},
  };
  for (const auto& c : cases) {
    AssocSetup s;
    s.bindTable(salesTable(), info());
    s.anchor = c.anchor;
    s.target = c.before;
    s.listMouseUp(c.clicked, c.shift);
    EXPECT_EQ(s.target, c.after) << c.anchor << "->" << c.clicked;
    // The clicked item becomes the next anchor with or without shift.
    EXPECT_EQ(s.anchor, c.anchorAfter);
  }
}
