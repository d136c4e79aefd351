// The prediction node's run through a recording double of its dialog: the
// input check, the dialog's branches, the outputs the dialog names, the
// result sheets of the call record and the files put back after a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "RunFixture.h"
#include "dialogs/prep/NodeDialog.h"
#include "execution/AssociationTextRun.h"
#include "execution/MethodRun.h"
#include "execution/PredictNodeRun.h"
#include "execution/WholeRun.h"
#include "model/NodeIOData.h"
#include "framework/DllCallRecord.h"
#include "platform/Encoding.h"
#include "system/ShellHooks.h"

namespace fs = std::filesystem;
using namespace execution;

namespace {

// Records the calls the run makes; a run writes the node's files as a real
// one would, and answers with the outputs and handles it was given.
class PredictDouble : public nodedlg::NodeDialog, public PredictionNodeDialog {
 public:
  void initEnvSet() override {}
  // The plain loader answers false, so this double can be loaded through loadPrediction only.
  bool loadObject(NodeIOData*, const std::string&, const std::string&, bool) override { return false; }
  bool loadPrediction(const std::string& infoPath, bool parflg) override {
    loads.push_back(infoPath);
    loadedParflg = parflg;
    return acceptLoad;
  }
  // Files are written and the handles put into the call record before the answer is given, so the
  // caller finds both on return. The return value and runSucceeded are set separately, which lets
  // a test tell a refused run from one that ran and failed.
  bool run(bool withShow) override {
    runs.push_back(withShow);
    for (const auto& [path, text] : writes) platform::writeFileBytes(path, text);
    call_.lngArgs = handles;
    call_.lngLen = static_cast<int32_t>(handles.size());
    succ = succeeds;
    return runAnswers;
  }
  bool runSucceeded() const override { return succ; }
  std::vector<std::string> outputNames() const override { return outputs; }

  std::vector<std::string> loads;
  std::vector<bool> runs;
  // loadedParflg starts as true so that a false seen later must have come from the call. succ
  // starts as false and changes only when run is called.
  bool loadedParflg = true, acceptLoad = true, succeeds = true, runAnswers = true, succ = false;
  std::vector<std::string> outputs{"result"};
  std::vector<int32_t> handles;
  std::vector<std::pair<std::string, std::string>> writes;
};

// Calls the registered routine of kind 31 on a node with a trained model and a data node as
// parents, both already holding results. The dialog is a member of the fixture, so the same double
// answers each request and its records can be read after the run.
class PredictNodeRunTest : public RunFixture {
 protected:
  // The base set-up comes first, and the hooks are laid over what it prepared. The method services
  // are reset to defaults before the three used here are filled in.
  void SetUp() override {
    RunFixture::SetUp();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    methodRunServices() = MethodRunServices{};
    // Hands out the address of a member, so nobody may delete it. The release service below only
    // counts, which is enough to check that a form was given back.
    methodRunServices().getNodeForm = [this](int32_t kind, bool newInstance) -> nodedlg::NodeDialog* {
      asked.emplace_back(kind, newInstance);
      return &dialog;
    };
    methodRunServices().releaseNodeForm = [this](int32_t, nodedlg::NodeDialog*) { ++released; };
    // A shown dialog is played by running it with true at once. In dialog.runs true therefore
    // stands for shown and false for run on stored parameters.
    methodRunServices().showModal = [this](nodedlg::NodeDialog& f) {
      ++shown;
      f.run(true);
    };
    model = makeWithOutputs(29, {"model"}, "学習");
    giveResult(model);
    data = dataNode("in.csv");
    giveResult(data);
    predict = make(31, "予測");
    ASSERT_TRUE(link(predict, model));
    ASSERT_TRUE(link(predict, data));
    predict->saveResultToQdt = true;
  }
  // The lambdas hold this, so they must be gone before the fixture object is destroyed.
  void TearDown() override {
    methodRunServices() = MethodRunServices{};
    shellHooks::hooks().prtMessage = nullptr;
    dialog.callRecord().lngArgs.clear();
    dialog.callRecord().lngLen = 0;
    RunFixture::TearDown();
  }
  // Goes straight to the routine and passes over the checks and parent runs of nodeRun::run. The
  // lookup with at throws if no routine is registered for the kind.
  bool runPredict(int16_t flag = 0) { return execution::runServices().kindRoutines.at(31)(*predict, flag); }
  std::vector<std::string> outputsOf(const qelNode* n) const {
    std::vector<std::string> names;
    for (int i = 1; i <= n->myIoMatchInfo->m_nOutput; ++i) names.push_back(n->myIoMatchInfo->getMyOutputName(i));
    return names;
  }

