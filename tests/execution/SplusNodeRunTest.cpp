// The S-PLUS node kinds over the scripted stand-in of S-PLUS: what they send,
// which windows they open, and what they leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <regex>

#include "FakeSplus.h"
#include "RunFixture.h"
#include "ScriptEditorDouble.h"
#include "execution/DataNodeSetUp.h"
#include "execution/SplusNodeRun.h"
#include "execution/modSplus.h"
#include "model/NodeIOData.h"
#include "platform/Paths.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution;
using testsupport::FakeSplus;

namespace {

// A graph-sheet window that records what it is asked.
struct WindowRecord {
  std::string caption, memo, dataSet;
  std::vector<std::string> calls;  // "loadGS(<S object>,<file>,<flag>)", "initGGS(...)", "unload"
  bool shown = false;
};

// Both loads return the answer fixed at construction, so a test that changes windowAnswer affects
// only windows opened afterwards.
class RecordingWindow : public splusNode::GraphSheetWindow {
 public:
  RecordingWindow(WindowRecord& r, bool answer) : r_(r), answer_(answer) {}
  void setCaption(const std::string& c) override { r_.caption = c; }
  void setMemoN(const std::string& m) override { r_.memo = m; }
  // A fixed text, so a test can find it on the graph node after a run and know that the memo came
  // from the window.
  std::string memoN() const override { return "graph memo"; }
  void setDataSetName(const std::string& n) override { r_.dataSet = n; }
  void showTopmost() override { r_.shown = true; }
  bool loadGS(const std::string& s, const std::string& f, bool sys) override {
    r_.calls.push_back("loadGS(" + s + "," + f + "," + (sys ? "true" : "false") + ")");
    return answer_;
  }
  bool initGGS(const std::string& f, const std::string& s, bool protect) override {
    r_.calls.push_back("initGGS(" + f + "," + s + "," + (protect ? "true" : "false") + ")");
    return answer_;
  }
  void unload() override { r_.calls.push_back("unload"); }

 private:
  // Held by reference, so the record must outlive the window and keep its address while further
  // windows are opened.
  WindowRecord& r_;
  bool answer_;
};

// Both the answer and the side effects of showing the dialog come from the closure it is given,
// which lets the fixture decide at show time whether the user ran or cancelled it.
class RecordingDialog : public splusNode::SplusFunctionObject {
 public:
  explicit RecordingDialog(std::function<bool()> show) : show_(std::move(show)) {}
  bool ShowDialogInParent() override { return show_(); }

