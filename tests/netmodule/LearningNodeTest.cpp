// The learning node object in this process: its run from the info file
// alone, its failures as message-window lines, the editor opened after its
// dialog, and the routines behind it (range tables, node states and
// attributes, the model built from a selection, the info-file entries).
#include <QAction>
#include <algorithm>
#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/ParamLearning.h"
#include "model/InfoReaderAutomation.h"
#include "netmodule/nodes/LearningDialog.h"
#include "netmodule/nodes/LearningModel.h"
#include "netmodule/nodes/clsKBXILearning.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/windows/frmMain.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/NodeTestKit.h"

using namespace cvmodule;
using namespace netnodes;
using automation::Variant;
using nodetest::files;
namespace fs = std::filesystem;

namespace {

// Three columns: x whole numbers 0..29, c a category leaning on x, y two
// clusters.
std::string learningCsv() {
  // The data is the same on each call. 300 rows run through x ten times, so each of its 30 values
  // occurs equally often, which makes the expected bounds below exact.
  std::string csv = "x,c,y\r\n";
  for (int i = 0; i < 300; ++i) {
    const int x = i % 30;
    const bool low = x < 15;
    // Low x mostly gives a and high x b, reversed in each seventh row. Row 1 has x 1 and gives a,
    // row 7 has x 7 but gives b, row 20 has x 20 and gives b, and row 21 has x 21 but gives a.
    const char* c = (low == (i % 7 != 0)) ? "a" : "b";
    // The values are 0 to 4 for low x and 50 to 54 for high x. With a wide gap between them, a
    // division into two states has an obvious place.
    const int y = (low ? 0 : 50) + i % 5;
    csv += std::to_string(x) + "," + c + "," + std::to_string(y) + "\r\n";
  }
  return csv;
}

// A current info file of the node with the selected columns and the method.
std::string learningInfo(const std::string& columns, const std::string& method) {
  // The columns are a flat list of names and counts, as in "x,3,c,カテゴリ". The link and limit
  // entries are left empty, so the learning is not restricted by them.
  return "##ベイジアンネット構築\r\nfunction=Model:CVModule.clsKBXILearning\r\nkey=1\r\n"
         "icon_name=ベイジアンネット構築\r\nmemo=ベイジアンネット構築\r\nStartType=learning\r\n"
         "info_type=0\r\ninfo_thrs=1\r\nqm_type=1\r\nqm_thrs=0\r\ntarget_col=\r\nprhbt_link=\r\n"
         "ncsry_link=\r\nparent_max=\r\n対象列=" +
         columns + "\r\n離散化方法=" + method + "\r\n";
}

std::vector<std::string> statesOf(cvapi::CNode& node) {
  int32_t n = 0;
  node.get_NumberOfStates(&n);
  // Sized from the count first, because each label is written straight into its place.
  std::vector<std::string> labels(n);
  for (int32_t i = 0; i < n; ++i) node.get_StateLabel(i, &labels[i]);
  return labels;
}

// A key that the node does not have reads as an empty text. The tests use this to show that an
// attribute was not set or has been removed.
std::string attributeOf(cvapi::CNode& node, const std::string& key) {
  std::string value;
  node.get_Attribute(key, &value);
  return value;
}

// The structure-learning dialog as a test plays it.
struct DialogScript {
  bool ok = true;
  // The choice made by the confirming button: 1 learns at once, 0 opens the editor on a model that
  // has not been learned.
  int startType = 1;
  std::vector<NodeDivision> chosen;
  std::string method = "等間隔";
  // Seen by the test.
  int opened = 0;
  std::string initData, initMethod;
  std::vector<NodeDivision> initDivisions;
};

class ScriptedDialog : public LearningDialog {
 public:
  // Keeps a reference, so the script must outlive the dialog. What the test changes in the script
  // later is seen by a dialog that already exists.
  explicit ScriptedDialog(DialogScript& s) : s_(s) {}
  std::string DividMethod() const override { return method_; }
  void setDividMethod(const std::string& method) override { method_ = method; }
  // Records what the node passes in. The method is taken from setDividMethod, so the node has to
  // call that before Init for the value to be seen.
  void Init(const std::string& dataFile, const std::string&, const std::vector<NodeDivision>& divisions,
            std::shared_ptr<cvapi::CParamLearning> params) override {
    s_.initData = dataFile;
    s_.initMethod = method_;
    s_.initDivisions = divisions;
    params_ = params;
    // Like the real dialog, this one supplies a parameter of its own when it gets none, so
    // LearningParam is not null after Init.
    if (!params_) cvapi::makeObject(&params_);
  }
  void showModal() override {
    ++s_.opened;
    // Only a confirmed dialog changes the method. After a cancel the node still finds the one it
    // set itself.
    if (s_.ok) method_ = s_.method;
  }
  bool OnOK() const override { return s_.ok; }
  int startType() const override { return s_.startType; }
  std::vector<NodeDivision> getSelNodesDivids() const override { return s_.chosen; }
  std::vector<std::string> getSelNodes() const override {
    std::vector<std::string> names;
    for (const auto& d : s_.chosen) names.push_back(d.first);
    return names;
  }
  std::shared_ptr<cvapi::CParamLearning> LearningParam() const override { return params_; }

