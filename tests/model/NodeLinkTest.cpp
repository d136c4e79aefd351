// Linking and unlinking nodes: the connection checks, moving display nodes,
// inserting between two nodes, removing a node, relinking after a paste.
#include <algorithm>

#include "NodeTestSupport.h"
#include "model/NodeIOData.h"
#include "system/SystemParameters.h"

namespace {
// The tests compare whole message strings, so each constant must match the reported text character
// for character, full-width commas included.
const std::string kLoop = "不正なLoopを形成するのでこの接続は無効です。";
const std::string kFormat = "データ形式が異なるので、接続できません。";
const std::string kDataModel = "分類モデルにモデル統合，予測アイコンとしか接続できません";
const std::string kNoNode = "接続するノードが指定されていません。";
}  // namespace

using LinkTest = NodeFixture;

// One successful link has to show up in several places: the parent's child list, the child's
// parent count and the child's input matching. A link that updated the lists but left the matching
// open would pass the first checks and fail the last ones. Parents and inputs are numbered from 1.
TEST_F(LinkTest, LinkingUpdatesBothSidesAndMatchesTheChild) {
  qelNode* data = make(61, "data");
  qelNode* sample = make(10, "sample");
  ASSERT_TRUE(link(sample, data));
  EXPECT_TRUE(isChildOf(sample, data));
  EXPECT_EQ(sample->nParent, 1);
  EXPECT_EQ(sample->myIoMatchInfo->getParent(1), data);
  EXPECT_TRUE(sample->ioMatchingIsFixed());
  EXPECT_GT(flow.arrowRedraws, 0);
  // Linking again under the same parent is a silent no-op.
  messages.clear();
  // The repeated link still returns true, so the return value says that the link exists, not that
  // it was made just now. The counts must stay at 1 on both sides, with no duplicate entry.
  EXPECT_TRUE(link(sample, data));
  EXPECT_EQ(sample->nParent, 1);
  EXPECT_EQ(data->numChild(), 1);
  EXPECT_TRUE(messages.empty());
}

// The chain built here is A -> B -> C, and each refused call would lead from a node back to
// itself. Self-linking is the shortest such loop and gives the same message as the longer one.
TEST_F(LinkTest, LinkClosingALoopIsRefused) {
  qelNode* a = make(10, "A");
  qelNode* b = make(11, "B");
  qelNode* c = make(12, "C");
  ASSERT_TRUE(link(b, a));
  ASSERT_TRUE(link(c, b));
  EXPECT_FALSE(link(a, c));  // A under its own grandchild
  EXPECT_FALSE(link(a, a));  // A under itself
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], kLoop);
  EXPECT_EQ(messages[1], kLoop);
  // The refusal must come before either side is changed: A gains no parent and C gains no child.
  EXPECT_EQ(a->nParent, 0);
  EXPECT_EQ(c->numChild(), 0);
  // Inserting C between A and B would put C under itself.
  messages.clear();
  EXPECT_FALSE(c->putMe(a, b, true));
  EXPECT_EQ(messages, std::vector<std::string>{kLoop});
  // An insertion normally drops the direct link between the two nodes. Since this one is refused,
  // A -> B must still be there, so the loop check has to run before anything is unlinked.
  EXPECT_TRUE(isChildOf(b, a));
}

TEST_F(LinkTest, InsertingBetweenAnAncestorAndADescendantIsRefused) {
  // X between B and A, where A is an ancestor (not a child) of B: that would
  // make A -> B -> X -> A.
  qelNode* a = make(10, "A");
  qelNode* b = make(11, "B");
  qelNode* x = make(12, "X");
  ASSERT_TRUE(link(b, a));
  // The first argument is the new parent and the second the new child. Each of the two links would
  // be harmless alone, as X has no links yet; the loop appears when they are taken together with
  // the existing A -> B. Neither half may be left behind after the refusal.
  EXPECT_FALSE(x->putMe(b, a, true));
  EXPECT_EQ(messages, std::vector<std::string>{kLoop});
  EXPECT_EQ(x->nParent, 0);
  EXPECT_EQ(a->nParent, 0);
}