  PredictDouble dialog;
  std::vector<std::pair<int32_t, bool>> asked;
  int released = 0, shown = 0;
  qelNode *model = nullptr, *data = nullptr, *predict = nullptr;
};

TEST_F(PredictNodeRunTest, OneInputIsRefusedBeforeAnyDialog) {
  qelNode* alone = make(31, "単独");
  ASSERT_TRUE(link(alone, data));
  // The inputs of this kind follow the parents, so one link gives one input, which is one short of
  // the two it needs.
  ASSERT_EQ(alone->myIoMatchInfo->m_nInput, 1);
  int16_t flag = 0;
  EXPECT_FALSE(execution::runServices().kindRoutines.at(31)(*alone, flag));
  EXPECT_EQ(messages, std::vector<std::string>{"予測への入力は最低２つを選択して下さい"});
  // The refusal must come before a form is requested, otherwise there would also be one to
  // release.
  EXPECT_TRUE(asked.empty());
}

TEST_F(PredictNodeRunTest, DialogShownOrRunByTheParametersThatExist) {
  const std::string info = predict->getMyInfoFullPath();
  struct Case {
    const char* what;
    int16_t flag;
    bool infoFile, preFile;
    std::vector<bool> runs;
    bool newInstance, parameterMode;
  } cases[] = {
      {"stored parameters", 0, true, false, {false}, false, false},
      {"older pre file", 0, false, true, {false}, false, false},
      {"no parameters", 0, false, false, {true}, false, true},
      {"parameter setting", 1, true, false, {true}, true, true},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // The error code overload keeps a missing file from throwing, as neither file need exist at
    // the start of a row.
    fs::remove(info, ec);
    // The older file has the same path with its three-letter extension replaced by pre.
    fs::remove(info.substr(0, info.size() - 3) + "pre", ec);
    if (c.infoFile) writeFile(info, "##predict\r\n");
    if (c.preFile) writeFile(info.substr(0, info.size() - 3) + "pre", "old\r\n");
    dialog.runs.clear();
    asked.clear();
    // Set by hand to agree with the flag, since the routine is called without nodeRun::run.
    predict->setPar = c.flag > 0;
    EXPECT_TRUE(runPredict(c.flag)) << c.what;
    EXPECT_EQ(dialog.runs, c.runs) << c.what;
    EXPECT_EQ(dialog.loads.back(), info) << c.what;
    EXPECT_FALSE(dialog.loadedParflg) << c.what;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(int32_t{31}, c.newInstance)) << c.what;
    // In the row without parameters the flag is 0 and setPar starts as false. Finding neither
    // file, the routine shows the dialog and leaves setPar true, but does not ask for a new
    // instance.
    EXPECT_EQ(predict->setPar, c.parameterMode) << c.what;
    EXPECT_EQ(dialog.myQelnode, predict);
  }
  // One release for each of the four rows, so each form that was asked for was also given back.
  EXPECT_EQ(released, 4);
}

TEST_F(PredictNodeRunTest, ReorderedNamesReplaceTheOutputsAndTheChildrenFollow) {
  predict->myIoMatchInfo->setIOInfoOutput({"result", "agreement"});
  qelNode* child = make(10, "抽出");
  child->myIoMatchInfo->setIOInfoInput({"agreement"});
  ASSERT_TRUE(link(child, predict));
  // The link matched the child's input by name, and agreement is the second output at this point.
  ASSERT_EQ(child->myIoMatchInfo->getParentOutputNumber(1), 2);

  writeFile(predict->getMyInfoFullPath(), "##predict\r\n");
  dialog.outputs = {"agreement", "result"};
  server().sheets[7] = "agreement,n\n1,2\n";
  // Handles go by output number: output 1 arrives as sheet 7, and the 0 says that output 2 has no
  // sheet and is to be taken from its file.
  dialog.handles = {7, 0};
  ASSERT_TRUE(runPredict());

  EXPECT_EQ(outputsOf(predict), (std::vector<std::string>{"agreement", "result"}));
  // The child keeps following agreement, not the number. The name moved from place 2 to place 1,
  // so the binding goes from 2 to 1.
  EXPECT_EQ(child->myIoMatchInfo->getParentOutputNumber(1), 1);
  EXPECT_TRUE(child->ioMatchingIsFixed());
  // Output 1 came as a sheet and is kept as its file; output 2 is its file.
  auto first = predict->getMyResult(1), second = predict->getMyResult(2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->getDataSheetP(), 7);
  EXPECT_EQ(readFile(predict->myNodeQdtPathName("agreement")), "agreement,n\n1,2\n");
  EXPECT_EQ(second->getDataSheetP(), 0);
  EXPECT_EQ(second->storedQdtPathName(), predict->myNodeQdtPathName("result"));
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_EQ(std::get<0>(flow.resultMarks.back()), predict->key());
}