 private:
  DialogScript& s_;
  std::string method_;
  std::shared_ptr<cvapi::CParamLearning> params_;
};

class LearningNode : public nodetest::NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    // The lambda refers to this fixture and its script, so it may not stay installed longer than
    // the fixture lives. TearDown removes it.
    setLearningDialogFactory([this] { return std::make_unique<ScriptedDialog>(script_); });
  }
  void TearDown() override {
    // The order matters: the editor is closed while its node still exists, then the node is
    // released, and only then is the factory taken away.
    closeEditor(node_.get());
    node_.reset();
    setLearningDialogFactory({});
    NodeFixture::TearDown();
  }

  // A node loaded on the table of folder `sub` with outputs there.
  bool load(const std::string& sub, const std::string& info = "") {
    folder_ = dir_ + "/" + sub;
    const std::string table = makeTable(folder_ + "/in.csv", learningCsv());
    // Without a text no file is written, and the node is loaded with the path of an info file that
    // does not exist.
    if (!info.empty()) testsupport::writeFile(folder_ + "/node.ifo", info);
    node_ = std::make_shared<clsKBXILearning>();
    // The first output is the summary and the second the probability table. The model file takes
    // its name from the first.
    return node_->loadObject(property_, 1, files({table}), files({folder_ + "/result.qdt", folder_ + "/cpt.qdt"}),
                             folder_ + "/node.ifo");
  }
  Variant call(const std::string& member, automation::Args args = {}) {
    // Calls the member by its name through automation, so these tests also cover the names under
    // which the members are published.
    return automation::call(node_, member, args);
  }
  // The flag is the node's own answer and not a look at the disk: other tests expect false
  // although result.qdt exists.
  bool result() { return call("getResult", {Variant(automation::makeArray(std::vector<int32_t>{0}))}).toBool(); }

  DialogScript script_;
  std::shared_ptr<clsKBXILearning> node_;
  std::string folder_;
};