 private:
  std::function<bool()> show_;
};

// Replaces the S-PLUS connection, the graph windows, the dialogs, the report viewer and the
// message output with recorders, so a test runs a node and then compares what was collected. The
// hooks are global and capture this fixture, so TearDown has to clear whatever SetUp sets.
class SplusNodeRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dataNode::install();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    splus = FakeSplus::install(5);
    // The S library: a menu function leaves its dump object, data.dump
    // writes the file.
    splus->handler = [this](const std::string& text, bool) -> std::optional<FakeSplus::Reply> {
      // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
      // arguments of the call do not matter here.
      if (text.rfind("kbxMenuFunCall(", 0) == 0) {
        // Answering "1" makes the node see a failed command. It returns before the dump object is
        // put in place, so a failed call leaves no result object behind.
        if (menuCallFails) return FakeSplus::Reply("1");
        splus->frames["kbxSystemSDDObject"] = {{"1"}};
      }
      std::smatch m;
      // The custom delimiter "re" is needed because the pattern itself contains a closing
      // parenthesis followed by a quote, which would end a plain raw string. The one capture group
      // is the file path between the quotes.
      static const std::regex dump(R"re(^data\.dump\("kbxSystemSDDObject","([^"]*)"\);$)re");
      // The file is really written, so the node's own checks and the tests' fs::exists calls see a
      // dump on disk.
      if (std::regex_match(text, m, dump)) writeFile(m[1], "dump");
      return std::nullopt;
    };
    auto& hooks = splusNode::splusNodeHooks();
    hooks.newGraphSheetWindow = [this]() -> splusNode::GraphSheetWindow* {
      // The record is added before its window, so both share one index: windowRecords[1] belongs
      // to the second window opened. The fixture keeps ownership, and the raw pointer returned
      // stays valid until the fixture is destroyed.
      windowRecords.push_back(std::make_unique<WindowRecord>());
      windows.push_back(std::make_unique<RecordingWindow>(*windowRecords.back(), windowAnswer));
      return windows.back().get();
    };
    hooks.createFunctionObject = [this](const std::string& function) {
      // The name is copied into the closure because the dialog is shown after this hook has
      // returned. A function is listed in dialogs when its dialog is shown, not when the object is
      // created.
      return std::make_shared<RecordingDialog>([this, function] {
        dialogs.push_back(function);
        // The user ran the function in its dialog.
        if (dialogAnswer) splus->frames["kbxSystemSDDObject"] = {{"1"}};
        return dialogAnswer;
      });
    };
    hooks.showReport = [this](const std::string& path, const std::string& caption) {
      // The text is read at once because a run deletes its printed file after showing it. A file
      // that does not exist is recorded with empty text.
      reports.emplace_back(path, platform::fileExists(path) ? readFile(path) : "", caption);
    };
    // The common input of the tests: a data node that already has a result, so nodes placed under
    // it have something to read.
    data = dataNode("in.csv");
    giveResult(data);
    testsupport::installScriptEditorDouble();
  }
  void TearDown() override {
    testsupport::uninstallScriptEditorDouble();
    // What S-PLUS was sent and what was printed, for a failed test.
    if (HasFailure()) {
      for (const std::string& m : messages) std::cerr << "message: " << m << "\n";
      if (splus)
        for (const std::string& c : splus->commands) std::cerr << "command: " << c << "\n";
    }
    // These hooks hold lambdas that capture this fixture, so they must be gone before it is
    // destroyed.
    splusNode::splusNodeHooks() = {};
    shellHooks::hooks().prtMessage = nullptr;
    FakeSplus::uninstall();
    nodeServices().setDataResultToBinary = nullptr;
    RunFixture::TearDown();
  }