TEST_F(PredictNodeRunTest, SameNamesKeepTheOutputsAndTheChildrenAsTheyAre) {
  predict->myIoMatchInfo->setIOInfoOutput({"result", "agreement"});
  qelNode* child = make(10, "抽出");
  child->myIoMatchInfo->setIOInfoInput({"agreement"});
  ASSERT_TRUE(link(child, predict));
  // This contradicts the names on purpose. Matching by name again would move the binding to output
  // 2, so a value still at 1 shows that the children were left alone.
  child->myIoMatchInfo->bindInput(1, predict, 1, 1);  // bound by hand to the other output
  writeFile(predict->getMyInfoFullPath(), "##predict\r\n");
  dialog.outputs = {"result", "agreement"};
  ASSERT_TRUE(runPredict());
  EXPECT_EQ(outputsOf(predict), (std::vector<std::string>{"result", "agreement"}));
  EXPECT_EQ(child->myIoMatchInfo->getParentOutputNumber(1), 1);
  // No handles were set, so the result of output 2 must be its qdt file.
  EXPECT_EQ(predict->getMyResult(2)->storedQdtPathName(), predict->myNodeQdtPathName("agreement"));
}

// A failure, as node runs take it (kept whole or dropped whole), leaves no
// table the run wrote, the node's earlier result and its outputs.
TEST_F(PredictNodeRunTest, AFailureLeavesNoTableOfTheRunAndKeepsTheResultAndOutputs) {
  writeFile(predict->getMyInfoFullPath(), "##predict\r\n");
  const auto outputsBefore = outputsOf(predict);
  // An empty result serves as a marker. It is compared by pointer below, so a new object with
  // equal content would not pass.
  auto resultBefore = std::make_shared<NodeIOData>();
  predict->setMyResult(1, resultBefore);
  const std::string table = predict->myNodeQdtPathName(outputsBefore[0]);

  // Each row switches off one of the three answers and leaves the others true, so each way of
  // failing is tested alone.
  struct Case {
    const char* what;
    bool succeeds, runAnswers, acceptLoad;
  } cases[] = {{"run reports failure", false, true, true},
               {"run refused", true, false, true},
               {"dialog does not load", true, true, false}};
  for (const auto& c : cases) {
    dialog.succeeds = c.succeeds;
    dialog.runAnswers = c.runAnswers;
    dialog.acceptLoad = c.acceptLoad;
    // These names differ from the node's outputs. If a failed run still took them over, the
    // comparison with outputsBefore would show it.
    dialog.outputs = {"summary", "recall"};
    // The partial table goes to the very path where output 1 is kept, so it would look like a
    // finished result if it stayed.
    dialog.writes = {{table, "partial"}};
    // runWholeOrNone is part of what is tested: it wraps the routine the way a node run does and
    // puts the node back after a false answer.
    EXPECT_FALSE(execution::runWholeOrNone(*predict, [&] { return runPredict(); })) << c.what;
    EXPECT_FALSE(fs::exists(table)) << c.what;
    EXPECT_EQ(outputsOf(predict), outputsBefore) << c.what;
    EXPECT_EQ(predict->getMyResult(1), resultBefore) << c.what;
  }
}

// A result table the disk refuses fails the run: told once, in the node's
// one line with the reason, never by the table's file; the node keeps no
// result, and its sheets go from the data store, which would hold the disk.
TEST_F(PredictNodeRunTest, AResultTableTheDiskRefusesIsToldOnceByTheNodeAndNoResultIsKept) {
  writeFile(predict->getMyInfoFullPath(), "##predict\r\n");
  dialog.outputs = {"agreement", "result"};
  server().sheets[7] = "agreement,n\n1,2\n";
  server().sheets[8] = "result\n1\n";
  dialog.handles = {7, 8};
  // ENOSPC is the system's error for a full disk. The reason in parentheses in the expected
  // message is derived from it.
  server().refuseWrites = ENOSPC;
  predict->name = "予測";
  messages.clear();
  EXPECT_FALSE(runPredict());
  EXPECT_EQ(messages, std::vector<std::string>{"予測：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"});
  EXPECT_FALSE(predict->getMyResult(1));
  EXPECT_FALSE(predict->getMyResult(2));
  // Both sheets must be freed, also the second one, although the table of the first could already
  // not be written.
  EXPECT_EQ(server().freed, (std::vector<int32_t>{7, 8}));
  EXPECT_FALSE(fs::exists(predict->myNodeQdtPathName("agreement")));
}

}  // namespace