TEST_F(LearningNode, RunFromTheInfoFileAloneLearnsTheModelAndWritesBothTables) {
  // Equal width and equal counts; the folder name holds "qdt", which the
  // derived names leave alone.
  // The network is named after the data node the workbench tells, else
  // after the input table.
  const struct {
    const char* method;
    // Lower bounds of the three states of x. Equal width divides the range 0 to 29 by three: 29 /
    // 3 = 9.67 and twice that is 19.33. Equal counts puts 100 of the 300 rows in each state, which
    // is ten values of x, so the bounds are 0, 10 and 20.
    std::vector<std::string> xBounds;
    // Null means that no caption is told, and the network is then called "in" after the table
    // in.qdt.
    const char* caption;
    const char* networkName;
  } cases[] = {{"等間隔", {"0", "9.666666666666666", "19.333333333333332"}, "顧客データ", "顧客データ"},
               {"等数", {"0", "10", "20"}, nullptr, "in"}};
  int round = 0;
  for (const auto& c : cases) {
    window_->lines.clear();
    // A new folder for each round, so the checks for existing files cannot be met by the round
    // before.
    const std::string sub = "qdtdata/run" + std::to_string(round++);
    ASSERT_TRUE(load(sub, learningInfo("x,3,c,カテゴリ,y,2", c.method))) << c.method;
    if (c.caption)
      call("setInputCaptionName",
           {Variant(int32_t{1}), Variant(automation::makeArray(std::vector<std::string>{c.caption, ""}))});
    // Only the extension of the first output is replaced. The "qdt" in the folder name must
    // survive, or the model would be written to another folder.
    EXPECT_EQ(node_->modelFile(), folder_ + "/result.mod");
    EXPECT_TRUE(node_->Run()) << c.method;
    EXPECT_EQ(lines(), (std::vector<std::string>{"開始: モデル学習", "終了: モデル学習"})) << c.method;
    EXPECT_TRUE(fs::exists(folder_ + "/result.qdt"));
    EXPECT_TRUE(fs::exists(folder_ + "/cpt.qdt"));
    // The CSV forms are intermediate steps of the run and are removed, as is the range file. The
    // converted table in.transe.qdt stays.
    EXPECT_FALSE(fs::exists(folder_ + "/result.csv"));
    EXPECT_FALSE(fs::exists(folder_ + "/cpt.csv"));
    EXPECT_FALSE(fs::exists(folder_ + "/in.transe.csv"));
    EXPECT_TRUE(fs::exists(folder_ + "/in.transe.qdt"));
    EXPECT_FALSE(fs::exists(folder_ + "/in.range.csv"));
    EXPECT_FALSE(node_->running());
    EXPECT_TRUE(result());

    auto model = cvapi::test::loadNetwork(folder_ + "/result.mod");
    auto x = cvapi::test::node(*model, "x");
    EXPECT_EQ(statesOf(*x), (std::vector<std::string>{"001", "002", "003"})) << c.method;
    EXPECT_EQ(attributeOf(*x, "discrete"), "YES");
    // The attribute named after a state holds its lower bound: state 001 of x has the attribute
    // "001". The fixed "00" before the digit suits fewer than ten states.
    for (size_t i = 0; i < c.xBounds.size(); ++i)
      EXPECT_EQ(attributeOf(*x, "00" + std::to_string(i + 1)), c.xBounds[i]) << c.method << i;
    auto y = cvapi::test::node(*model, "y");
    EXPECT_EQ(statesOf(*y), (std::vector<std::string>{"001", "002"}));
    auto cat = cvapi::test::node(*model, "c");
    auto labels = statesOf(*cat);
    // Sorted first, because the order of the category states after a learning is not part of what
    // is checked.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"a", "b"}));
    // Only divided numeric columns carry "discrete". On a category column it stays unset.
    EXPECT_EQ(attributeOf(*cat, "discrete"), "");

    // Every node is in the summary with its learned BIC (the table's own
    // "info_bic"), and the model's quality is their sum.
    const std::string summary = tableText(folder_ + "/result.qdt");
    EXPECT_NE(summary.find("ネットワーク名," + std::string(c.networkName) + "\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("ノード総数,3"), std::string::npos) << summary;
    EXPECT_NE(summary.find("情報量規準関数,BIC"), std::string::npos) << summary;
    const auto valueOf = [&summary](const std::string& key) {
      // The line break before the key and the comma after it keep a short name such as x from
      // matching inside another word. The 3 added below skips these: two characters for the break
      // and one for the comma.
      const size_t at = summary.find("\r\n" + key + ",");
      // An absent key gives 0. The learned scores are below zero, so an absent line fails the
      // comparison and is not mistaken for a value.
      return at == std::string::npos ? 0.0 : std::stod(summary.substr(at + key.size() + 3));
    };
    double sum = 0.0;
    for (const char* name : {"x", "c", "y"}) {
      std::string score;
      std::shared_ptr<cvapi::CCPTable> cpt;
      cvapi::test::node(*model, name)->get_CPT(&cpt);
      cpt->get_Attribute("info_bic", &score);
      ASSERT_FALSE(score.empty()) << name;
      EXPECT_LT(std::stod(score), 0.0) << name;
      EXPECT_NEAR(valueOf(name), std::stod(score), 1e-6) << name << summary;
      sum += std::stod(score);
    }
    EXPECT_NEAR(valueOf("モデルの良さ"), sum, 1e-6) << summary;
    // This is the score that a model built from a selection carries before it is learned, so it
    // must not remain after a run.
    EXPECT_EQ(summary.find("-99999"), std::string::npos) << summary;
    const std::string cpt = tableText(folder_ + "/cpt.qdt");
    EXPECT_NE(cpt.find("x,001,"), std::string::npos) << cpt;
  }
}

TEST_F(LearningNode, FailuresOfARunArePrintedAndEndWithoutTheClosingLine) {
  const struct {
    // Three ways in which the selection can disagree with the table: a column it does not have, a
    // count for a text column, and the category word for a numeric one.
    const char* columns;
    const char* printed;
  } cases[] = {{"z,3", "zが存在しません"}, {"c,3", "cの列属性が異なります"}, {"x,カテゴリ", "xの列属性が異なります"}};
  int round = 0;
  for (const auto& c : cases) {
    window_->lines.clear();
    ASSERT_TRUE(load("fail" + std::to_string(round++), learningInfo(c.columns, "等間隔")));
    EXPECT_FALSE(node_->Run()) << c.columns;
    // The start line is printed before the columns are checked, so it stands above the message.
    // The closing line belongs to a successful run only.
    EXPECT_EQ(lines(), (std::vector<std::string>{"開始: モデル学習", c.printed})) << c.columns;
    EXPECT_FALSE(fs::exists(folder_ + "/result.mod"));
  }

  // A range script that answers: its lines, joined, are the printed text.
  window_->lines.clear();
  ASSERT_TRUE(load("answer", learningInfo("x,3", "等間隔")));
  const std::string cmd = dir_ + "/fakecmd";
  fs::create_directories(cmd);
  // The script writes its answer to the file named after its second argument with ".ans" added.
  // The line breaks are dropped when the lines are joined, and the space after "first" comes from
  // the script.
  testsupport::writeFile(cmd + "/kbxScript", "#!/bin/sh\nprintf 'first \\nsecond\\n' > \"$2.ans\"\nexit 1\n");
  fs::permissions(cmd + "/kbxScript", fs::perms::owner_all);
  // Set between load and Run, so this run uses the replacement script.
  g_sysInfo.systemCmd = cmd;
  EXPECT_FALSE(node_->Run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"開始: モデル学習", "first second"}));

  // A learning that fails leaves no converted table and no closing line.
  window_->lines.clear();
  ASSERT_TRUE(load("nolearning", learningInfo("x,3,c,カテゴリ", "等数")));
  // The folder does not exist, so the preparation succeeds and the failure comes only when the
  // learning library is needed.
  bn::setLearningLibraryFolder(dir_ + "/no-library");
  EXPECT_FALSE(node_->Run());
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], "開始: モデル学習");
  // The wording of the message is left open: it must exist and must not be the closing line.
  EXPECT_NE(lines()[1], "終了: モデル学習");
  EXPECT_FALSE(lines()[1].empty());
  // The failure comes after the conversion, so the intermediate CSV has to be removed on this path
  // as well.
  EXPECT_FALSE(fs::exists(folder_ + "/in.transe.csv"));
  EXPECT_FALSE(fs::exists(folder_ + "/result.qdt"));
  EXPECT_FALSE(result());

  // Without the info file the run has nothing to learn from.
  window_->lines.clear();
  ASSERT_TRUE(load("noinfo"));
  EXPECT_FALSE(node_->Run());
  // Only one line, and it names the file: this failure comes before the start line is printed.
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("node.ifo"), std::string::npos) << lines()[0];
}