  // Makes a node with the single output "result", links it below the parent and binds its input to
  // the parent's result. With an empty name the node keeps the one it was created with.
  qelNode* under(int32_t kind, qelNode* parent, const std::string& name = "") {
    qelNode* n = makeWithOutputs(kind, {"result"}, "統計");
    if (!name.empty()) n->name = name;
    link(n, parent);
    bindInputs(n, {{parent, 1, 1}});
    return n;
  }
  // Goes through the registered routine of the node's kind, so the registration is tested too;
  // at() throws for a kind that has none. In these tests flag 1 opens the menu function's dialog
  // even when a definition exists.
  bool run(qelNode* n, int16_t flag = 0) { return runServices().kindRoutines.at(n->capType)(*n, flag); }
  bool sent(const std::string& prefix) const {
    return std::any_of(splus->commands.begin(), splus->commands.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  // The whole message must match, unlike sent(), which compares only the beginning of a command.
  bool printed(const std::string& text) const {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
  }
  // Returns the number of commands when nothing matches, so a command that was never sent compares
  // as later than every sent one.
  size_t firstIndexOf(const std::string& prefix) const {
    for (size_t i = 0; i < splus->commands.size(); ++i)
      if (splus->commands[i].rfind(prefix, 0) == 0) return i;
    return splus->commands.size();
  }
  // Builds the exact text of the clean-up command, spacing included: "menuLm" gives if(
  // exists("menuLm")) remove("menuLm");
  static std::string removal(const std::string& name) {
    return "if( exists(\"" + name + "\")) remove(\"" + name + "\");";
  }

  std::shared_ptr<FakeSplus> splus;
  qelNode* data = nullptr;
  // Held through pointers so that records stay at their address when the vector grows. Declared
  // before windows, so the windows that refer to them are destroyed first.
  std::vector<std::unique_ptr<WindowRecord>> windowRecords;
  std::vector<std::unique_ptr<RecordingWindow>> windows;
  std::vector<std::string> dialogs;
  std::vector<std::tuple<std::string, std::string, std::string>> reports;  // path, text, caption
  // Read when a hook or the handler runs, not in SetUp, so a test can switch them between two
  // runs.
  bool windowAnswer = true, dialogAnswer = true, menuCallFails = false;
};

TEST_F(SplusNodeRunTest, TheMenuFunctionDialogOpensInParameterModeOrWithoutDefinitionAndMenuAcfMakesNoDefinition) {
  struct Case {
    const char* function;
    bool sdfExists;
    int16_t flag;
    bool makesDefinition;
  };
  // The dialog is expected in all four rows: without a definition even at flag 0, and with one at
  // flag 1. Only the function name decides whether a definition is made.
  for (const Case& c : std::vector<Case>{{"menuLm", false, 0, true}, {"menuAcf", false, 0, false},
                                         {"menuLm", true, 1, true}, {"menuAcf", true, 1, false}}) {
    SCOPED_TRACE(std::string(c.function) + (c.sdfExists ? " with definition" : " without definition"));
    // The cases share one fake and one fixture, so the logs are emptied for the counts below to
    // apply to a single case.
    splus->commands.clear();
    splus->hasGraph = false;
    dialogs.clear();
    qelNode* menu = under(3, data, c.function);
    if (c.sdfExists) writeFile(menu->myNodeSDefPathName(), "definition");
    ASSERT_TRUE(run(menu, c.flag));
    EXPECT_EQ(dialogs, std::vector<std::string>{c.function});
    // The path goes in with forward slashes, since a backslash inside an S string starts an
    // escape.
    const std::string make = "kbxMakeMenuFun(\"" + std::string(c.function) + "\",\"" +
                             platform::toSlashPath(menu->myNodeSDefPathName()) + "\",\"kbxSystemSDDObject\");";
    EXPECT_EQ(std::count(splus->commands.begin(), splus->commands.end(), make), c.makesDefinition ? 1 : 0);
    // The dialog itself ran the function and left the result object, so a call by command would
    // run it a second time.
    EXPECT_FALSE(sent("kbxMenuFunCall("));
    // The dump of the function's result is result 1.
    ASSERT_TRUE(menu->getMyResult(1));
    // The file name comes from the node's key: key 7 would give qelNode7.sdd in the work
    // directory.
    EXPECT_EQ(menu->getMyResult(1)->storedOtherPathName(), work + "/qelNode" + std::to_string(menu->key()) + ".sdd");
    EXPECT_TRUE(fs::exists(menu->getMyResult(1)->storedOtherPathName()));
  }

  // A cancelled dialog ends the run with its message.
  dialogAnswer = false;
  qelNode* menu = under(3, data, "menuLm");
  EXPECT_FALSE(run(menu, 1));
  EXPECT_TRUE(printed("関数(menuLm)の実行に失敗しました。"));
  // The cancelled dialog leaves no result object, and the node must not end up with a result 1
  // either.
  EXPECT_FALSE(menu->getMyResult(1));
}

TEST_F(SplusNodeRunTest, TheMenuFunctionRunsWithItsDefinitionAndShowsTheGraphItMade) {
  qelNode* menu = under(3, data, "menuLm");
  writeFile(menu->myNodeSDefPathName(), "definition");
  // Flag 0 with a definition already on disk is the path that needs no dialog; the function is
  // called by command with that definition.
  ASSERT_TRUE(run(menu));
  EXPECT_TRUE(dialogs.empty());
  const std::string sdf = platform::toSlashPath(menu->myNodeSDefPathName());
  // The doubled semicolon at the end belongs to the text as it is sent, and the count below
  // compares the whole string.
  const std::string call =
      "kbxMenuFunCall(\"menuLm\",\"aKbxInputDataToSPLUS\",\"" + sdf + "\",\"kbxSystemSDDObject\");;";
  EXPECT_EQ(std::count(splus->commands.begin(), splus->commands.end(), call), 1);
  // The input object is made before and the graph sheets cleared.
  EXPECT_LT(firstIndexOf("aKbxInputDataToSPLUS <- kbxReadBinDataSheetToSplus("), firstIndexOf("kbxMenuFunCall("));
  EXPECT_LT(firstIndexOf("kbxClearGS()"), firstIndexOf("kbxMenuFunCall("));

  // The saved graph opens protected in a window of the node.
  const std::string graph = work + "/qelNode" + std::to_string(menu->key()) + ".sgr";
  ASSERT_EQ(windowRecords.size(), 1u);
  EXPECT_EQ(windowRecords[0]->caption, menu->captionN());
  EXPECT_TRUE(windowRecords[0]->shown);
  // The arguments are file, S object and protection. A menu node passes true for the last, while a
  // graph node that reopens a saved sheet passes false.
  EXPECT_EQ(windowRecords[0]->calls, std::vector<std::string>{"initGGS(" + graph + ",aKbxInputDataToSPLUS,true)"});
  ASSERT_FALSE(flow.resultMarks.empty());
  // The last mark names this node and carries true after success; the failed run in the next test
  // expects false in the same place.
  EXPECT_EQ(std::get<0>(flow.resultMarks.back()), menu->key());
  EXPECT_TRUE(std::get<1>(flow.resultMarks.back()));
}

TEST_F(SplusNodeRunTest, AFailedMenuFunctionRunStillRemovesItsWorkingObjects) {
  menuCallFails = true;
  qelNode* menu = under(3, data, "menuLm");
  writeFile(menu->myNodeSDefPathName(), "definition");
  EXPECT_FALSE(run(menu));
  EXPECT_FALSE(menu->getMyResult(1));
  // Checked in two parts, the beginning and the reason, because the full command with its paths
  // stands between them.
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
    return m.rfind("警告：S-PLUS ExecuteString 中止されました。cmd=kbxMenuFunCall(", 0) == 0 &&
           m.find("((  pos = runSystemFun))") != std::string::npos;
  }));
  const size_t failed = firstIndexOf("kbxMenuFunCall(");
  // Guards the slice below: for a missing call the index equals the size, and one step further
  // would lie beyond the end.
  ASSERT_LT(failed, splus->commands.size());
  // Only commands after the failed call are searched, so a removal sent while preparing the run
  // does not count as clean-up.
  std::vector<std::string> after(splus->commands.begin() + static_cast<long>(failed) + 1, splus->commands.end());
  for (const char* object : {"qelTempTempVectorRSF", "menuLm", "qelMenuFunctionArgs", "qelMenuFunctionBody",
                             "qelMenuFunctionArgsL", "qelMenuFunctionArgsA", "aKbxInputDataToSPLUS",
                             "kbxSystemSDDObject"}) {
    EXPECT_NE(std::find(after.begin(), after.end(), removal(object)), after.end()) << object;
  }
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_FALSE(std::get<1>(flow.resultMarks.back()));
}