namespace {

// The association dialog on text files: records what it was given and, when
// run, writes the answer file and the output files it is told to.
class AssociationDouble : public AssociationTextDialog {
 public:
  bool loadSObject(const std::string& info, const std::vector<std::string>& out,
                   const std::vector<std::string>& in) override {
    infoText = info;
    outputs = out;
    inputs = in;
    return true;
  }
  // The answer file lies beside the first output with the last three characters replaced by ans,
  // so outputs must not be empty here. With code 0 its first line is assc,0.
  bool run(bool withShow) override {
    runs.push_back(withShow);
    const std::string answer = outputs[0].substr(0, outputs[0].size() - 3) + "ans";
    platform::writeFileBytes(answer, "assc," + std::to_string(code) + "\r\n\r\n\r\n");
    // The smaller of the number of outputs and written decides how many files appear. The default
    // of 99 covers all outputs in use, and 1 leaves out the second file.
    for (size_t j = 0; j < outputs.size() && j < written; ++j) platform::writeFileBytes(outputs[j], "rule,support\r\n");
    return true;
  }
  void showModal() override { run(true); }
  void unload() override { ++unloads; }
  std::string infoText = "x";
  std::vector<std::string> outputs, inputs;
  std::vector<bool> runs;
  int code = 0, unloads = 0;
  size_t written = 99;
};

}  // namespace

TEST_F(PredictNodeRunTest, AssociationOnTextFilesTakesEveryOutputFile) {
  qelNode* assoc = makeWithOutputs(14, {"rules", "items"}, "相関");
  qelNode* source = make(10, "抽出");
  const std::string text = path("source.csv");
  writeFile(text, "a,b\r\n1,2\r\n");
  // The source gets a result with only a text path, which is the form this run reads its input
  // from.
  auto r = std::make_shared<NodeIOData>();
  r->setTxtPathName(text);
  source->setMyResult(1, r);
  ASSERT_TRUE(link(assoc, source));
  writeFile(assoc->getMyInfoFullPath(), "##assc\r\n");

  AssociationDouble textDialog;
  ASSERT_TRUE(predictNode::runAssociation(*assoc, textDialog)) << testing::PrintToString(messages);
  EXPECT_EQ(textDialog.infoText, "");
  EXPECT_EQ(textDialog.inputs, std::vector<std::string>{text});
  EXPECT_EQ(textDialog.outputs, (std::vector<std::string>{assoc->myNodeTextPathName("rules"),
                                                      assoc->myNodeTextPathName("items")}));
  // The info file written above supplies the parameters, so the dialog is run once without being
  // shown.
  EXPECT_EQ(textDialog.runs, std::vector<bool>{false});
  EXPECT_EQ(assoc->getMyResult(2)->getTxtPathName(), assoc->myNodeTextPathName("items"));
  // The node's own path ends up at the file of its last output, here items and not rules.
  EXPECT_EQ(assoc->pathName, assoc->myNodeTextPathName("items"));

  // One output file missing, as node runs take it: the run wrote over the
  // earlier text, so none of the earlier outputs stays, nor a result.
  fs::remove(assoc->myNodeTextPathName("items"));
  textDialog.written = 1;
  EXPECT_FALSE(execution::runWholeOrNone(*assoc, [&] { return predictNode::runAssociation(*assoc, textDialog); }));
  EXPECT_FALSE(assoc->getMyResult(1));
  EXPECT_FALSE(assoc->getMyResult(2));
  EXPECT_FALSE(fs::exists(assoc->myNodeTextPathName("rules")));

  // An input without a text file.
  source->setMyResult(1, nullptr);
  messages.clear();
  EXPECT_FALSE(predictNode::runAssociation(*assoc, textDialog));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "関数" + source->name + "の結果" + source->myIoMatchInfo->getMyOutputName(1) + "を開けません。");
}