TEST_F(LearningNode, LoadObjectRefusesTwoInputsAndAnUnreadablePropertyFile) {
  platform::ScriptedMsgBox boxes;
  node_ = std::make_shared<clsKBXILearning>();
  // The two refusals differ in what the user sees: too many inputs raise a message box, while an
  // unreadable property file only returns false.
  EXPECT_FALSE(node_->loadObject(property_, 2, files({"a.qdt", "b.qdt"}), files({"r.qdt", "c.qdt"}), ""));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"入力データの数は 0 または 1 である必要があります"});
  boxes.clear();
  EXPECT_FALSE(node_->loadObject(dir_ + "/missing.txt", 1, files({"a.qdt"}), files({"r.qdt", "c.qdt"}), ""));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(LearningNode, ShowThenEditBuildsTheModelFromTheSelectionAndOpensTheEditor) {
  script_.startType = 0;
  script_.chosen = {{"x", "3"}, {"c", "カテゴリ"}};
  script_.method = "等数";
  ASSERT_TRUE(load("edit"));
  // A result of an earlier run does not count while the editor is open.
  testsupport::writeFile(folder_ + "/result.qdt", "old");
  window_->lines.clear();
  node_->Show();
  EXPECT_EQ(script_.opened, 1);
  EXPECT_EQ(script_.initData, folder_ + "/in.qdt");
  // The dialog needs the CSV twin of the table, so it must be there once the dialog has been
  // initialised.
  EXPECT_TRUE(fs::exists(folder_ + "/in.csv"));
  ASSERT_NE(node_->app()->mainForm(), nullptr);
  EXPECT_TRUE(call("isRunning").toBool());
  EXPECT_FALSE(result());
  // Building the model for the editor is not a learning run, so it prints neither a start nor a
  // closing line.
  EXPECT_TRUE(lines().empty());

  // The info file holds the header and the dialog's choice.
  const std::string info = testsupport::readFile(folder_ + "/node.ifo");
  // Compared up to the first learning entry, which gives the header exactly and leaves the
  // parameter values out.
  EXPECT_EQ(info.substr(0, info.find("info_type=")),
            "##ベイジアンネット構築\r\nfunction=Model:CVModule.clsKBXILearning\r\nkey=1\r\n"
            "icon_name=ベイジアンネット構築\r\nmemo=ベイジアンネット構築\r\nStartType=learning\r\n");
  EXPECT_NE(info.find("\r\n対象列=x,3,c,カテゴリ\r\n離散化方法=等数\r\n"), std::string::npos) << info;

  auto model = cvapi::test::loadNetwork(folder_ + "/result.mod");
  int32_t count = 0;
  model->get_NumberOfNodes(&count);
  // y was not chosen, so the model has only x and c although the table has three columns.
  EXPECT_EQ(count, 2);
  auto x = cvapi::test::node(*model, "x");
  EXPECT_EQ(statesOf(*x), (std::vector<std::string>{"001", "002", "003"}));
  // The second state begins at 10, the same bound as in a run with equal counts.
  EXPECT_EQ(attributeOf(*x, "002"), "10");
  EXPECT_EQ(statesOf(*cvapi::test::node(*model, "c")), (std::vector<std::string>{"a", "b"}));

  // Closed unsaved: no result.
  {
    // ExitApp may ask before it closes. The scripted box answers, and the block limits it to this
    // call.
    platform::ScriptedMsgBox yes;
    node_->app()->ExitApp();
  }
  EXPECT_FALSE(call("isRunning").toBool());
  // The old result.qdt was put there before the editor opened, and closing without saving does not
  // turn it into a result.
  EXPECT_FALSE(result());

  // Opened again and saved: the editor writes the tables and the result counts.
  ASSERT_TRUE(load("edit"));
  node_->Show();
  ASSERT_NE(node_->app()->mainForm(), nullptr);
  // The action is found by its object name and triggered directly, so no menu has to be opened.
  node_->app()->mainForm()->findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
  // Saving does not end the session: the node reports that it is running until the editor is
  // closed, and the result counts only after that.
  EXPECT_TRUE(call("isRunning").toBool());
  {
    platform::ScriptedMsgBox yes;
    node_->app()->ExitApp();
  }
  EXPECT_FALSE(call("isRunning").toBool());
  EXPECT_TRUE(result());
  EXPECT_NE(tableText(folder_ + "/result.qdt").find("ノード総数,2"), std::string::npos);
}

