// Script nodes run their definition through the script plug-in's call
// record; the plug-in is played by the progress-window service.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "RunFixture.h"
#include "ScriptEditorDouble.h"
#include "execution/DataNodeSetUp.h"
#include "execution/ScriptNodeRun.h"
#include "model/NodeIOData.h"
#include "framework/DllCallRecord.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;
using namespace execution;

namespace {

// Builds a definition in the info layout. The three arguments go in as they stand, so names must
// come joined by commas and body lines by CR LF. max_memory=1 differs from the fixture's 640,
// which lets a test see whether the run replaced it.
std::string infoDefinition(const std::string& inputs, const std::string& outputs, const std::string& body) {
  return "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=s\r\nmemo=s\r\n関数名=Script\r\n"
         "タイプ=スクリプト\r\n入力テーブル名=" + inputs + "\r\n出力テーブル名=" + outputs +
         "\r\n定義=\r\n$$$start\r\n" + body + "\r\n$$$end\r\nmax_memory=1\r\n";
}

// One plug-in call as it came in. The record is copied before the plug-in's answers overwrite its
// argument slots, and the two texts are read at that moment, because work files may be removed and
// sheets freed by the end of the run.
struct Call {
  DllCallRec record;
  std::string caption;
  std::string definition;  // the file strArg1 named, as it was during the run
  std::string firstInput;  // the sheet of lngArgs(0), as it was during the run
};

// Runs script nodes with runDll played by a lambda, which is steered by code, nOut, missing,
// outputSheets and syntaxOk and recorded in calls. Nodes with inputs read the one data node. The
// fields keep their values between runs inside one test, so a test with several cases sets or
// clears them itself.
class ScriptNodeRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dataNode::install();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    savedMemory = Module1::maxWorkMemory;
    Module1::maxWorkMemory = 640;
    // The plug-in: answers with `code` and one new sheet per output
    // (handle 0 for the outputs listed in `missing`).
    runServices().runDll = [this](DllCallRec& rec, const std::string& caption) {
      const auto in = rec.lngArgs.empty() ? server().sheets.end() : server().sheets.find(rec.lngArgs[0]);
      calls.push_back({rec, caption, platform::readFileBytes(rec.strArg1).value_or(""),
                       in == server().sheets.end() ? std::string() : in->second});
      // A syntax check reports through intArgs[0], 0 for correct and 1 for an error, with the
      // error text in a file named after the checked one plus .ans. The call itself succeeds in
      // both cases, so a caller must look at the slot.
      if (rec.funName == "exprParse") {
        rec.intArgs[0] = syntaxOk ? 0 : 1;
        if (!syntaxOk) platform::writeTextLines(rec.strArg1 + ".ans", {"3行目: 構文エラー"});
        return true;
      }
      // The exit code goes back through this file and not through the return value; code = 9900
      // writes script,9900.
      platform::writeTextLines(initGS::systemTemp + "/runDllResult.txt", {"script," + std::to_string(code)});
      // Output handles replace the arguments from slot 0 on, so an input handle there is gone
      // after the call. missing counts from 1: with nOut = 2 and missing = 2 the slots become 500
      // and 0.
      for (int j = 0; j < nOut; ++j) {
        rec.lngArgs[j] = missing == j + 1 ? 0 : 500 + j;
        if (rec.lngArgs[j] != 0)
          server().sheets[rec.lngArgs[j]] = outputSheets.count(j + 1) ? outputSheets[j + 1] : "made " + std::to_string(j + 1);
      }
      return true;
    };
    data = dataNode("in.csv");
    giveResult(data);
    testsupport::installScriptEditorDouble();
  }
  void TearDown() override {
    // The message hook captures the fixture and would outlive it unless cleared; runDll captures
    // it too and goes with the run services in RunFixture::TearDown.
    shellHooks::hooks().prtMessage = nullptr;
    nodeServices().setDataResultToBinary = nullptr;
    nodeServices().loadScriptDefinition = nullptr;
    testsupport::uninstallScriptEditorDouble();
    Module1::maxWorkMemory = savedMemory;
    RunFixture::TearDown();
  }

  // A Script node whose definition has the given inputs (bound to the data
  // node) and outputs.
  qelNode* scriptNode(int nIn, const std::vector<std::string>& outputs, const std::string& definition) {
    qelNode* s = make(34, "加工");
    std::vector<Binding> bindings;
    for (int i = 0; i < nIn; ++i) bindings.push_back({data, 1, 1});
    if (nIn > 0) link(s, data);
    bindInputs(s, bindings);
    s->myIoMatchInfo->setIOInfoOutput(outputs);
    // Sets how many sheets the plug-in makes for runs from here on, so the node made last decides.
    nOut = static_cast<int>(outputs.size());
    writeFile(s->myNodeExpressionDefPathName(), definition);
    return s;
  }
  // Calls the routine registered for the node's kind directly, without the flow's run procedure
  // around it. at() throws for a kind that has no routine, which fails the test.
  bool runNode(qelNode* n) {
    int16_t flag = 0;
    return runServices().kindRoutines.at(n->capType)(*n, flag);
  }

  std::vector<Call> calls;
  qelNode* data = nullptr;
  int code = 0, nOut = 1, missing = 0;
  std::map<int, std::string> outputSheets;  // sheet texts of outputs 1.. the plug-in makes
  int32_t savedMemory = 0;
  bool syntaxOk = true;
};