TEST_F(LinkTest, InsertingANodeDropsTheDirectLinkAndForgetsTheChild) {
  qelNode* p = make(61, "data");
  qelNode* c = make(11, "sort");
  qelNode* x = make(12, "filter");
  ASSERT_TRUE(link(c, p));
  // The child gets a stored result and the record of forgotten nodes is emptied, so the checks
  // below see the effect of the insertion alone. A result computed from the old parent no longer
  // fits once another node stands between.
  c->setMyResult(1, std::make_shared<NodeIOData>());
  forgotten.clear();
  ASSERT_TRUE(x->putMe(p, c, true));
  EXPECT_FALSE(isChildOf(c, p));
  EXPECT_TRUE(isChildOf(x, p));
  EXPECT_TRUE(isChildOf(c, x));
  EXPECT_EQ(c->nParent, 1);
  EXPECT_EQ(p->numChild(), 1);
  EXPECT_EQ(c->getMyResult(1), nullptr);
  // Each entry pairs a node key with a flag. It is false here, while a plain removal of a child
  // records true, as a later test shows.
  EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), std::make_pair<int, bool>(c->key(), false)),
            forgotten.end());
  // The child now reads the inserted node's output.
  EXPECT_EQ(c->myIoMatchInfo->getParent(1), x);
}

// The same two links are made for three kinds. Kind 1 ends with one parent, the newer one, while
// kinds 18 and 31 collect both, which gives the counts 1, 2 and 2.
TEST_F(LinkTest, DisplayNodeMovesToItsNewParentOthersKeepTheirs) {
  qelNode* p1 = make(61, "d1");
  qelNode* p2 = make(61, "d2");
  qelNode* view = make(1, "view");
  qelNode* merge = make(18, "merge");
  qelNode* predict = make(31, "predict");
  for (qelNode* n : {view, merge, predict}) ASSERT_TRUE(link(n, p1));
  for (qelNode* n : {view, merge, predict}) ASSERT_TRUE(link(n, p2));
  EXPECT_EQ(view->nParent, 1);
  EXPECT_TRUE(isChildOf(view, p2));
  EXPECT_FALSE(isChildOf(view, p1));
  EXPECT_EQ(merge->nParent, 2);
  EXPECT_EQ(predict->nParent, 2);
}

// By default a second link adds a parent even to a sort node, so its count becomes 2. With the
// setting on, the second link replaces the first and the count stays at 1. The setting can come
// from the service or from the system parameter, and both routes are tried.
TEST_F(LinkTest, OneInputNodeMovesOnlyUnderTheReconnectSetting) {
  qelNode* p1 = make(61, "d1");
  qelNode* p2 = make(61, "d2");
  qelNode* sort = make(11, "sort");
  ASSERT_TRUE(link(sort, p1));
  ASSERT_TRUE(link(sort, p2));
  EXPECT_EQ(sort->nParent, 2);
  qelNode* filter = make(12, "filter");
  nodeServices().reconnectOneInputIcon = [] { return true; };
  ASSERT_TRUE(link(filter, p1));
  ASSERT_TRUE(link(filter, p2));
  EXPECT_EQ(filter->nParent, 1);
  EXPECT_EQ(filter->getParent(1), p2);

  // Without a connected service the loaded system parameter decides.
  nodeServices().reconnectOneInputIcon = nullptr;
  // The parameter is global and outlives this test, so its value is kept here and put back after
  // the two links are made.
  const int16_t keep = Module1::reconnectToOneInputIcon;
  Module1::reconnectToOneInputIcon = 1;
  qelNode* sample = make(10, "sample");
  ASSERT_TRUE(link(sample, p1));
  ASSERT_TRUE(link(sample, p2));
  Module1::reconnectToOneInputIcon = keep;
  EXPECT_EQ(sample->nParent, 1);
  EXPECT_EQ(sample->getParent(1), p2);
}

