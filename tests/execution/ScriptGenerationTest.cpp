// A node written out as a program: the statements of the flow above it, the
// parameter blocks of its nodes, and the comment lines of the kinds without
// a dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "RunFixture.h"
#include "dialogs/prep/NodeDialog.h"
#include "execution/MethodRun.h"
#include "execution/ScriptGeneration.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"

using namespace execution;
using namespace execution::scriptGeneration;

namespace {

// A node dialog that lists a fixed block, or has no listing at all.
class ListingDialog : public nodedlg::NodeDialog {
 public:
  explicit ListingDialog(bool lists) : lists_(lists) {}
  void initEnvSet() override {}
  bool loadObject(NodeIOData*, const std::string&, const std::string&, bool) override { return false; }
  bool run(bool) override { return false; }
  bool hasScriptOptions() const override { return lists_; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override {
    asked.push_back(infoFileName);
    clsInfoReader::print_message(fn, "block of " + nd->captionN());
    return true;
  }
  std::vector<std::string> asked;

 private:
  bool lists_;
};

// Ends each entry with CR LF, the last one too, so the entries a and b give a, CR LF, b, CR LF,
// which matches the text of a whole file.
std::string lines(const std::vector<std::string>& l) {
  std::string out;
  for (const auto& s : l) out += s + "\r\n";
  return out;
}

// Compares generated text with literal expectations. In that text a node appears by its key,
// counted from 1 in the order the test makes the nodes, so var.2.1 is output 1 of the second node;
// making the nodes in another order changes the expected lines.
class ScriptGenerationTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    nodeServices().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    // With no matching form installed, nothing can ask a user to settle an unmatched input, and
    // the generator has to give up on it.
    nodeServices().runMatchingForm = nullptr;
    methodRunServices() = MethodRunServices{};
    scriptFile = path("gen.txt");
    optionsFile = path("opts.txt");
  }
  void TearDown() override {
    // The parameter block test installs callbacks that refer to its own locals, so the method run
    // services are emptied before the next test.
    methodRunServices() = MethodRunServices{};
    RunFixture::TearDown();
  }

  // A Script node reading the given parent outputs (inputs in1, in2, ...),
  // its definition on disk.
  qelNode* script(const std::string& caption, const std::vector<std::pair<qelNode*, int>>& reads,
                  const std::vector<std::string>& outputs) {
    // outputs must hold at least one name, since the first statement of the definition assigns in1
    // to outputs[0]. The second line of the body is a comment with the caption, by which a test
    // recognizes the node's block in the options file.
    qelNode* s = make(34, caption);
    s->myIoMatchInfo->setIOInfoOutput(outputs);
    std::vector<Binding> bindings;
    std::vector<std::string> inputs;
    for (const auto& [parent, output] : reads) {
      // Finds the slot the parent already has, so two reads of one parent share a link. For a new
      // parent the search ends at nParent + 1, which is the slot that link then fills: with one
      // parent linked, the second gets slot 2.
      int slot = 1;
      while (slot <= s->nParent && s->getParent(slot) != parent) ++slot;
      if (slot > s->nParent) EXPECT_TRUE(link(s, parent));
      bindings.push_back({parent, slot, output});
      inputs.push_back("in" + std::to_string(inputs.size() + 1));
    }
    bindInputs(s, bindings);
    std::string outs;
    for (const auto& o : outputs) outs += (outs.empty() ? "" : ",") + o;
    std::string ins;
    for (const auto& i : inputs) ins += (ins.empty() ? "" : ",") + i;
    writeFile(s->myNodeExpressionDefPathName(),
              "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=" + caption + "\r\nmemo=\r\n関数名=Script\r\n"
              "タイプ=スクリプト\r\n入力テーブル名=" + ins + "\r\n出力テーブル名=" + outs +
              "\r\n定義=\r\n$$$start\r\n" + outputs[0] + " = in1;\r\n// " + caption + "\r\n$$$end\r\n");
    return s;
  }

  // Runs makeScriptOptionsCore on the node with both files open; the
  // answer, then the texts the two files received.
  bool core(qelNode& n, std::string& scriptText, std::string& optionsText) {
    // makeScriptOptionsCore writes through open file numbers and takes the options file before the
    // script file. Both are closed before they are read, so that all text has reached the disk,
    // and each call starts them empty, which lets a test call core twice on one node.
    const int16_t s = clsInfoReader::open_output_info_file(scriptFile);
    const int16_t o = clsInfoReader::open_output_info_file(optionsFile);
    const bool answer = makeScriptOptionsCore(n, o, s);
    clsInfoReader::close_info_file(s);
    clsInfoReader::close_info_file(o);
    scriptText = readFile(scriptFile);
    optionsText = readFile(optionsFile);
    return answer;
  }