TEST_F(ScriptNodeRunTest, AScriptRunsThroughThePluginAndTakesItsSheets) {
  const std::string def = infoDefinition("table", "result", "result = table;");
  qelNode* s = scriptNode(1, {"result"}, def);
  ASSERT_TRUE(runNode(s));

  ASSERT_EQ(calls.size(), 1u);  // an input: no syntax check
  const DllCallRec& rec = calls[0].record;
  EXPECT_EQ(rec.funName, "script");
  EXPECT_EQ(rec.dllPath, initGS::systemCmd + "/ScriptPlug.dll");
  EXPECT_EQ(rec.intArgs.at(0), 1);
  EXPECT_EQ(rec.lngLen, 2);
  EXPECT_NE(rec.lngArgs.at(0), 0);  // the input sheet
  EXPECT_EQ(rec.strArg2, "");
  EXPECT_EQ(calls[0].caption, "スクリプト (加工) 実行");
  // The plug-in reads a copy carrying the current memory setting; the
  // node's own definition is left as it was.
  EXPECT_NE(rec.strArg1, s->myNodeExpressionDefPathName());
  EXPECT_NE(calls[0].definition.find("\r\nmax_memory=640\r\n"), std::string::npos);
  EXPECT_EQ(calls[0].definition.find("max_memory=1\r\n"), std::string::npos);
  EXPECT_EQ(readFile(s->myNodeExpressionDefPathName()), def);

  auto r = s->getMyResult(1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->getDataSheetP(), 500);
  EXPECT_EQ(readFile(s->myNodeQdtPathName1()), "made 1");  // kept as a file
  EXPECT_EQ(messages.front(), "スクリプト(加工)が開始...");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "スクリプト(加工)の実行が終了しました。"), messages.end());
  // The input sheet was handed over to the run.
  EXPECT_EQ(data->getMyResult(1)->getDataSheetP(), 0);
}

TEST_F(ScriptNodeRunTest, FailuresOfTheRunLeaveTheNodeWithoutResult) {
  struct Case {
    const char* what;
    int code, missing;
    std::vector<std::string> boxes;
  };
  // An error code ends the run with no box shown. With missing = 2 the first sheet is made, yet
  // the node keeps neither result.
  for (const Case& c : std::vector<Case>{{"plug-in error", 9900, 0, {}},
                                        {"second output not made", 0, 2, {"結果データシートが作成されませんでした。"}}}) {
    SCOPED_TRACE(c.what);
    platform::ScriptedMsgBox boxes;
    qelNode* s = scriptNode(1, {"a", "b"}, infoDefinition("t", "a,b", "a = t; b = t;"));
    code = c.code;
    missing = c.missing;
    EXPECT_FALSE(runNode(s));
    EXPECT_EQ(boxes.texts(), c.boxes);
    EXPECT_FALSE(s->HasResult());
  }
}