// A move consists of leaving the old parent and joining the new one. All refusals must be decided
// before the old link is cut, or a failed move would leave the display node with no parent at all.
TEST_F(LinkTest, RefusedMoveLeavesTheNodeWhereItWas) {
  qelNode* p1 = make(61, "d1");
  qelNode* view = make(1, "view");
  qelNode* below = make(10, "below");
  qelNode* model = make(69, "model");
  ASSERT_TRUE(link(view, p1));
  // The empty node as second argument means that there is no child to join, so this only hangs the
  // node under the view.
  ASSERT_TRUE(below->putMe(view, qelNode::emptyNode(), true));
  // Loop: view under its own child.
  EXPECT_FALSE(link(view, below));
  // A data model takes only prediction, script and model-set nodes.
  EXPECT_FALSE(link(view, model));
  EXPECT_EQ(messages, (std::vector<std::string>{kLoop, kDataModel}));
  EXPECT_TRUE(isChildOf(view, p1));
  EXPECT_EQ(view->nParent, 1);
}

// Of the kinds tried, 29 is turned away and 31, 34 and the blend add-on are let in. The single
// message at the end belongs to kind 29; the accepted links add none.
TEST_F(LinkTest, DataModelAcceptsPredictionScriptAndModelSetNodes) {
  qelNode* model = make(69, "model");
  EXPECT_FALSE(link(make(29, "nn"), model));
  EXPECT_TRUE(link(make(31, "predict"), model));
  EXPECT_TRUE(link(make(34, "script"), model));
  qelNode* blend = make(65, "blend");
  // The object name is set before linking, so this case covers a kind 65 node with that name and
  // does not show that kind 65 alone would be accepted.
  blend->myIoMatchInfo->activeX_objectName = "MODELBLEND.clsStart";
  EXPECT_TRUE(link(blend, model));
  EXPECT_EQ(messages, std::vector<std::string>{kDataModel});
}

// The empty node and a null pointer both count as no parent, and each call reports the same
// message.
TEST_F(LinkTest, MissingParentIsRefused) {
  qelNode* n = make(10);
  EXPECT_FALSE(link(n, qelNode::emptyNode()));
  EXPECT_FALSE(n->putMe(nullptr, nullptr, true));
  EXPECT_EQ(messages, (std::vector<std::string>{kNoNode, kNoNode}));
}

TEST_F(LinkTest, AddOnDataFormatsMustAgree) {
  qelNode* data = make(61, "data");
  qelNode* addOn = make(64, "addon");
  addOn->myIoMatchInfo->inputDataFormat = "text";
  addOn->myIoMatchInfo->outputDataFormat = "TEXT";
  // The data node's output counts as kbx although no format was set on it. The add-on wants text,
  // so the two disagree.
  EXPECT_FALSE(link(addOn, data));  // kbx into text
  EXPECT_EQ(messages, std::vector<std::string>{kFormat});
  addOn->myIoMatchInfo->inputDataFormat = "KBX";
  EXPECT_TRUE(link(addOn, data));  // compared without case

  qelNode* after = make(10, "sampling");
  // The sampling node has no format set either and is treated as a kbx reader, while the add-on
  // above it now gives out text in upper case.
  EXPECT_FALSE(link(after, addOn));  // text into kbx
  qelNode* textUser = make(64, "text user");
  textUser->myIoMatchInfo->inputDataFormat = "text";
  EXPECT_TRUE(link(textUser, addOn));

  // A Zelto add-on parent feeds anything.
  qelNode* zelto = make(65, "zelto");
  zelto->myIoMatchInfo->activeX_objectName = "ZeltoDat.clsStart";
  zelto->myIoMatchInfo->outputDataFormat = "sabrel";
  EXPECT_TRUE(link(make(1, "view"), zelto));
  // A module output takes a text-processing add-on.
  qelNode* perl = make(64, "perl");
  perl->myIoMatchInfo->activeX_objectName = "kbxAddOnPerlInterface.clsScriptStart";
  perl->myIoMatchInfo->outputDataFormat = "text";
  EXPECT_TRUE(link(make(57, "out"), perl));
  // The new child's input format is checked when an add-on takes part.
  messages.clear();
  qelNode* mid = make(64, "mid");
  mid->myIoMatchInfo->outputDataFormat = "text";
  qelNode* child = make(10, "child");
  ASSERT_TRUE(link(child, data));
  // The upper link is not the problem: the new node's text output would feed a child that reads
  // kbx. Both links are judged before the old one is cut, so data -> child survives and the new
  // node stays without a parent.
  EXPECT_FALSE(mid->putMe(data, child, true));
  EXPECT_EQ(messages, std::vector<std::string>{kFormat});
  EXPECT_TRUE(isChildOf(child, data));
  EXPECT_EQ(mid->nParent, 0);
}