  // The first two statements of a script made with scriptFile and optionsFile. The options file
  // appears by its bare name, as the folder stands in the statement before it.
  std::string header() const {
    return lines({"work_directory(\"" + work + "\");", "sys_options(\"opts.txt\");"});
  }

  std::string scriptFile, optionsFile;
};

TEST_F(ScriptGenerationTest, ADiamondReadsItsDataOnceAndThenReadsItAgain) {
  // Keys run 1 for 売上, 2 and 3 for the branches, 4 for 合流. The left branch is written out
  // completely, and its data variable is set to 0 right after use, so the right branch has to read
  // the file again. var.2.1 stays alive meanwhile, because statement 4 still takes it.
  qelNode* d = make(61, "売上");
  qelNode* a = script("左", {{d, 1}}, {"l"});
  qelNode* b = script("右", {{d, 1}}, {"r"});
  qelNode* t = script("合流", {{a, 1}, {b, 1}}, {"結果"});
  ASSERT_EQ(t->key(), 4);

  ASSERT_TRUE(exportNodeScript(*t, scriptFile, optionsFile));
  EXPECT_EQ(readFile(scriptFile),
            header() + lines({"var.1.1=read_file(\"売上.1.qdt\"); //入力データ",
                              "sys_proc(2,var.1.1,?var.2.1); //左",
                              "var.1.1=0;",
                              "var.1.1=read_file(\"売上.1.qdt\"); //データ再取得",
                              "sys_proc(3,var.1.1,?var.3.1); //右",
                              "var.1.1=0;",
                              "sys_proc(4,var.2.1,var.3.1,?var.4.1); //合流",
                              "var.2.1=0;",
                              "var.3.1=0;",
                              "//最終結果出力",
                              "dump_to_file(var.4.1,\"finalResult1.結果.csv\");",
                              "var.4.1=0;"}));
  // One block per processing node, in the order of the statements.
  const std::string options = readFile(optionsFile);
  EXPECT_LT(options.find("SeqNo=2"), options.find("SeqNo=3"));
  EXPECT_NE(options.find(lines({"---------- KobixStudio Parameter List ----------", "function=スクリプト", "SeqNo=4",
                                "Icon_Name=合流", "入力変数名=in1,in2", "出力変数名=結果", "定義本体=",
                                "結果 = in1;", "// 合流"})),
            std::string::npos)
      << options;
}

TEST_F(ScriptGenerationTest, ADataModelIsReadFromItsModelFile) {
  qelNode* m = make(69, "判別");
  qelNode* a = script("左", {{m, 1}}, {"l"});
  qelNode* b = script("右", {{m, 1}}, {"r"});
  qelNode* t = script("合流", {{a, 1}, {b, 1}}, {"結果"});
  ASSERT_TRUE(exportNodeScript(*t, scriptFile, optionsFile));
  const std::string text = readFile(scriptFile);
  const size_t first = text.find("var.1.1=read_file(\"判別.1.qModel\"); //判別モデル入力\r\n");
  const size_t again = text.find("var.1.1=read_file(\"判別.1.qModel\"); //判別モデル再取得\r\n");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(again, std::string::npos) << text;
  EXPECT_LT(first, again);
  // The other keys here are 2, 3 and 4, so SeqNo=1 could come from the model node alone.
  EXPECT_EQ(readFile(optionsFile).find("SeqNo=1"), std::string::npos);  // no block of its own
}