TEST_F(ScriptNodeRunTest, ADefinitionThatNoLongerFitsTheNodeDoesNotRun) {
  // The definition names two inputs while the node has one bound, and the later one names two
  // outputs for a node with one. Both are refused by comparing counts before the plug-in is
  // called.
  qelNode* s = scriptNode(1, {"result"}, infoDefinition("t,u", "result", "result = t;"));
  EXPECT_FALSE(runNode(s));
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "スクリプト(加工)の入力テーブル数と実引数が一致しません。編集で再指定して下さい。"),
            messages.end());

  qelNode* t = scriptNode(1, {"result"}, infoDefinition("t", "r1,r2", "r1 = t;"));
  EXPECT_FALSE(runNode(t));
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "スクリプト(加工)の入力テーブル数と実結果が一致しません。編集で再指定して下さい。"),
            messages.end());
}

TEST_F(ScriptNodeRunTest, AnOlderBlockDefinitionIsSavedInTheInfoLayoutBeforeItRuns) {
  const std::string block =
      "Begin of NodeSpecDefineFormData\r\n-\r\n旧加工\r\n-\r\n1\r\n-\r\ntable\r\n-\r\n\r\n-\r\n1\r\n-\r\n"
      "result\r\n-\r\n-\r\nresult = table;\r\n// second line\r\nEnd of LineList\r\n-\r\n2\r\n"
      "End of NodeSpecDefineFormData\r\n";
  // The double reads the block layout and hands formRun a formSave that writes the same content
  // back to the same path. The file read below is therefore in the info layout, and so is the copy
  // the plug-in got.
  qelNode* s = scriptNode(1, {"result"}, block);
  ASSERT_TRUE(runNode(s));
  auto def = scriptNode::readDefinitionFile(s->myNodeExpressionDefPathName());
  ASSERT_TRUE(def);
  EXPECT_TRUE(def->infoLayout);
  EXPECT_EQ(def->type, scriptNode::kScript);
  EXPECT_EQ(def->inputs, std::vector<std::string>{"table"});
  EXPECT_EQ(def->outputs, std::vector<std::string>{"result"});
  EXPECT_EQ(def->body, "result = table;\r\n// second line");
  EXPECT_NE(calls.at(0).definition.find("タイプ=スクリプト"), std::string::npos);
}

TEST_F(ScriptNodeRunTest, ANodeTakesItsInputAndOutputNamesFromItsDefinition) {
  qelNode* s = make(34, "加工");
  writeFile(s->myNodeExpressionDefPathName(), infoDefinition("left,right", "joined", "joined = left;"));
  s->myIoMatchInfo->initAsSFunc();
  EXPECT_EQ(s->myIoMatchInfo->m_nInput, 2);
  EXPECT_EQ(s->myIoMatchInfo->getMyInputName(2), "right");
  ASSERT_EQ(s->myIoMatchInfo->m_nOutput, 1);
  EXPECT_EQ(s->myIoMatchInfo->getMyOutputName(1), "joined");
}

TEST_F(ScriptNodeRunTest, AScriptWithoutInputsIsCheckedFirst) {
  qelNode* s = scriptNode(0, {"made"}, infoDefinition("", "made", "made = {1:3};"));
  ASSERT_TRUE(runNode(s));
  ASSERT_EQ(calls.size(), 2u);
  // The check receives 0 inputs and 1 table name, and its file holds the bare body, not the whole
  // definition. The script call follows once intArgs[0] has come back as 0.
  const DllCallRec& check = calls[0].record;
  EXPECT_EQ(check.funName, "exprParse");
  EXPECT_EQ(check.dllPath, initGS::systemCmd + "/Norvex.dll");
  EXPECT_EQ(calls[0].caption, "Syntax Check");
  EXPECT_EQ(check.lngArgs.at(0), 0);
  EXPECT_EQ(check.lngArgs.at(1), 1);
  EXPECT_EQ(check.strArg2, "made");
  EXPECT_EQ(calls[0].definition, "made = {1:3};");
  EXPECT_EQ(calls[1].record.funName, "script");

  // A syntax error stops the run with the engine's first answer line.
  calls.clear();
  syntaxOk = false;
  EXPECT_FALSE(runNode(s));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(messages.back(), "スクリプト(加工)の実行が終了しました。");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "3行目: 構文エラー"), messages.end());
  // The checked text and the engine's answer are temporary files.
  const std::string checked = calls[0].record.strArg1;
  EXPECT_FALSE(fs::exists(checked));
  EXPECT_FALSE(fs::exists(checked + ".ans"));
}