TEST_F(SplusNodeRunTest, AnSGraphUnderAMenuNodeNeedsItsDumpOrText) {
  qelNode* menu = under(3, data, "menuLm");
  auto r = std::make_shared<NodeIOData>();
  // The result names a dump that was never written, which is the case of a result whose file has
  // disappeared.
  r->setOtherPathName(work + "/gone.sdd");
  menu->setMyResult(1, r);
  qelNode* graph = under(2, menu);
  EXPECT_FALSE(run(graph));
  EXPECT_TRUE(printed("グラフシートの対象データを開けません。"));
  ASSERT_EQ(windowRecords.size(), 1u);
  // The window is opened before the data is found missing, so it has to be unloaded again.
  EXPECT_EQ(windowRecords[0]->calls, std::vector<std::string>{"unload"});
  EXPECT_FALSE(sent("data.restore("));

  // With the dump and the sheet saved beside it, the sheet is reopened.
  const std::string dump = work + "/menu.sdd";
  writeFile(dump, "dump");
  // The sheet is found by the dump's own stem: menu.sdd leads to menu.sgr in the same directory.
  writeFile(work + "/menu.sgr", "sheet");
  r->setOtherPathName(dump);
  menu->setMyResult(1, r);
  ASSERT_TRUE(run(graph));
  EXPECT_TRUE(sent("data.restore(\"" + dump + "\");"));
  // Index 1 is the window of the second run. The object argument is empty because the sheet is
  // opened from its file alone.
  EXPECT_EQ(windowRecords[1]->calls, std::vector<std::string>{"initGGS(" + work + "/menu.sgr,,false)"});
  // The node points to the existing sheet rather than to a new one named after its own key, and
  // takes its memo from the window.
  EXPECT_EQ(graph->pathName, work + "/menu.sgr");
  EXPECT_EQ(graph->memoN(), "graph memo");
}