TEST_F(LearningNode, ACancelledDialogWritesNothingAndLeavesNoResult) {
  script_.ok = false;
  ASSERT_TRUE(load("cancel", learningInfo("x,4", "等数")));
  // Read before the dialog opens, to show that a cancel leaves the file unchanged to the last
  // character.
  const std::string before = testsupport::readFile(folder_ + "/node.ifo");
  node_->Show();
  EXPECT_EQ(script_.opened, 1);
  // The dialog started from the info file's choice.
  EXPECT_EQ(script_.initMethod, "等数");
  EXPECT_EQ(script_.initDivisions, (std::vector<NodeDivision>{{"x", "4"}}));
  EXPECT_EQ(testsupport::readFile(folder_ + "/node.ifo"), before);
  EXPECT_FALSE(fs::exists(folder_ + "/result.mod"));
  EXPECT_EQ(node_->app()->mainForm(), nullptr);
  EXPECT_FALSE(result());
  // A cancel also sets this shared flag, besides the node's own negative answer.
  EXPECT_TRUE(g_resultInvalid);
}

TEST_F(LearningNode, ShowThenRunLearnsAndOpensTheEditor) {
  script_.startType = 1;
  script_.chosen = {{"x", "2"}, {"c", "カテゴリ"}, {"y", "2"}};
  ASSERT_TRUE(load("learn"));
  // With start type 1, Show does the whole run first and then opens the editor on the learned
  // model, so both are finished when it returns.
  node_->Show();
  EXPECT_EQ(lines(), (std::vector<std::string>{"開始: モデル学習", "終了: モデル学習"}));
  ASSERT_NE(node_->app()->mainForm(), nullptr);
  EXPECT_EQ(node_->startType(), eStartTypeLearning);
  auto model = cvapi::test::loadNetwork(folder_ + "/result.mod");
  EXPECT_EQ(attributeOf(*cvapi::test::node(*model, "y"), "discrete"), "YES");
}