// The run's small work files (the definition's copy, the text of a script
// without inputs to check) with the temp folder on a full disk (a small file
// system of this process's own mount namespace): the run fails in one line
// by the node's name and the reason, and nothing runs.
TEST_F(ScriptNodeRunTest, AWorkFileTheDiskRefusesIsToldOnceByTheNode) {
  // The temp folder is process-wide and has to be put back on both ways out, the skip and the
  // normal end.
  const std::string savedTemp = initGS::systemTemp;
  initGS::systemTemp = root + "/fulltemp";
  const testsupport::SmallDisk small(initGS::systemTemp, "64k");
  if (!small.mounted()) {
    initGS::systemTemp = savedTemp;
    GTEST_SKIP() << "no private mount on this machine";
  }
  testsupport::fillDiskTo(initGS::systemTemp + "/filler.bin", 0);
  struct Row {
    const char* what;
    int inputs;
  };
  for (const Row& row : {Row{"the definition's copy", 1}, Row{"the text to check", 0}}) {
    SCOPED_TRACE(row.what);
    // The number of inputs selects the file that fails first: with one it is the definition's
    // copy, with none the body written for the syntax check.
    qelNode* s = row.inputs ? scriptNode(1, {"result"}, infoDefinition("t", "result", "result = t;"))
                            : scriptNode(0, {"made"}, infoDefinition("", "made", "made = {1:3};"));
    s->name = "加工";
    messages.clear();
    calls.clear();
    EXPECT_FALSE(runNode(s));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(messages, (std::vector<std::string>{"スクリプト(加工)が開始...",
                                                  "加工：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。",
                                                  "スクリプト(加工)の実行が終了しました。"}));
    EXPECT_FALSE(s->HasResult());
  }
  initGS::systemTemp = savedTemp;
}

TEST_F(ScriptNodeRunTest, KindsThatNeedSplusOrRSayWhyTheyDoNotRun) {
  struct Case {
    int32_t kind;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{2, "SPLUS が起動されていません。"},
                                        {3, "SPLUS が起動されていません。"},
                                        {35, "SPLUS が起動されていません。"},
                                        {20, "SPLUS が起動されていません。"},
                                        {71, "R を起動することができません。"}}) {
    SCOPED_TRACE(c.kind);
    messages.clear();
    qelNode* n = make(c.kind, "統計");
    ASSERT_TRUE(link(n, data));
    bindInputs(n, {{data, 1, 1}});
    n->myIoMatchInfo->setIOInfoOutput({"result"});
    // Kind 71 alone gets a definition file, made from the Script one by changing its first line
    // and its type line. ## Script is nine characters long, and the second find runs after the
    // first replace has shifted the text.
    if (c.kind == 71) {
      std::string def = infoDefinition("table", "result", "result <- table");
      def.replace(def.find("## Script"), 9, "## R-Script");
      def.replace(def.find("タイプ=スクリプト"), std::string("タイプ=スクリプト").size(), "タイプ=R-スクリプト");
      writeFile(n->myNodeRDefPathName(), def);
    }
    EXPECT_FALSE(runNode(n));
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end());
    EXPECT_TRUE(calls.empty());
  }
}

}  // namespace