TEST_F(SplusNodeRunTest, AnSGraphOnDataMakesANewSheetOfTheInputObject) {
  data->setMemoN("データの説明");
  qelNode* graph = under(2, data);
  ASSERT_TRUE(run(graph, 1));
  ASSERT_EQ(windowRecords.size(), 1u);
  EXPECT_EQ(windowRecords[0]->caption, "データの説明");
  const std::string file = work + "/qelNode" + std::to_string(graph->key()) + ".sgr";
  // A new sheet is made with loadGS, not initGGS, and its file is named after the graph node's
  // key, not the data node's.
  EXPECT_EQ(windowRecords[0]->calls, std::vector<std::string>{"loadGS(aKbxInputDataToSPLUS," + file + ",false)"});

  // A sheet S-PLUS cannot make is reported with the object's name.
  windowAnswer = false;
  EXPECT_FALSE(run(graph, 1));
  EXPECT_TRUE(printed("S-PLUSデータaKbxInputDataToSPLUSをロードできません。"));
  EXPECT_EQ(windowRecords[1]->calls.back(), "unload");
}

TEST_F(SplusNodeRunTest, AReportPrintsTheSObjectAndFallsBackToTextWhenS_PLUSNoLongerHoldsIt) {
  qelNode* sData = make(63, "sdata");
  sData->name = "sdata";
  sData->pathName.clear();
  giveResult(sData);
  qelNode* report = under(4, sData);

  // Putting the name in frames makes the object exist for the fake; erasing it further down stands
  // for an object lost from the session.
  splus->frames["sdata"] = {{"1"}};
  ASSERT_TRUE(run(report));
  EXPECT_TRUE(sent("kbxSinkKanSuu(\"" + platform::toSlashPath(initGS::systemTemp) + "/qelReportTemp.rtf\",sdata); "));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(std::get<2>(reports[0]), "Report  sdata");
  EXPECT_FALSE(fs::exists(std::get<0>(reports[0])));  // the printed file is gone afterwards

  splus->frames.erase("sdata");
  // Without this, the print command of the first run would still be in the log and the check for
  // its absence would fail.
  splus->commands.clear();
  ASSERT_TRUE(run(report));
  EXPECT_FALSE(sent("kbxSinkKanSuu("));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(std::get<1>(reports[1]).empty());  // the data as text
  EXPECT_EQ(std::get<2>(reports[1]), "Report  sdata");
}