// ---- the routines

TEST_F(LearningNode, RangeFilesGiveThreeDigitStatesAndInfRowsAddNoState) {
  // A runner that answers with a fixed range file.
  const std::string cmd = dir_ + "/rangecmd", table = dir_ + "/t.qdt";
  fs::create_directories(cmd);
  testsupport::writeFile(dir_ + "/range.txt",
                         "列名,状態名,カテゴリFLG,下限,上限\r\nn,7,0,0,1\r\nn,12,0,1,2\r\nn,100,0,2,3\r\n"
                         "n,inf,0,3,4\r\nk,p,1,-1,-1\r\nk,q,1,-1,-1\r\nk,r,1,-1,-1\r\n");
  // The script ignores its arguments and copies the prepared file to t.range.csv, the place where
  // the routine looks for the ranges of t.qdt.
  testsupport::writeFile(cmd + "/kbxScript", "#!/bin/sh\ncp '" + dir_ + "/range.txt' '" + dir_ + "/t.range.csv'\n");
  fs::permissions(cmd + "/kbxScript", fs::perms::owner_all);
  g_sysInfo = record_;
  g_sysInfo.systemCmd = cmd;
  const RangeTable rows = makeRangeTable(table, {{{"n", "3"}, {"k", "カテゴリ"}}, "等数"});
  // Numeric states are filled up to three digits: 7 becomes 007, 12 becomes 012, and 100 stays.
  // "inf" and the category names are left as they are. Of the two bounds only the lower one is
  // kept.
  EXPECT_EQ(rows, (RangeTable{{"n", "007", "0", "0"},
                              {"n", "012", "0", "1"},
                              {"n", "100", "0", "2"},
                              {"n", "inf", "0", "3"},
                              {"k", "p", "1", "-1"},
                              {"k", "q", "1", "-1"},
                              {"k", "r", "1", "-1"}}));
  // The range file is removed once its rows have been read.
  EXPECT_FALSE(fs::exists(dir_ + "/t.range.csv"));

  auto net = cvapi::test::newNetwork("n");
  std::shared_ptr<cvapi::CNode> n, k;
  net->AddNode("n", 0, 32, &n);
  net->AddNode("k", 0, 32, &k);
  // Together with the attribute below, these are leftovers that the rows do not mention. They must
  // be gone after both routines have run.
  for (const char* extra : {"s3", "s4"}) n->AddState(extra);
  n->put_Attribute("old", "1");
  setNodeStates(*net, rows);
  setNodeAttributes(*net, rows);
  // The "inf" row adds no state, so n ends with three. Its bound is still stored as an attribute,
  // as the check for "inf" below shows.
  EXPECT_EQ(statesOf(*n), (std::vector<std::string>{"007", "012", "100"}));
  EXPECT_EQ(statesOf(*k), (std::vector<std::string>{"p", "q", "r"}));
  EXPECT_EQ(attributeOf(*n, "old"), "");
  EXPECT_EQ(attributeOf(*n, "discrete"), "YES");
  EXPECT_EQ(attributeOf(*n, "012"), "1");
  EXPECT_EQ(attributeOf(*n, "inf"), "3");
  EXPECT_EQ(attributeOf(*k, "discrete"), "");
}