TEST_F(ScriptGenerationTest, ASharedNodeIsDumpedOnceAndReadBackAndUnusedOutputsAreFreed) {
  // 分割 has key 2 and two children, each using a different output of it. Both outputs are dumped
  // right after the node has run; A needs var.2.1, so var.2.2 is freed at once. When B is written,
  // both files are read back, var.2.1 is freed as not needed, and 分割 is not run a second time.
  qelNode* d = make(61, "売上");
  qelNode* p = script("分割", {{d, 1}}, {"x", "y"});
  qelNode* a = script("A", {{p, 1}}, {"a"});
  qelNode* b = script("B", {{p, 2}}, {"b"});
  qelNode* t = script("T", {{a, 1}, {b, 1}}, {"t"});

  ASSERT_TRUE(exportNodeScript(*t, scriptFile, optionsFile));
  EXPECT_EQ(readFile(scriptFile),
            header() + lines({"var.1.1=read_file(\"売上.1.qdt\"); //入力データ",
                              "sys_proc(2,var.1.1,?var.2.1,?var.2.2); //分割",
                              "var.1.1=0;",
                              "dump_to_file(var.2.1,\"scriptAns.2.1.qdt\");",
                              "dump_to_file(var.2.2,\"scriptAns.2.2.qdt\");",
                              "var.2.2=0;",
                              "sys_proc(3,var.2.1,?var.3.1); //A",
                              "var.2.1=0;",
                              "var.2.1=read_file(\"scriptAns.2.1.qdt\"); //結果再取得",
                              "var.2.2=read_file(\"scriptAns.2.2.qdt\"); //結果再取得",
                              "var.2.1=0;",
                              "sys_proc(4,var.2.2,?var.4.1); //B",
                              "var.2.2=0;",
                              "sys_proc(5,var.3.1,var.4.1,?var.5.1); //T",
                              "var.3.1=0;",
                              "var.4.1=0;",
                              "//最終結果出力",
                              "dump_to_file(var.5.1,\"finalResult1.t.csv\");",
                              "var.5.1=0;"}));
  // The shared node's block is written once.
  const std::string options = readFile(optionsFile);
  EXPECT_EQ(options.find("SeqNo=2"), options.rfind("SeqNo=2"));
}

TEST_F(ScriptGenerationTest, ATargetWithTwoOutputsDumpsEachWithoutAnOptionsFile) {
  // With an empty options name the generator still writes sys_options, with an empty text. The
  // final files are numbered by output, finalResult1.first and finalResult2.second, and the
  // variables are freed after both dumps.
  qelNode* d = make(61, "売上");
  qelNode* t = script("二つ", {{d, 1}}, {"first", "second"});
  ASSERT_TRUE(exportNodeScript(*t, scriptFile, ""));
  EXPECT_EQ(readFile(scriptFile),
            lines({"work_directory(\"" + work + "\");", "sys_options(\"\");",
                   "var.1.1=read_file(\"売上.1.qdt\"); //入力データ", "sys_proc(2,var.1.1,?var.2.1,?var.2.2); //二つ",
                   "var.1.1=0;", "//最終結果出力", "dump_to_file(var.2.1,\"finalResult1.first.csv\");",
                   "dump_to_file(var.2.2,\"finalResult2.second.csv\");", "var.2.1=0;", "var.2.2=0;"}));
}

// Names and folders stand as texts of the language: a quote doubled, a
// backslash and a semicolon as they are; a line end, which no text holds,
// stops the generation with its name.
TEST_F(ScriptGenerationTest, NamesAndFoldersStandQuoted) {
  // The caption is 売"上;\x and the output name a"b;c. In the script the quotes appear twice,
  // 売""上;\x.1.qdt and a""b;c, and the rest is unchanged.
  qelNode* d = make(61, "売\"上;\\x");
  qelNode* t = script("出力", {{d, 1}}, {"a\"b;c"});
  ASSERT_TRUE(exportNodeScript(*t, scriptFile, ""));
  EXPECT_EQ(readFile(scriptFile),
            lines({"work_directory(\"" + work + "\");", "sys_options(\"\");",
                   "var.1.1=read_file(\"売\"\"上;\\x.1.qdt\"); //入力データ", "sys_proc(2,var.1.1,?var.2.1); //出力",
                   "var.1.1=0;", "//最終結果出力", "dump_to_file(var.2.1,\"finalResult1.a\"\"b;c.csv\");",
                   "var.2.1=0;"}));

  // A script written into a folder whose name holds a backslash works there.
  const std::string folder = work + "/back\\slash";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(exportNodeScript(*t, folder + "/gen.txt", ""));
  // rfind with start 0 can match at the very beginning alone, so this tests that the file starts
  // with the statement.
  EXPECT_EQ(readFile(folder + "/gen.txt").rfind("work_directory(\"" + folder + "\");", 0), 0u);

  qelNode* broken = make(61, "改\n行");
  qelNode* u = script("下", {{broken, 1}}, {"y"});
  EXPECT_FALSE(exportNodeScript(*u, scriptFile, ""));
  EXPECT_EQ(messages.back(),
            "ファイル名に使えない文字(改行)が含まれています: 改\n行." + std::to_string(broken->key()) + ".qdt");
  EXPECT_EQ(readFile(scriptFile).find("改"), std::string::npos);
}