TEST_F(SplusNodeRunTest, BrushAndSpinShowsTheParentsOutputObject) {
  qelNode* brush = under(20, data);
  ASSERT_TRUE(run(brush));
  // The load and the brush call must use the same name, so it is taken from the parent instead of
  // being written out.
  const std::string object = data->myNodeSObjName(1);
  EXPECT_TRUE(sent(object + " <- kbxReadBinDataSheetToSplus("));
  EXPECT_TRUE(sent("brush(" + object + ",hist=T,spin=T);"));

  // Copied before the handler is replaced, so the new lambda can pass every other command on to
  // the fixture's handler without calling itself.
  auto prior = splus->handler;
  splus->handler = [prior](const std::string& text, bool function) -> std::optional<FakeSplus::Reply> {
    if (text.rfind("brush(", 0) == 0) return FakeSplus::Reply("1");
    return prior(text, function);
  };
  EXPECT_FALSE(run(brush));
  EXPECT_TRUE(printed(object + "を表示できません。"));
}

TEST_F(SplusNodeRunTest, TheSummaryCommandShowsTheTreeSummaryOrThePrintedResult) {
  // A decision tree shows its summary file.
  qelNode* tree = under(32, data);
  // Called directly, not through run(), since the summary is a command on a node and not the run
  // of its kind.
  EXPECT_FALSE(splusNode::runSysFunSummary(*tree));
  EXPECT_TRUE(printed("サマリ情報がありませんでした。"));
  writeFile(work + "/qelNode" + std::to_string(tree->key()) + ".smy", "summary");
  ASSERT_TRUE(splusNode::runSysFunSummary(*tree));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(std::get<1>(reports[0]), "summary");
  // The tree's report is titled with the caption of its parent, whereas the menu node's report
  // below uses the node's own name.
  EXPECT_EQ(std::get<2>(reports[0]), "Report  " + data->captionN());

  // A statistics node prints its result object.
  qelNode* menu = under(3, data, "menuLm");
  EXPECT_FALSE(splusNode::runSysFunSummary(*menu));
  EXPECT_TRUE(printed("S-PLUS統計関数の結果がないので、サマリの取得が失敗しました。"));
  const std::string dump = work + "/menu.sdd";
  writeFile(dump, "dump");
  auto r = std::make_shared<NodeIOData>();
  r->setOtherPathName(dump);
  menu->setMyResult(1, r);
  ASSERT_TRUE(splusNode::runSysFunSummary(*menu));
  // An earlier object called result is removed, then the node's object is assigned to that name,
  // and it is this name that gets printed.
  EXPECT_TRUE(sent("rm(result);"));
  EXPECT_TRUE(sent("result<- kbxSystemSDDObject;"));
  EXPECT_TRUE(sent("kbxSinkKanSuu(\"" + platform::toSlashPath(initGS::systemTemp) + "/qelReportTemp.rtf\",result); "));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(std::get<2>(reports[1]), "Report  menuLm's Summary");
}

TEST_F(SplusNodeRunTest, AnSObjectDataNodeWithoutResultTakesItsObjectAsItsFile) {
  qelNode* sData = make(63, "sdata");
  sData->name = "sdata";
  sData->pathName.clear();
  // With no S object of that name the call leaves the node without a result instead of giving it a
  // file that does not exist.
  splusNode::transSObjToQdt(*sData);
  EXPECT_FALSE(sData->getMyResult(1));  // no such object

  splus->frames["sdata"] = {{"1"}};
  splusNode::transSObjToQdt(*sData);
  ASSERT_TRUE(sData->getMyResult(1));
  EXPECT_EQ(sData->getMyResult(1)->storedQdtPathName(), sData->myNodeQdtPathName1());
  // The quote is left without a closing parenthesis on purpose: this is a prefix, and the
  // arguments after the path are not compared.
  EXPECT_TRUE(sent("kbxWriteBinDataSheetFromSplus(\"" + sData->myNodeQdtPathName1() + "\""));
}