namespace {

// Exchanges the last extension alone: /w/売上.1.qdt has the stem 売上.1 and gives /w/売上.1.qModel.
std::string modelBeside(const std::string& qdt) {
  const fs::path p(qdt);
  return (p.parent_path() / p.stem()).string() + ".qModel";
}

TEST_F(ScriptNodeRunTest, AModelTravelsAsTheTableOfItsFileAndComesBackBesideTheResult) {
  // The parent's result is a model placeholder with its model file beside it.
  writeFile(data->myNodeQdtPathName1(), "A1\r\nModel\r\n***\r\n");
  const std::string parentModel = modelBeside(data->myNodeQdtPathName1());
  writeFile(parentModel, "model of data");
  // The script answers with a table naming a model file of its own.
  const std::string made = root + "/made.QMODEL";
  writeFile(made, "model made");
  outputSheets[1] = "A1\r\nModel\r\n" + made + "\r\n";
  qelNode* s = scriptNode(1, {"result"}, infoDefinition("table", "result", "result = table;"));
  writeFile(modelBeside(s->myNodeQdtPathName1()), "stale model");
  ASSERT_TRUE(runNode(s));

  ASSERT_EQ(calls.size(), 1u);
  // The third line *** of the placeholder has become the path of the model file, with forward
  // slashes, since the plug-in gets a table and has to learn from it where the model is.
  EXPECT_EQ(calls[0].firstInput, "A1\r\nModel\r\n" + platform::toSlashPath(parentModel) + "\r\n");
  EXPECT_EQ(readFile(modelBeside(s->myNodeQdtPathName1())), "model made");
  auto r = s->getMyResult(1);
  ASSERT_TRUE(r);
  // The node's result is another sheet, holding the placeholder without a path; the plug-in's
  // sheet 500 served to carry the file name back.
  EXPECT_NE(r->getDataSheetP(), 500);
  EXPECT_EQ(server().sheets.count(500), 0u);  // the script's own table is freed
  EXPECT_EQ(readFile(s->myNodeQdtPathName1()), "A1\r\nModel\r\n***\r\n");
}

TEST_F(ScriptNodeRunTest, TablesThatOnlyLookLikeModelsStayAsTheyAre) {
  struct Case {
    const char* what;
    std::string parentSheet;  // the parent's result
    bool parentModelFile;
    std::string resultSheet;  // what the script answers
  };
  const std::string notAModel = root + "/model.txt";
  writeFile(notAModel, "text");
  // Each case spoils the match both ways, in the parent's sheet and in the script's answer. Going
  // in, a model needs the cells Model and *** and a model file beside the sheet; coming back, it
  // needs Model and the path of an existing qModel file. model.txt exists but has the wrong
  // extension, while /nowhere/x.qModel has the right one but no file.
  for (const Case& c : std::vector<Case>{
           {"placeholder without its model file", "A1\r\nModel\r\n***\r\n", false, "A1\r\nModel\r\n/nowhere/x.qModel\r\n"},
           {"other second cell", "A1\r\nModel\r\nmore\r\n", true, "A1\r\nModel\r\n" + notAModel + "\r\n"},
           {"other first cell", "A1\r\nmodel\r\n***\r\n", true, "A1\r\nData\r\n***\r\n"},
           {"one row", "A1\r\nModel\r\n", true, "A1\r\nModel\r\n"}}) {
    SCOPED_TRACE(c.what);
    calls.clear();
    writeFile(data->myNodeQdtPathName1(), c.parentSheet);
    std::error_code ec;
    fs::remove(modelBeside(data->myNodeQdtPathName1()), ec);
    if (c.parentModelFile) writeFile(modelBeside(data->myNodeQdtPathName1()), "model");
    // giveResult overwrites the parent's file with the text sheet, so the case's table is written
    // again after it.
    giveResult(data);
    writeFile(data->myNodeQdtPathName1(), c.parentSheet);
    outputSheets[1] = c.resultSheet;
    qelNode* s = scriptNode(1, {"result"}, infoDefinition("table", "result", "result = table;"));
    ASSERT_TRUE(runNode(s));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].firstInput, c.parentSheet);
    EXPECT_EQ(s->getMyResult(1)->getDataSheetP(), 500);
    EXPECT_FALSE(fs::exists(modelBeside(s->myNodeQdtPathName1())));
  }
}