// Kind 18 is used because it keeps several parents, and each link gets a fresh data node, since a
// repeated parent would be a silent no-op and not count.
TEST_F(LinkTest, ThirtyParentsAtMost) {
  qelNode* merge = make(18, "merge");
  for (int i = 0; i < qelNode::kMaxParents; ++i) ASSERT_TRUE(link(merge, make(61)));
  EXPECT_FALSE(link(merge, make(61)));
  EXPECT_EQ(merge->nParent, qelNode::kMaxParents);
  EXPECT_EQ(messages.size(), 1u);
}

// The removed node has three parents and two children. One child has another parent left and the
// other has none, so both outcomes of matching again are covered.
TEST_F(LinkTest, RemoveMeUnlinksEverySideAndRematchesChildren) {
  qelNode* a = make(61, "a");
  qelNode* b = make(61, "b");
  qelNode* c = make(61, "c");
  qelNode* merge = make(18, "merge");
  qelNode* other = make(61, "other");
  qelNode* join = make(18, "join");
  qelNode* sort = make(11, "sort");
  for (qelNode* p : {a, b, c}) ASSERT_TRUE(link(merge, p));
  ASSERT_TRUE(link(join, merge));
  ASSERT_TRUE(link(join, other));
  ASSERT_TRUE(link(sort, merge));
  EXPECT_EQ(join->myIoMatchInfo->m_nInput, 2);

  // The key is read before the removal because removeMe() clears the node in place, and the record
  // of forgotten nodes is searched by this key afterwards.
  const int mergeKey = merge->key();
  forgotten.clear();
  merge->removeMe();
  for (qelNode* p : {a, b, c}) EXPECT_EQ(p->numChild(), 0);
  EXPECT_EQ(join->nParent, 1);
  // The remaining parents close up: the other data node was parent 2 of the join and is now parent
  // 1.
  EXPECT_EQ(join->getParent(1), other);
  EXPECT_EQ(sort->nParent, 0);
  // The merge child matched again over the parents it has left.
  EXPECT_EQ(join->myIoMatchInfo->m_nInput, 1);
  EXPECT_EQ(join->myIoMatchInfo->getParent(1), other);
  EXPECT_TRUE(join->ioMatchingIsFixed());
  // With no parent left there is nothing to match, so the sort node goes back to the unfixed
  // state.
  EXPECT_FALSE(sort->ioMatchingIsFixed());
  // Cleared in place.
  EXPECT_FALSE(merge->isValid());
  EXPECT_EQ(merge->numChild(), 0);
  EXPECT_EQ(merge->nParent, 0);
  EXPECT_EQ(merge->capType, 0);
  EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), std::make_pair(mergeKey, false)), forgotten.end());
  EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), std::make_pair<int, bool>(join->key(), false)),
            forgotten.end());
}