TEST_F(SplusNodeRunTest, NamesThatAreNoSNamesNeverReachS_PLUS) {
  // Placed unquoted in a command this would read as two statements, a and rm(x), so the fragment
  // rm(x) is what the loops at the end look for.
  const std::string bad = "a;rm(x)";
  // A statistics-menu node whose name is no function name.
  qelNode* menu = under(3, data, bad);
  EXPECT_FALSE(run(menu, 1));
  EXPECT_TRUE(dialogs.empty());
  // A report on an S object data node of that name.
  qelNode* sData = make(63, "bad");
  sData->name = bad;
  sData->pathName.clear();
  giveResult(sData);
  // The return value is left unchecked; what counts is that the name does not show up among the
  // commands.
  run(under(4, sData));
  // The S object of an S object data node.
  splusNode::transSObjToQdt(*sData);
  // S-Script outputs.
  qelNode* script = makeWithOutputs(35, {bad}, "s");
  auto r = std::make_shared<NodeIOData>();
  r->setSObjNameX(bad);
  script->setMyResult(1, r);
  EXPECT_FALSE(splusNode::saveSScriptOutputs(*script));
  // The result set just above is gone after the refused save, so the node does not keep an output
  // it could not store.
  EXPECT_FALSE(script->getMyResult(1));

  // The fake keeps two logs, and both are searched, so the name cannot slip through in either of
  // them.
  for (const std::string& s : splus->executed) EXPECT_EQ(s.find("rm(x)"), std::string::npos) << s;
  for (const std::string& s : splus->commands) EXPECT_EQ(s.find("rm(x)"), std::string::npos) << s;
  EXPECT_TRUE(printed("「a;rm(x)」は S-PLUS のオブジェクト名に使えません。"));
}

TEST_F(SplusNodeRunTest, AnSScriptRunsItsBodyAndSavesItsOutputsInOneCommand) {
  qelNode* script = makeWithOutputs(35, {"first", "second"}, "sスクリプト");
  link(script, data);
  bindInputs(script, {{data, 1, 1}});
  // The definition gives the input and output object names in its header, and the body stands
  // between $$$start and $$$end. The header's in1 is the name under which the input is loaded
  // below.
  writeFile(script->myNodeSDefPathName(),
            "## S-Script\r\nfunction=S-Script\r\nkey=0\r\nicon_name=s\r\nmemo=s\r\n関数名=S-Script\r\n"
            "タイプ=S-スクリプト\r\n入力テーブル名=in1\r\n出力テーブル名=first,second\r\n定義=\r\n$$$start\r\n"
            "first <- in1; second <- in1\r\n$$$end\r\n");
  auto prior = splus->handler;
  splus->handler = [this, prior](const std::string& text, bool function) -> std::optional<FakeSplus::Reply> {
    // The two-statement body arrives as one command with a semicolon added at its end. Creating
    // both objects here plays the part of the script.
    if (text == "first <- in1; second <- in1;") {
      splus->frames["first"] = {{"1"}};
      splus->frames["second"] = {{"2"}};
    }
    return prior(text, function);
  };
  const std::string stem = platform::toSlashPath(work) + "/qelNode" + std::to_string(script->key()) + ".";
  // The fake does not write what the save command would, so the files are laid out beforehand. One
  // output has a sheet and the other a dump, which covers both kinds of stored result.
  writeFile(stem + "first.sgr", "sheet");
  writeFile(stem + "second.sdd", "dump");
  ASSERT_TRUE(run(script));

  EXPECT_TRUE(sent("in1 <- kbxReadBinDataSheetToSplus("));
  const std::string save = "kbxSaveSScriptGS(\"" + stem + "\",c(\"first\",\"second\"));;";
  EXPECT_EQ(std::count(splus->commands.begin(), splus->commands.end(), save), 1);
  // Counts by prefix as well, so a second save with different arguments, such as one per output,
  // would be noticed.
  EXPECT_EQ(std::count_if(splus->commands.begin(), splus->commands.end(),
                          [](const std::string& c) { return c.rfind("kbxSaveSScriptGS(", 0) == 0; }),
            1);
  EXPECT_EQ(script->getMyResult(1)->storedOtherPathName(), stem + "first.sgr");
  EXPECT_EQ(script->getMyResult(2)->storedOtherPathName(), stem + "second.sdd");
  // Once saved, the output objects are removed from the session.
  EXPECT_FALSE(splus->frames.count("first"));
  EXPECT_FALSE(splus->frames.count("second"));
}