// The syntax check with the parents' output info files.
class SyntaxCheckTest : public ScriptNodeRunTest {
 protected:
  std::string infoFile(const std::string& name, const std::string& text) {
    const std::string p = path(name);
    writeFile(p, text);
    return p;
  }
  scriptNode::ScriptEditorState state(std::vector<std::string> inputs, std::vector<std::string> infos) {
    scriptNode::ScriptEditorState st;
    st.name = "s";
    st.inputs = std::move(inputs);
    st.outputs = {"r"};
    st.body = "r = a;";
    st.parentOutInfoPaths = std::move(infos);
    return st;
  }
};

TEST_F(SyntaxCheckTest, TheParentsColumnsGoWithTheCheck) {
  // The first line tells how many lines to pass over, then come the number of columns and one
  // name,type line for each. This file passes over two lines and yields x with type 2 and y with
  // type 1; the next passes over none and yields three columns.
  const std::string a = infoFile("a.ifo", "2\r\nskip\r\nskip\r\n2\r\nx,2\r\ny,1\r\n");
  const std::string b = infoFile("b.ifo", "0\r\n3\r\np,3\r\nq,1\r\n日本,2\r\n");
  ASSERT_TRUE(scriptNode::checkSyntax(state({"a", "b"}, {a, b})));
  ASSERT_EQ(calls.size(), 1u);
  const DllCallRec& rec = calls[0].record;
  // Inputs, output and then the columns in the order of the parents. Slot 0 holds the 2 inputs and
  // slot 1 the 3 tables with r included; the type codes follow the columns, 2, 1 for a and 3, 1, 2
  // for b.
  EXPECT_EQ(rec.strArg2, "a,b,r,x,y,p,q,日本");
  EXPECT_EQ(rec.lngArgs.at(0), 2);
  EXPECT_EQ(rec.lngArgs.at(1), 3);
  ASSERT_GE(rec.intArgs.size(), 6u);  // room for every type code
  EXPECT_EQ(std::vector<int16_t>(rec.intArgs.begin(), rec.intArgs.begin() + 5), (std::vector<int16_t>{2, 1, 3, 1, 2}));
  EXPECT_EQ(calls[0].definition, "r = a;");
  EXPECT_FALSE(fs::exists(rec.strArg1));
}

TEST_F(SyntaxCheckTest, MissingOrBrokenInfoFilesStopTheCheck) {
  const std::string zero = infoFile("zero.ifo", "0\r\n0\r\n");
  const std::string broken = infoFile("broken.ifo", "1\r\nskip\r\n2\r\nx,2\r\n");
  const std::string text = infoFile("text.ifo", "one\r\n");
  struct Case {
    std::vector<std::string> inputs, infos;
    std::string box;
  };
  for (const Case& c : std::vector<Case>{
           {{"a"}, {}, "入力情報ファイルが不足しています"},
           {{"a", "b"}, {zero}, "入力情報ファイルが不足しています"},
           {{"a"}, {""}, "入力情報ファイルが不足しています"},
           {{"a"}, {path("none.ifo")}, "入力情報ファイル(" + path("none.ifo") + ")が存在しません。"},
           {{"a"}, {zero}, "情報ファイル " + zero + " の列数が０となっています。"},
           {{"a"}, {broken}, "情報ファイル " + broken + " のフォーマットが正しくありません。"},
           {{"a"}, {text}, "情報ファイル " + text + " のフォーマットが正しくありません。"}}) {
    SCOPED_TRACE(c.box);
    platform::ScriptedMsgBox boxes;
    EXPECT_FALSE(scriptNode::checkSyntax(state(c.inputs, c.infos)));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.box});
  }
  EXPECT_TRUE(calls.empty());

  platform::ScriptedMsgBox boxes;
  scriptNode::ScriptEditorState none = state({}, {});
  // state() puts r into the outputs, so they have to be emptied for the case with neither inputs
  // nor outputs.
  none.outputs.clear();
  EXPECT_FALSE(scriptNode::checkSyntax(none));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"入・出力が指定されていないものがエラーです"});
}

}  // namespace