TEST_F(LearningNode, AModelOfTheSameNodesIsReusedWithItsCriterionMoved) {
  auto params = std::make_shared<cvapi::CParamLearning>();
  params->put_QualityMeasure(1);
  // The routine takes the states from this shared table and not from an argument, so it must be
  // filled for the chosen columns before each build of a new network.
  g_rangeTable = {{"a", "001", "0", "0"}, {"a", "002", "0", "5"}, {"b", "u", "1", "-1"}, {"b", "v", "1", "-1"}};
  const std::string model = dir_ + "/m.mod";
  buildModelFromSelection(*params, {"a", "b"}, model);
  auto built = cvapi::test::loadNetwork(model);
  std::string value;
  built->get_Attribute("info_type", &value);
  // The measure is stored in the network as a word in small letters: 1 gives "bic" and 2 gives
  // "chm".
  EXPECT_EQ(value, "bic");
  auto a = cvapi::test::node(*built, "a");
  EXPECT_EQ(statesOf(*a), (std::vector<std::string>{"001", "002"}));
  std::shared_ptr<cvapi::CCPTable> cpt;
  a->get_CPT(&cpt);
  cpt->get_Attribute("info_bic", &value);
  // A new model has not been learned, so each score starts from this fixed value.
  EXPECT_EQ(value, "-99999");

  // The same nodes: the network stays (a link made here survives), the
  // criterion moves to the new measure.
  built->ConnectNodes(a, cvapi::test::node(*built, "b"));
  cpt->put_Attribute("info_bic", "-12.5");
  // The routine decides by the model file, so the link and the score have to be saved before the
  // second call.
  built->SaveToFile(0, Variant(model));
  params->put_QualityMeasure(2);
  // The names come in the opposite order. The model is reused all the same, so it is the set of
  // nodes that counts.
  buildModelFromSelection(*params, {"b", "a"}, model);
  auto reused = cvapi::test::loadNetwork(model);
  reused->get_Attribute("info_type", &value);
  EXPECT_EQ(value, "chm");
  std::shared_ptr<cvapi::CCPTable> moved;
  cvapi::test::node(*reused, "a")->get_CPT(&moved);
  moved->get_Attribute("info_chm", &value);
  // The number itself is not recalculated: it moves from "info_bic" to "info_chm", and the old key
  // is then empty.
  EXPECT_EQ(value, "-12.5");
  moved->get_Attribute("info_bic", &value);
  EXPECT_EQ(value, "");
  std::shared_ptr<cvapi::CNodeCollection> parents;
  cvapi::test::node(*reused, "b")->get_Parents(&parents);
  int32_t count = 0;
  parents->get_Count(&count);
  EXPECT_EQ(count, 1);

  // Another selection: a new network.
  g_rangeTable = {{"c", "x", "1", "-1"}, {"c", "y", "1", "-1"}};
  buildModelFromSelection(*params, {"c"}, model);
  auto rebuilt = cvapi::test::loadNetwork(model);
  rebuilt->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 1);
  rebuilt->get_Name(&value);
  EXPECT_EQ(value, "untitled");
}