TEST_F(SplusNodeRunTest, AnSScriptOutputTheBodyDidNotMakeFailsTheRun) {
  qelNode* script = makeWithOutputs(35, {"o1", "o2"}, "s");
  link(script, data);
  bindInputs(script, {{data, 1, 1}});
  writeFile(script->myNodeSDefPathName(),
            "## S-Script\r\nfunction=S-Script\r\nkey=0\r\nicon_name=s\r\nmemo=s\r\n関数名=S-Script\r\n"
            "タイプ=S-スクリプト\r\n入力テーブル名=in1\r\n出力テーブル名=o1,o2\r\n定義=\r\n$$$start\r\n"
            "o1 <- in1\r\n$$$end\r\n");
  auto prior = splus->handler;
  splus->handler = [this, prior](const std::string& text, bool function) -> std::optional<FakeSplus::Reply> {
    // Only o1 is created, so the second declared output, o2, is missing when the run looks for its
    // results.
    if (text == "o1 <- in1;") splus->frames["o1"] = {{"1"}};
    return prior(text, function);
  };
  EXPECT_FALSE(run(script));
  EXPECT_TRUE(printed("結果(o2)が作成されていません。"));
  // The output that was made is not kept either: one missing output fails the whole run, and
  // nothing is sent to be saved.
  EXPECT_FALSE(script->HasResult());
  EXPECT_FALSE(sent("kbxSaveSScriptGS("));
}

TEST_F(SplusNodeRunTest, WithoutS_PLUSTheS_PLUSKindsSayWhyAndOpenNothing) {
  // The fixture's own pointer keeps the fake object alive, so TearDown can still read its command
  // log after this.
  FakeSplus::uninstall();
  qelNode* sData = make(63, "sdata");
  sData->pathName.clear();
  // The report kind gets an S object data node as its parent, the other kinds the ordinary data
  // node.
  for (auto [kind, parent] : std::vector<std::pair<int32_t, qelNode*>>{
           {2, data}, {3, data}, {35, data}, {20, data}, {4, sData}}) {
    SCOPED_TRACE(kind);
    messages.clear();
    qelNode* n = under(kind, parent, "menuLm");
    EXPECT_FALSE(run(n, 1));
    // Comparing the whole list shows that each kind prints this one message and stops there, with
    // no follow-up error.
    EXPECT_EQ(messages, std::vector<std::string>{splusNode::kNoSplus});
  }
  EXPECT_TRUE(windowRecords.empty());
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(SplusNodeRunTest, S_PLUSIsIncludedWhenAnAncestorOnTheInputsIsAnS_PLUSKind) {
  qelNode* display = under(1, data);
  // Neither the display node nor its data parent is an S-PLUS kind, so the search up the inputs
  // ends with false.
  EXPECT_FALSE(splusNode::splusIsIncluded(*display));
  qelNode* menu = under(3, data, "menuLm");
  qelNode* below = under(1, menu);
  // The node itself counts, not only those above it. The next checks find the S-PLUS kind one step
  // up, first a menu function and then an S-Script.
  EXPECT_TRUE(splusNode::splusIsIncluded(*menu));
  EXPECT_TRUE(splusNode::splusIsIncluded(*below));
  EXPECT_TRUE(splusNode::splusIsIncluded(*under(1, under(35, data))));
}

}  // namespace