TEST_F(ScriptGenerationTest, AnInputThatCannotBeMatchedOrAParentThatCannotBeWrittenStopsTheGeneration) {
  // No parent at all for the one input.
  qelNode* lone = make(34, "孤立");
  // One input is declared but no parent is linked, and clearInputMatching drops any matching made
  // so far. The file then holds the header and nothing else, so the header must have been written
  // before the inputs are matched.
  lone->myIoMatchInfo->setIOInfoOutput({"r"});
  lone->myIoMatchInfo->setIOInfoInput({"in1"});
  lone->clearInputMatching();
  EXPECT_FALSE(exportNodeScript(*lone, scriptFile, optionsFile));
  EXPECT_EQ(readFile(scriptFile), header());

  // A parent whose definition is gone: the child is not written either.
  qelNode* d = make(61, "売上");
  qelNode* p = script("消えた", {{d, 1}}, {"x"});
  qelNode* t = script("下", {{p, 1}}, {"y"});
  // Removed after script() has built the nodes, so links, names and bindings are intact and
  // reading the definition is the step that fails.
  std::remove(p->myNodeExpressionDefPathName().c_str());
  EXPECT_FALSE(exportNodeScript(*t, scriptFile, optionsFile));
  EXPECT_EQ(readFile(scriptFile).find("sys_proc"), std::string::npos);
}

TEST_F(ScriptGenerationTest, TheParameterBlockComesFromTheDialogOfTheKind) {
  // made owns the dialogs and the callback gives out bare pointers to them, so made may be cleared
  // between two core calls but not during one.
  std::vector<std::unique_ptr<ListingDialog>> made;
  std::vector<int32_t> released;
  methodRunServices().getNodeForm = [&](int32_t kind, bool newInstance) -> nodedlg::NodeDialog* {
    EXPECT_TRUE(newInstance);
    if (kind == 19) return nullptr;  // not in this build
    made.push_back(std::make_unique<ListingDialog>(kind != 24));
    return made.back().get();
  };
  methodRunServices().releaseNodeForm = [&](int32_t kind, nodedlg::NodeDialog*) { released.push_back(kind); };

  struct Case {
    int32_t kind;
    bool parameterFile;
    bool answer;
    std::string options;
    std::string message;
  };
  const std::string noWriter = "スクリプト作成失敗：（節)の設定ダイアログはパラメータを書き出せません";
  // Kind 10 lists its block when its parameter file exists and fails without a message when it
  // does not. Kind 24 has a dialog that reports no script options, kind 19 has no dialog at all,
  // and both end in the same message.
  for (const Case& c : std::vector<Case>{{10, true, true, "block of 節\r\n", ""},
                                         {10, false, false, "", ""},
                                         {24, true, false, "", noWriter},
                                         {19, true, false, "", noWriter}}) {
    SCOPED_TRACE(c.kind);
    messages.clear();
    made.clear();
    released.clear();
    qelNode* n = makeWithOutputs(c.kind, {"out"}, "節");
    if (c.parameterFile) writeFile(n->getMyInfoFullPath(), "1\r\n");
    std::string scriptText, optionsText;
    EXPECT_EQ(core(*n, scriptText, optionsText), c.answer);
    EXPECT_EQ(optionsText, c.options);
    EXPECT_EQ(scriptText, "");  // never a silent comment in place of the block
    EXPECT_EQ(messages.empty() ? "" : messages.back(), c.message);
    if (c.answer) {
      EXPECT_EQ(made.at(0)->asked, std::vector<std::string>{n->getMyInfoFullPath()});
      EXPECT_EQ(released, std::vector<int32_t>{c.kind});
    }
    if (c.kind == 24) EXPECT_EQ(released, std::vector<int32_t>{24});
  }
}

TEST_F(ScriptGenerationTest, KindsWithoutADialogLeaveTheirCommentLines) {
  // The answer and the script text are independent: kind 64 leaves a line and fails, kind 69
  // leaves none and succeeds.
  struct Case {
    int32_t kind;
    bool answer;
    std::string script;
  };
  // "#" stands for the node's key.
  for (const Case& c : std::vector<Case>{{1, true, "//工事中...節(#)\r\n"},
                                         {58, true, "//工事中...節(#)\r\n"},
                                         {100, true, "//対象外...節#\r\n//工事中...節(#)\r\n"},
                                         {64, false, "//工事中...節#\r\n"},
                                         {69, true, ""}}) {
    SCOPED_TRACE(c.kind);
    qelNode* n = makeWithOutputs(c.kind, {"out"}, "節");
    std::string expected = c.script;
    // Puts the key in for each #, and ends because digits hold no #. For kind 100, the third node,
    // the text becomes //対象外...節3 and //工事中...節(3).
    for (size_t at; (at = expected.find('#')) != std::string::npos;) expected.replace(at, 1, std::to_string(n->key()));
    std::string scriptText, optionsText;
    EXPECT_EQ(core(*n, scriptText, optionsText), c.answer);
    EXPECT_EQ(scriptText, expected);
    EXPECT_EQ(optionsText, "");
  }
}

