// The checks before a run: matched and bound inputs, folder inputs, merge
// input mixes, model input counts and running without parents.
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "execution/NodeRun.h"

using namespace execution;

// Nodes of chosen kinds are wired to folder and file parents, and the check methods of nodeRun are
// asked directly whether a run may start. One test goes through nodeRun::run instead, to show that
// a refusal comes before a routine is called. A refusal is judged by the answer together with the
// exact messages, since some checks refuse without a word. Where one rule has many combinations, a
// table of cases is walked with SCOPED_TRACE naming the failing row.
class PreRunCheckTest : public RunFixture {
 protected:
  // A node of the kind whose inputs 1..n are bound to output 1 of the given
  // parents in order.
  qelNode* fedBy(int32_t kind, const std::vector<qelNode*>& parents) {
    qelNode* n = make(kind, "N");
    std::vector<Binding> bindings;
    // Inputs count from 1 and the vector from 0. Two parents therefore give {first, 1, 1} and
    // {second, 2, 1}.
    for (size_t i = 0; i < parents.size(); ++i) {
      EXPECT_TRUE(link(n, parents[i]));
      bindings.push_back({parents[i], static_cast<int32_t>(i) + 1, 1});
    }
    bindInputs(n, bindings);
    return n;
  }
  qelNode* folder() { return make(25, "F"); }
  // The size of the node list goes into the file name, so with three nodes present the file is
  // d3.csv.
  qelNode* file() { return dataNode("d" + std::to_string(nodes.size()) + ".csv"); }
};

TEST_F(PreRunCheckTest, MergeInputMixes) {
  struct Case {
    int folders, files;
    const char* message;  // nullptr: passes
  } cases[] = {
      {1, 1, "マージへは、フォルダとファイルは同時に入力できません。"},
      {2, 0, "マージへは、２つ以上のフォルダは同時に入力できません。"},
      {0, 1, "マージへの入力データは2つ以上必要です。"},
      {1, 0, nullptr},
      {0, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.folders) + " folders, " + std::to_string(c.files) + " files");
    // The cases share one fixture, so the messages of the previous row must go before the count is
    // checked.
    messages.clear();
    std::vector<qelNode*> parents;
    for (int i = 0; i < c.folders; ++i) parents.push_back(folder());
    for (int i = 0; i < c.files; ++i) parents.push_back(file());
    // Folders were added first, so they take the lower input numbers. In the mixed row the folder
    // is input 1 and the file input 2.
    qelNode* merge = fedBy(18, parents);
    EXPECT_EQ(nodeRun::checkInputMatching(*merge), c.message == nullptr);
    if (c.message) {
      // Exactly one message is expected, even for a row that might break more than one rule.
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.message);
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST_F(PreRunCheckTest, MergeRunWithFolderAndFileIsRefusedBeforeAnythingRuns) {
  qelNode* merge = fedBy(18, {folder(), file()});
  int16_t flag = 0;
  EXPECT_FALSE(nodeRun::run(*merge, flag));
  EXPECT_EQ(messages.back(), "マージへは、フォルダとファイルは同時に入力できません。");
  EXPECT_TRUE(runs.empty());
}

TEST_F(PreRunCheckTest, ThreeFolderInputsAreRefusedTwoAreNot) {
  qelNode* two = fedBy(11, {folder(), folder()});
  EXPECT_TRUE(nodeRun::checkInputMatching(*two));
  // Three is the first refused number for this kind. The limit differs from the merge's, which
  // already refuses two folders.
  qelNode* three = fedBy(11, {folder(), folder(), folder()});
  EXPECT_FALSE(nodeRun::checkInputMatching(*three));
  EXPECT_EQ(messages.back(), "２つ以上のフォルダデータは実行できません。");
}

// An unbound input is refused with the caption; a node linked to no parent
// says beside it that it has no input.
TEST_F(PreRunCheckTest, UnboundInputIsRefusedWithTheCaption) {
  using Lines = std::vector<std::string>;
  qelNode* a = file();
  qelNode* halfBound = fedBy(11, {a});
  // Replacing the input list after fedBy leaves two inputs, of which only the first is bound again
  // below.
  halfBound->myIoMatchInfo->setIOInfoInput({"in1", "in2"});
  halfBound->myIoMatchInfo->bindInput(1, a, 1, 1);
  // The matching is marked as fixed, so the refusal has to come from looking at the bindings
  // themselves and not from this flag.
  halfBound->myIoMatchInfo->set_machingFixedFlg(true);
  qelNode* alone = fedBy(11, {});
  alone->myIoMatchInfo->setIOInfoInput({"in1"});
  alone->myIoMatchInfo->set_machingFixedFlg(true);
  for (const auto& [node, lines] : std::vector<std::pair<qelNode*, Lines>>{
           {halfBound, {"入出力マッチング(N)が失敗しました"}},
           {alone, {"入出力マッチング(N)が失敗しました", "「N」親アイコンからの入力がありません。"}}}) {
    messages.clear();
    EXPECT_FALSE(nodeRun::checkInputMatching(*node));
    EXPECT_EQ(messages, lines);
  }
}

TEST_F(PreRunCheckTest, SingleModelTakesOneInputSilently) {
  // Two files would satisfy a merge, but a node of kind 29 takes a single input, and the refusal
  // tells nothing.
  qelNode* nnet = fedBy(29, {file(), file()});
  EXPECT_FALSE(nodeRun::checkInputMatching(*nnet));
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(nodeRun::checkModelInputCount(*fedBy(29, {file()})));
  // False also means that the node is not of the kind the check is for. Callers cannot read it as
  // a wrong input count alone.
  EXPECT_FALSE(nodeRun::checkModelInputCount(*fedBy(11, {file()})));  // not a model kind
  EXPECT_FALSE(nodeRun::checkMergeInputs(*fedBy(11, {file(), file()})));  // not a merge
}

TEST_F(PreRunCheckTest, RunningWithoutParents) {
  struct Case {
    int32_t kind;
    int inputs;
    bool changeableInputs;
    bool may;
  } cases[] = {
      {34, 0, false, true},  {34, 1, false, false}, {71, 0, false, true}, {58, 0, false, true},
      {58, 1, false, false}, {36, 2, false, true},  {51, 0, false, true}, {64, 0, false, true},
      {64, 1, false, false}, {64, 1, true, true},   {10, 0, false, false}, {61, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.inputs) + " inputs");
    qelNode* n = make(c.kind, "K");
    std::vector<std::string> names;
    // Names are in1, in2 and so on. With zero inputs the list stays empty, which declares a node
    // without inputs.
    for (int i = 0; i < c.inputs; ++i) names.push_back("in" + std::to_string(i + 1));
    n->myIoMatchInfo->setIOInfoInput(names);
    n->myIoMatchInfo->activeX_inputChangeAble = c.changeableInputs;
    EXPECT_EQ(nodeRun::canRunWithoutParents(*n), c.may);
  }
}