TEST_F(LearningNode, TheInfoEntriesGoOutAndComeBack) {
  // The class must be registered before createObject can find it by its name.
  infoReaderAutomation::registerClasses();
  g_infoReader = automation::createObject("prjInfoFile.clsInfoReader");
  auto params = std::make_shared<cvapi::CParamLearning>();
  params->put_InfoCriterion(1);
  params->put_InfoThreshold(2.5);
  params->put_QualityMeasure(0);
  params->put_QMThreshold(-3);
  params->put_TargetColumn(Variant(automation::SafeArray(0, {Variant(true), Variant(false)})));
  std::shared_ptr<cvapi::CAttributeCollection> links;
  params->get_NeccessaryLink(&links);
  auto link = std::make_shared<cvapi::CAttribute>();
  link->Init("a", "b");
  links->Add(link);
  // The pointer now leads to the parent limits. The links collection stays with the parameter, so
  // the link added above is not lost.
  params->get_ParentsMaxSize(&links);
  for (const char* name : {"a", "b"}) {
    auto limit = std::make_shared<cvapi::CAttribute>();
    limit->Init(name, "2");
    links->Add(limit);
  }
  const std::string info = dir_ + "/l.ifo";
  // The returned number stands for the open file. The header, the entries and the close call must
  // all use it.
  const int16_t out = automation::call(g_infoReader, "open_output_info_file", {Variant(info)}).toInt();
  // The header goes out first, since the learning entries are added behind it in the same file.
  modKBXUtil::writeInfoHeader("learning", "Model:CVModule.clsKBXILearning", "ベイジアンネット構築", out);
  writeLearningInfo(*params, {{{"a", "5"}, {"b", "カテゴリ"}}, "等間隔"}, out);
  // Closed before the file is read back, so that the text has been written completely.
  automation::call(g_infoReader, "close_info_file", {Variant(out)});
  const std::string text = testsupport::readFile(info);
  // Lists are written flat, in pairs: the link from a to b becomes "a,b", and two limits become
  // "a,2,b,2". Flags are written as True and False, and whole numbers without a decimal part.
  EXPECT_EQ(text.substr(text.find("info_type=")),
            "info_type=1\r\ninfo_thrs=2.5\r\nqm_type=0\r\nqm_thrs=-3\r\ntarget_col=True,False\r\nprhbt_link=\r\n"
            "ncsry_link=a,b\r\nparent_max=a,2,b,2\r\n対象列=a,5,b,カテゴリ\r\n離散化方法=等間隔\r\n");

  LearningSelection selection;
  // The parameter is the return value, while the columns and the method come back through the
  // second argument.
  auto back = readLearningInfo(info, selection);
  ASSERT_TRUE(back);
  double number = 0;
  back->get_InfoThreshold(&number);
  EXPECT_EQ(number, 2.5);
  automation::SafeArray flags;
  back->get_TargetColumn(&flags);
  EXPECT_EQ(flags.size(), 2u);
  EXPECT_EQ(selection.nodeDivisions, (std::vector<NodeDivision>{{"a", "5"}, {"b", "カテゴリ"}}));
  EXPECT_EQ(selection.divisionMethod, "等間隔");

  // The older ini form names the criteria; unknown names keep the defaults.
  const std::string old = dir_ + "/old.ini";
  // Here the criteria are words and not codes. MIC gives 2, and XYZ is unknown, so the measure
  // keeps its default.
  testsupport::writeFile(old, "[learning]\r\ninfo_type=MIC\r\nqm_type=XYZ\r\ninfo_thrs=4\r\nparent_max=p,3,q,3\r\n");
  auto older = readOldLearningInfo(old, selection);
  ASSERT_TRUE(older);
  int32_t kind = 0;
  older->get_InfoCriterion(&kind);
  EXPECT_EQ(kind, 2);
  older->get_QualityMeasure(&kind);
  EXPECT_EQ(kind, 2);
  older->get_InfoThreshold(&number);
  EXPECT_EQ(number, 4);
  // The old form has no list of divisions. The columns are taken from the parent limits, and each
  // one is treated as a category.
  EXPECT_EQ(selection.nodeDivisions, (std::vector<NodeDivision>{{"p", "カテゴリ"}, {"q", "カテゴリ"}}));

  // A list that breaks off makes the file unreadable.
  testsupport::writeFile(old, "[learning]\r\nncsry_link=a,b,c\r\n");
  EXPECT_FALSE(readOldLearningInfo(old, selection));
}

}  // namespace