TEST_F(ScriptGenerationTest, TheDecisionTreeCopiesItsOptionFileUnderItsKey) {
  qelNode* tree = makeWithOutputs(32, {"out"}, "木");
  std::string scriptText, optionsText;
  EXPECT_TRUE(core(*tree, scriptText, optionsText));  // no option file: nothing copied
  EXPECT_EQ(optionsText, "");
  EXPECT_EQ(scriptText, "//工事中...木(1)\r\n");

  std::string option = tree->myNodeParPathName();
  option.replace(option.size() - 4, 4, ".opt");
  // The file carries SeqNo=99 and plain line feeds. The copy carries SeqNo=1, the node's own key,
  // and CR LF line ends; the other lines pass unchanged.
  writeFile(option, "----\nfunction=決定木\nSeqNo=99\n目的変数=class\n");
  EXPECT_TRUE(core(*tree, scriptText, optionsText));
  EXPECT_EQ(optionsText, lines({"----", "function=決定木", "SeqNo=1", "目的変数=class"}));
}

TEST_F(ScriptGenerationTest, AnEnsembleNodeListsItsDescriptionOnlyWithAResult) {
  qelNode* e = makeWithOutputs(65, {"pred"}, "統合");
  e->myIoMatchInfo->activeX_objectName = "MODELBLEND.clsStart";
  // The lines are model form, target, number of models, way of weighting and then one weight per
  // model. With two models, 0.3 and 0.7 are joined into 手動基準=0.3,0.7.
  writeFile(e->getMyInfoFullPath(), "判別\r\nclass\r\n2\r\n手動\r\n0.3\r\n0.7\r\n");

  std::string scriptText, optionsText;
  // The description file is there already, so the absent result alone causes the refusal.
  EXPECT_FALSE(core(*e, scriptText, optionsText));
  EXPECT_EQ(scriptText, "//結果がないので，設定できません......統合(1)\r\n");
  EXPECT_EQ(optionsText, "");
  EXPECT_EQ(messages.back(), "スクリプト作成失敗：（統合)の結果がありません");

  giveResult(e);
  EXPECT_TRUE(core(*e, scriptText, optionsText));
  EXPECT_EQ(scriptText, "");
  EXPECT_EQ(optionsText, lines({"---------- KobixStudio Parameter List ----------", "function=Ensemble", "SeqNo=1",
                                "Icon_Name=統合", "モデル形式=判別", "目的変数=class", "統合モデル数=2",
                                "重み決定方法=手動", "手動基準=0.3,0.7"}));
}

TEST_F(ScriptGenerationTest, ScriptKindsListTheirDefinitionOfEitherLayout) {
  qelNode* s = makeWithOutputs(35, {"result"}, "旧");
  std::string scriptText, optionsText;
  EXPECT_FALSE(core(*s, scriptText, optionsText));  // no definition yet

  // The older block layout, with fields set apart by lines holding a dash: input count 1 and
  // table, output count 1 and result, then the body up to End of LineList.
  writeFile(s->myNodeSDefPathName(),
            "Begin of NodeSpecDefineFormData\r\n-\r\n旧\r\n-\r\n1\r\n-\r\ntable\r\n-\r\n\r\n-\r\n1\r\n-\r\n"
            "result\r\n-\r\n-\r\nresult = table;\r\n// two\r\nEnd of LineList\r\n-\r\n1\r\n"
            "End of NodeSpecDefineFormData\r\n");
  EXPECT_TRUE(core(*s, scriptText, optionsText));
  EXPECT_EQ(scriptText, "");
  EXPECT_EQ(optionsText, lines({"---------- KobixStudio Parameter List ----------", "function=S-スクリプト",
                                "SeqNo=1", "Icon_Name=旧", "入力変数名=table", "出力変数名=result", "定義本体=",
                                "result = table;", "// two"}));
}

}  // namespace