// Removing a module input or output node also empties the matching list on the module node, which
// is reached through the flow. Inputs go from 2 to 0 while the output count stays at 1, so the two
// sides must be cleared separately.
TEST_F(LinkTest, RemovingModuleAndScriptNodesTouchesTheirOwners) {
  qelNode* module = make(58, "module");
  module->myIoMatchInfo->setIOInfoInput({"in_1", "in_2"});
  module->myIoMatchInfo->setIOInfoOutput({"out"});
  flow.moduleNode = module;
  make(56, "input")->removeMe();
  EXPECT_EQ(module->myIoMatchInfo->m_nInput, 0);
  EXPECT_EQ(module->myIoMatchInfo->m_nOutput, 1);
  make(57, "output")->removeMe();
  EXPECT_EQ(module->myIoMatchInfo->m_nOutput, 0);
  qelNode* script = make(71, "R");
  script->removeMe();
  // The editor of a removed script node must be closed, or it would go on showing a node that has
  // been cleared.
  EXPECT_EQ(flow.closedEditors, std::vector<qelNode*>{script});
}

// The two nodes were never linked. Each call writes one line naming the parent it was called on,
// and the child's results are left alone.
TEST_F(LinkTest, RemovingAMissingChildOnlyLogs) {
  qelNode* a = make(61, "a");
  qelNode* b = make(10, "b");
  forgotten.clear();
  a->removeChild(b, false, true);
  a->fremoveChild(b, true);
  EXPECT_EQ(debugLog, (std::vector<std::string>{"子ノードが見つかりません。(a)", "子ノードが見つかりません。(a)"}));
  EXPECT_TRUE(forgotten.empty());
}

TEST_F(LinkTest, RemovedChildForgetsParametersExceptInTheZeltoEdition) {
  qelNode* a = make(61, "a");
  qelNode* b = make(10, "b");
  ASSERT_TRUE(link(b, a));
  forgotten.clear();
  a->removeChild(b, true, false);
  EXPECT_EQ(forgotten, (std::vector<std::pair<int, bool>>{{b->key(), true}}));
  ASSERT_TRUE(link(b, a));
  // The product kind is asked for at the time of the removal, so changing the service between two
  // removals is enough to turn the recorded flag from true to false.
  nodeServices().getProductKind = [] { return 2; };
  forgotten.clear();
  a->removeChild(b, true, false);
  EXPECT_EQ(forgotten, (std::vector<std::pair<int, bool>>{{b->key(), false}}));
  // fremoveChild only unlinks.
  ASSERT_TRUE(link(b, a));
  forgotten.clear();
  a->fremoveChild(b, true);
  EXPECT_FALSE(isChildOf(b, a));
  EXPECT_TRUE(forgotten.empty());
}

TEST_F(LinkTest, RemakeIOMatchRelinksAmongPastedNodesOnly) {
  // Old keys 11, 12, 13 were pasted as the nodes made here.
  qelNode* p = make(61, "p");
  qelNode* n = make(18, "n");
  qelNode* c = make(10, "c");
  const std::vector<int16_t> oldKeys{11, 12, 13};
  const std::vector<int16_t> newKeys{p->key(), n->key(), c->key()};
  // The node had the old children 13 and 40 and the old parents 40, 11 and 41. Key 13 maps to c
  // and 11 to p; 40 and 41 are not among the pasted keys and are skipped. The expected return is
  // false even though links were made.
  EXPECT_FALSE(n->remakeIOMatch(3, oldKeys, newKeys, 2, {13, 40}, 3, {40, 11, 41}));
  EXPECT_EQ(n->nParent, 1);
  EXPECT_EQ(n->getParent(1), p);
  EXPECT_EQ(n->getChildNode(), std::vector<qelNode*>{c});
}
