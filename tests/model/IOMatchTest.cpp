// Input/output layouts per kind and the automatic matching rules.
#include "NodeTestSupport.h"

using IOMatchTest = NodeFixture;

namespace {
// Inputs and outputs are numbered from 1, so the loop includes the count itself.
std::vector<std::string> inputs(const qelNode* n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n->myIoMatchInfo->m_nInput; ++i) v.push_back(n->myIoMatchInfo->getMyInputName(i));
  return v;
}
std::vector<std::string> outputs(const qelNode* n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n->myIoMatchInfo->m_nOutput; ++i) v.push_back(n->myIoMatchInfo->getMyOutputName(i));
  return v;
}
using Names = std::vector<std::string>;
}  // namespace

TEST_F(IOMatchTest, LayoutPerKind) {
  struct Row {
    int32_t kind;
    Names in, out;
  };
  // Expected names for a newly made node of each kind, before any parent is linked. Kinds such as
  // 0 and 21 get the plain layout of one "table" and one "result".
  const Row rows[] = {
      {70, {"table"}, {}},
      {61, {}, {"table"}},
      {25, {}, {"table"}},
      {39, {}, {"table"}},
      {69, {}, {"table"}},
      {1, {"table"}, {}},
      {53, {"table"}, {}},
      {37, {"table"}, {}},
      {36, {}, {}},
      {24, {"table"}, {"学習用Data", "検証用Data"}},
      {26, {"table"}, {"orderd file", "cluster file"}},
      {27, {"table"}, {"result", "cluster info"}},
      {28, {"table"}, {"result", "cluster info"}},
      {31, {"予測モデル", "データ"}, {"result"}},
      {40, {}, {"DB"}},
      {22, {}, {"DB"}},
      {3, {"table"}, {"kbxSFunctionPubResult"}},
      {10, {"table"}, {"result"}},
      {0, {"table"}, {"result"}},
      {21, {"table"}, {"result"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("kind " + std::to_string(r.kind));
    qelNode* n = make(r.kind);
    EXPECT_EQ(inputs(n), r.in);
    EXPECT_EQ(outputs(n), r.out);
    // Asks for the result one past the last output, which must give null and not fail. Kind 24
    // with two outputs is asked for number 3, and a kind without outputs for number 1.
    EXPECT_EQ(n->getMyResult(static_cast<int>(r.out.size()) + 1), nullptr);
  }
  // Kinds whose names come from elsewhere keep what they have.
  for (int32_t kind : {100, 58, 64, 65}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    // Starts as a data node so that there is a name to lose. Initialising under the new kind must
    // leave the output "table" in place instead of clearing it.
    qelNode* n = make(61);
    n->capType = kind;
    n->initEachCapType();
    EXPECT_EQ(inputs(n), Names{});
    EXPECT_EQ(outputs(n), Names{"table"});
  }
}

TEST_F(IOMatchTest, ScriptAndModuleLayoutsComeFromTheirDefinitions) {
  std::string loadedFrom;
  // The definition is delivered through the two reference arguments. The path is recorded because
  // it is built from the node's key: the first node made has key 1, hence "qelNode1.rdf".
  nodeServices().loadScriptDefinition = [&](qelNode&, const std::string& path, Names& in, Names& out) {
    loadedFrom = path;
    in = {"x", "y"};
    out = {"fit"};
    return true;
  };
  int applied = 0;
  nodeServices().applyModuleIODefinition = [&](qelNode& n) {
    ++applied;
    n.myIoMatchInfo->setIOInfoOutput({"m"});
  };
  qelNode* r = make(71);
  EXPECT_EQ(loadedFrom, "/work/flow/qelNode1.rdf");
  EXPECT_EQ(inputs(r), (Names{"x", "y"}));
  EXPECT_EQ(outputs(r), Names{"fit"});
  qelNode* in = make(56);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(outputs(in), Names{"m"});
  // Called alone on another kind they only log.
  qelNode* other = make(10);
  // Both calls check the kind first. On a node of kind 10 they leave a line in the debug log and
  // keep the existing names.
  other->myIoMatchInfo->initAsSFunc();
  other->myIoMatchInfo->initAsModuleIO();
  EXPECT_EQ(debugLog, (Names{"qelNode::initAsSFunc()", "qelNode::initAsModuleIO()"}));
  EXPECT_EQ(outputs(other), Names{"result"});
}

TEST_F(IOMatchTest, PredictionLayoutLeavesTheFlagAlone) {
  qelNode* p = make(31);
  p->myIoMatchInfo->set_machingFixedFlg(true);
  // Setting up the prediction layout again must not clear a fixed flag. Naming inputs through
  // setIOInfoInput does clear it, as the last step shows.
  p->myIoMatchInfo->initAsPredict();
  EXPECT_TRUE(p->ioMatchingIsFixed());
  p->myIoMatchInfo->setIOInfoInput({"a", "b"});
  EXPECT_FALSE(p->ioMatchingIsFixed());
}

TEST_F(IOMatchTest, MergeTakesEveryParentOutputInOrder) {
  qelNode* two = makeWithOutputs(24, {"learn", "check"}, "two");
  qelNode* three = makeWithOutputs(10, {"a", "b", "c"}, "three");
  // A merge node has no fixed number of inputs; linking gives it one for each output of the
  // parent, here 2 + 3 = 5.
  qelNode* merge = make(18, "merge");
  ASSERT_TRUE(link(merge, two));
  ASSERT_TRUE(link(merge, three));
  const qelNodeIOMatchInfo& io = *merge->myIoMatchInfo;
  ASSERT_EQ(io.m_nInput, 5);
  // Expected binding by input number, read at index i - 1. Input 4 is the second output of the
  // second parent: three, sequence 2, output 2.
  const qelNode* parent[] = {two, two, three, three, three};
  const int seq[] = {1, 1, 2, 2, 2};
  const int out[] = {1, 2, 1, 2, 3};
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(io.getMyInputName(i), "table_" + std::to_string(i));
    EXPECT_EQ(io.getParent(i), parent[i - 1]);
    EXPECT_EQ(io.getParentSeqNo(i), seq[i - 1]);
    EXPECT_EQ(io.getParentOutputNumber(i), out[i - 1]);
  }
  EXPECT_TRUE(io.matchingIsFixed());
  // The full name is the parent's caption, a dot, the output name and the output number in
  // brackets.
  EXPECT_EQ(io.getParentOutputFullName(),
            (Names{"two.learn(1)", "two.check(1)", "three.a(2)", "three.b(2)", "three.c(2)"}));
}

TEST_F(IOMatchTest, OptimisationModelNamesInputsAfterItsCaption) {
  qelNode* model = make(36, "plan");
  ASSERT_TRUE(link(model, make(61)));
  EXPECT_EQ(inputs(model), Names{"plan_1"});
  EXPECT_TRUE(model->ioMatchingIsFixed());
}

TEST_F(IOMatchTest, OneParentWithOneOutputBindsWhateverTheName) {
  qelNode* nn = make(29);
  // The output name does not match the input, but with a single input and a single output there is
  // just one possible pairing, so the names are not compared.
  ASSERT_TRUE(link(nn, makeWithOutputs(10, {"anything"})));
  EXPECT_TRUE(nn->ioMatchingIsFixed());
  EXPECT_EQ(nn->myIoMatchInfo->getParentOutputNumber(1), 1);
}

TEST_F(IOMatchTest, CollidingOutputNamesLeaveTheMatchingUnfixed) {
  qelNode* nn = make(29);
  qelNode* d1 = make(61, "d1");
  qelNode* d2 = make(61, "d2");
  ASSERT_TRUE(link(nn, d1));
  ASSERT_TRUE(link(nn, d2));
  const qelNodeIOMatchInfo& io = *nn->myIoMatchInfo;
  EXPECT_TRUE(io.matchingIsFixed());  // the second link keeps the fixed binding
  EXPECT_EQ(io.getParent(1), d1);
  // Both data nodes offer an output called "table". Matching from the start finds two candidates
  // and must not pick one of them.
  nn->tryAutoNodeIOMatch();
  EXPECT_FALSE(io.matchingIsFixed());
  // Output number 0 marks a name that was found more than once; the next test expects -1 for a
  // name that was not found at all.
  EXPECT_EQ(io.getParentOutputNumber(1), 0);
  EXPECT_EQ(io.getParent(1), d1);  // keeps its first parent, counted unbound
  EXPECT_TRUE(nn->matchingFormIsAllowed());
}

TEST_F(IOMatchTest, UniqueNamesBindAcrossParents) {
  qelNode* n = make(10);
  n->myIoMatchInfo->setIOInfoInput({"model", "data", "extra"});
  qelNode* p1 = makeWithOutputs(10, {"data", "other"}, "p1");
  qelNode* p2 = makeWithOutputs(10, {"model"}, "p2");
  ASSERT_TRUE(link(n, p1));
  ASSERT_TRUE(link(n, p2));
  const qelNodeIOMatchInfo& io = *n->myIoMatchInfo;
  EXPECT_EQ(io.getParent(1), p2);
  // The sequence follows the order of linking, not the order of the inputs: p2 was linked second
  // but feeds the first input.
  EXPECT_EQ(io.getParentSeqNo(1), 2);
  EXPECT_EQ(io.getParent(2), p1);
  EXPECT_EQ(io.getParentOutputNumber(2), 1);
  EXPECT_EQ(io.getParentOutputNumber(3), -1);  // never seen
  // Two of the three inputs are bound, but the matching counts as fixed only when none is left
  // open.
  EXPECT_FALSE(io.matchingIsFixed());
  n->myIoMatchInfo->setIOInfoInput({"model", "data"});
  n->tryAutoNodeIOMatch();
  EXPECT_TRUE(io.matchingIsFixed());
}

TEST_F(IOMatchTest, RenamingInputsKeepsAFixedMatchingOnlyWhenNothingChanged) {
  qelNode* n = make(10);
  n->myIoMatchInfo->setIOInfoInput({"a", "b"});
  qelNode* p = makeWithOutputs(10, {"a", "b"});
  ASSERT_TRUE(link(n, p));
  ASSERT_TRUE(n->ioMatchingIsFixed());
  // Linking may have recorded entries of its own, so the list is emptied to count just what the
  // renaming causes.
  forgotten.clear();
  n->myIoMatchInfo->setIOInfoInputX({"a", "b"});
  EXPECT_TRUE(n->ioMatchingIsFixed());
  EXPECT_EQ(n->myIoMatchInfo->getParent(2), p);
  EXPECT_TRUE(forgotten.empty());
  // One changed name drops all bindings, including that of the unchanged "a". The parent becomes
  // the shared empty node, not null, and the sequence becomes -1.
  n->myIoMatchInfo->setIOInfoInputX({"a", "c"});
  EXPECT_FALSE(n->ioMatchingIsFixed());
  EXPECT_EQ(n->myIoMatchInfo->getParent(1), qelNode::emptyNode());
  EXPECT_EQ(n->myIoMatchInfo->getParentSeqNo(1), -1);
  EXPECT_EQ(forgotten.size(), 1u);
}

TEST_F(IOMatchTest, RenamingOutputsRematchesTheChildren) {
  qelNode* p = makeWithOutputs(10, {"a", "b"});
  qelNode* c = make(10);
  c->myIoMatchInfo->setIOInfoInput({"a"});
  ASSERT_TRUE(link(c, p));
  ASSERT_TRUE(c->ioMatchingIsFixed());
  forgotten.clear();
  p->myIoMatchInfo->setIOInfoOutputX({"a", "b"});
  EXPECT_TRUE(forgotten.empty());
  // The child reads "a", which no longer exists, so renaming the parent's output must reach the
  // child and undo its matching.
  p->myIoMatchInfo->setIOInfoOutputX({"x", "b"});
  EXPECT_FALSE(c->ioMatchingIsFixed());
  // The new output is appended after "x" and "b", so the child is bound again without a call of
  // its own, now to output 3 instead of 1.
  p->myIoMatchInfo->addOutputArg("a", true);
  EXPECT_TRUE(c->ioMatchingIsFixed());
  EXPECT_EQ(c->myIoMatchInfo->getParentOutputNumber(1), 3);
}

TEST_F(IOMatchTest, InputCountFixedAndDialogAllowed) {
  for (int32_t k : {18, 1, 38, 36, 37, 31, 70}) {
    qelNode n;
    n.capType = k;
    EXPECT_FALSE(n.myIoMatchInfo->numOfInputIsFixed()) << k;
  }
  qelNode addOn;
  addOn.capType = 64;
  EXPECT_TRUE(addOn.myIoMatchInfo->numOfInputIsFixed());
  // For an add-on node it is this flag, not the kind, that decides whether the number of inputs
  // may change.
  addOn.myIoMatchInfo->activeX_inputChangeAble = true;
  EXPECT_FALSE(addOn.myIoMatchInfo->numOfInputIsFixed());
  EXPECT_TRUE(make(10)->myIoMatchInfo->numOfInputIsFixed());

  EXPECT_FALSE(make(10)->matchingFormIsAllowed());  // no parent
  qelNode* merge = make(18);
  EXPECT_FALSE(merge->matchingFormIsAllowed());
  qelNode* model = make(36);
  ASSERT_TRUE(link(merge, make(61)));
  ASSERT_TRUE(link(model, make(61)));
  // Both nodes now have a parent and a variable number of inputs, yet the dialog is open to the
  // merge node and closed to kind 36.
  EXPECT_TRUE(merge->matchingFormIsAllowed());
  EXPECT_FALSE(model->matchingFormIsAllowed());
  EXPECT_FALSE(make(61)->matchingFormIsAllowed());  // no inputs, fixed count
}

TEST_F(IOMatchTest, AutomaticMatchingForgetsResultsAndOutOfRangeParentIsEmpty) {
  qelNode* n = make(10);
  forgotten.clear();
  // The node has no parent, so nothing can be bound, but its results are forgotten all the same.
  n->tryAutoNodeIOMatch();
  EXPECT_EQ(forgotten.size(), 1u);
  // The node has one input, so 0 and 2 lie just outside the valid range. Both give a node that
  // reports itself invalid, so callers can ask it without a null check.
  EXPECT_FALSE(n->myIoMatchInfo->getParent(0)->isValid());
  EXPECT_FALSE(n->myIoMatchInfo->getParent(2)->isValid());
  n->myIoMatchInfo->clearInputArg();
  EXPECT_EQ(n->myIoMatchInfo->m_nInput, 0);
  EXPECT_TRUE(n->ioMatchingIsFixed());  // no inputs counts as fixed
}

TEST_F(IOMatchTest, RebindingAfterReadAndPaste) {
  qelNode* p1 = make(61, "p1");
  qelNode* p2 = makeWithOutputs(10, {"x", "y"}, "p2");
  qelNode* merge = make(18, "m");
  ASSERT_TRUE(link(merge, p1));
  ASSERT_TRUE(link(merge, p2));
  qelNodeIOMatchInfo& io = *merge->myIoMatchInfo;
  ASSERT_TRUE(io.matchingIsFixed());

  // Binding by sequence again on a matching that is already fixed must lead to the same parents.
  io.setParentNodeFromParentSeq();
  EXPECT_EQ(io.getParent(1), p1);
  EXPECT_EQ(io.getParent(3), p2);

  // Pasted without the bound parent p2: stays unfixed.
  const std::vector<int16_t> onlyP1{p1->key(), merge->key()};
  // Inputs 2 and 3 are bound to p2, whose key is not in the list. The whole matching is given up,
  // so input 1 loses p1 as well.
  EXPECT_FALSE(io.restoreParentNode(2, onlyP1));
  EXPECT_FALSE(io.matchingIsFixed());
  EXPECT_FALSE(io.getParent(1)->isValid());
  // Only the first n keys of the list count.
  const std::vector<int16_t> both{p1->key(), merge->key(), p2->key()};
  // The list holds p2 in third place, but the count of 2 ends before it, so the result is the same
  // as without it.
  EXPECT_FALSE(io.restoreParentNode(2, both));
  // Pasted with all its bound parents: bound by sequence and fixed.
  EXPECT_TRUE(io.restoreParentNode(3, both));
  // This works after two refusals, so a refused call may drop the parents but must keep the stored
  // keys, sequences and output numbers.
  EXPECT_TRUE(io.matchingIsFixed());
  EXPECT_EQ(io.getParent(1), p1);
  EXPECT_EQ(io.getParent(2), p2);
  EXPECT_EQ(io.getParentOutputNumber(3), 2);
}
