// Commands that edit a network: adding and removing nodes, links, node
// states, node and project properties; their log lines, signals and checks.
#include <gtest/gtest.h>

#include "bnengine/com/CPTable.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/commands/clsNodeCmds.h"
#include "netmodule/commands/clsPropertyCmds.h"
#include "netmodule/commands/clsSetNodeStateCmd.h"
#include "tests/netmodule/CommandFixture.h"

using namespace cvmodule;
using cmdtest::appErrorOf;

namespace {

// Fixture for the command tests. Its helper methods turn the engine's out-parameter calls into
// plain lists of strings, so a test can compare states, parents or children in one assertion,
// order included. The result of run is empty on success and holds the error otherwise.
class EditCommands : public cmdtest::CommandFixture {
 protected:
  std::vector<std::string> labels(const NodePtr& n) {
    int32_t count = 0;
    n->get_NumberOfStates(&count);
    std::vector<std::string> out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) n->get_StateLabel(i, &out[static_cast<size_t>(i)]);
    return out;
  }
  // Keeps the collection's own order, which lets callers check in what order links were made and
  // not just that they exist.
  std::vector<std::string> names(const std::shared_ptr<cvapi::CNodeCollection>& c) {
    std::vector<std::string> out;
    for (const auto& item : c->items()) out.push_back(cmdtest::nameOf(std::dynamic_pointer_cast<cvapi::CNode>(item)));
    return out;
  }
  std::vector<std::string> childrenOf(const NodePtr& n) {
    std::shared_ptr<cvapi::CNodeCollection> c;
    n->get_Children(&c);
    return names(c);
  }
  std::vector<std::string> parentsOf(const NodePtr& n) {
    std::shared_ptr<cvapi::CNodeCollection> c;
    n->get_Parents(&c);
    return names(c);
  }
};

// One link is made, refused a second time, then cut. A refused command leaves its start line in
// the log without an end line.
TEST_F(EditCommands, ConnectNodesLogsAndAnnouncesAndADuplicateLinkFails) {
  auto prj = open("net1", {"A", "B"}, {});
  auto cmd = std::make_shared<clsConnectNodesCmd>();
  cmd->SetArg("net1", "A", "B");
  EXPECT_EQ(cmd->Name(), "Connect Nodes");
  ASSERT_FALSE(run(cmd));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"開始: ConnectNodes net1 A B", "終了: ConnectNodes"}));
  EXPECT_EQ(events, (std::vector<std::string>{"OnConnectNodes(A,B)"}));
  EXPECT_TRUE(prj->IsModified());
  EXPECT_EQ(cmd->ProcRate(), 100);

  // The events are not emptied with the log, which is why the disconnect signal is looked for at
  // the back.
  log.lines.clear();
  auto again = std::make_shared<clsConnectNodesCmd>();
  again->SetArg("net1", "A", "B");
  const auto error = run(again);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "link from node A to node B already exists.");
  EXPECT_EQ(log.lines, (std::vector<std::string>{"開始: ConnectNodes net1 A B"})) << "no end line";

  auto cut = std::make_shared<clsDisconnectNodesCmd>();
  cut->SetArg("net1", "A", "B");
  ASSERT_FALSE(run(cut));
  EXPECT_EQ(log.lines.back(), "終了: DisconnectNodes");
  EXPECT_EQ(events.back(), "OnDisconnectNodes(A,B)");
  EXPECT_TRUE(childrenOf(cvapi::test::node(*prj->Network(), "A")).empty());
}

// The chain is A to B to C. C to A would close a loop of three nodes, and A to A is the shortest
// loop, a node linked to itself.
TEST_F(EditCommands, ConnectNodesRefusesALinkThatClosesACycle) {
  auto prj = open("net1", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}});
  for (auto [from, to] : {std::pair<const char*, const char*>{"C", "A"}, {"A", "A"}}) {
    SCOPED_TRACE(std::string(from) + " -> " + to);
    events.clear();
    auto cmd = std::make_shared<clsConnectNodesCmd>();
    cmd->SetArg("net1", from, to);
    const auto error = run(cmd);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), kNetworkHasCycleText);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(parentsOf(cvapi::test::node(*prj->Network(), to)).size() <= 1u);
  }
  EXPECT_EQ(parentsOf(cvapi::test::node(*prj->Network(), "A")), std::vector<std::string>{});
  // A link across, closing no cycle, is taken.
  auto across = std::make_shared<clsConnectNodesCmd>();
  across->SetArg("net1", "A", "C");
  ASSERT_FALSE(run(across));
  // The new parent goes behind the existing one: B was linked to C by open, A by the command.
  EXPECT_EQ(parentsOf(cvapi::test::node(*prj->Network(), "C")), (std::vector<std::string>{"B", "A"}));
}

// Projects and nodes are looked up when the arguments are set, before anything runs or is logged.
// An unknown project gives the module's own error with a level, an unknown node the engine's
// error.
TEST_F(EditCommands, LookupsFailInSetArg) {
  open("net1", {"A", "B"}, {});
  auto connect = std::make_shared<clsConnectNodesCmd>();
  const auto noProject = appErrorOf([&] { connect->SetArg("nope", "A", "B"); });
  ASSERT_TRUE(noProject);
  EXPECT_EQ(noProject->level(), 2);
  EXPECT_EQ(noProject->description(), "存在しないプロジェクトが指定されました");
  EXPECT_THROW(connect->SetArg("net1", "A", "Z"), EngineError);
  auto add = std::make_shared<clsAddNodeCmd>();
  EXPECT_TRUE(appErrorOf([&] { add->SetArg("Net1", "", 0, 1, 1); })) << "names compare with case";
  EXPECT_TRUE(log.lines.empty());
}

// With no name given, the lowest free number is taken: Node0 and Node2 in use give Node1, so a gap
// is filled first, and an empty network gives Node0.
TEST_F(EditCommands, AddNodeNamesTheFirstFreeDefaultAndMarksTheTable) {
  struct Case {
    std::vector<std::string> nodes;
    std::string expected;
  };
  for (const Case& c : {Case{{"Node0", "Node2"}, "Node1"}, Case{{"Node0", "Node1"}, "Node2"}, Case{{}, "Node0"}}) {
    SetUp();
    auto prj = open("net1", c.nodes, {});
    prj->Network()->put_Attribute("info_type", "BIC");
    auto cmd = std::make_shared<clsAddNodeCmd>();
    cmd->SetArg("net1", "", 0, 30, 40);
    EXPECT_EQ(cmd->NodeName(), c.expected);
    ASSERT_FALSE(run(cmd));
    NodePtr added = cvapi::test::node(*prj->Network(), c.expected);
    ASSERT_TRUE(added) << c.expected;
    int32_t x = 0, y = 0;
    added->get_PosX(&x);
    added->get_PosY(&y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    std::shared_ptr<cvapi::CCPTable> table;
    added->get_CPT(&table);
    std::string value;
    // With nodes before it, the first node's table names no criterion, so the
    // network's own "info_type" is used.
    table->get_Attribute("info_BIC", &value);
    // The attribute's name is "info_" plus the criterion. In the last case the new node is itself
    // the first, and its table carries the entry all the same.
    EXPECT_EQ(value, "-99999") << c.expected;
    EXPECT_EQ(log.lines.front(), "開始: AddNode net1 " + c.expected + " 0 30 40");
    EXPECT_EQ(events.back(), "OnAddNode(" + c.expected + ")");
    EXPECT_TRUE(prj->IsModified());
    log.lines.clear();
  }
}

// One command object is used three times. Node0 and Node1 are taken, so the first run adds Node2
// and the next free name is Node3. That name is never run: the third SetArg replaces it with
// Node1, which fails as a duplicate and leaves 3 nodes.
TEST_F(EditCommands, AddNodeCounterStaysOnTheObjectAndAGivenNameWins) {
  auto prj = open("net1", {"Node0", "Node1"}, {});
  auto cmd = std::make_shared<clsAddNodeCmd>();
  cmd->SetArg("net1", "", 0, 0, 0);
  ASSERT_FALSE(run(cmd));
  cmd->SetArg("net1", "", 0, 0, 0);
  EXPECT_EQ(cmd->NodeName(), "Node3");
  cmd->SetArg("net1", "Node1", 0, 0, 0);
  const auto duplicate = run(cmd);
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->description(), "node name Node1 already exists.");
  int32_t count = 0;
  prj->Network()->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 3);
}

// The criterion is read from the name of a table attribute that begins with "info_", here giving
// MIC; without such an attribute the network's "info_type" is the fallback, and with neither the
// result is empty.
TEST_F(EditCommands, InfoCriterionComesFromTheFirstNodesTableOrTheNetwork) {
  auto net = cmdtest::makeNetwork("n", {"A", "B"}, {});
  EXPECT_EQ(modKBXUtil::getInfoCriterion(net), "");
  net->put_Attribute("info_type", "AIC");
  EXPECT_EQ(modKBXUtil::getInfoCriterion(net), "AIC");
  std::shared_ptr<cvapi::CCPTable> table;
  cvapi::test::node(*net, "A")->get_CPT(&table);
  table->put_Attribute("aaa", "1");
  table->put_Attribute("info_MIC", "-3.5");
  table->put_Attribute("info_zz", "1");
  EXPECT_EQ(modKBXUtil::getInfoCriterion(net), "MIC");
  // Given node B, the search looks at B's table, which names no criterion, and falls back to the
  // network's AIC although A's table says MIC.
  EXPECT_EQ(modKBXUtil::getInfoCriterion(net, cvapi::test::node(*net, "B")), "AIC");
  EXPECT_EQ(modKBXUtil::getInfoCriterion(cmdtest::makeNetwork("empty", {}, {})), "");
}

// X has two parents and one child. Its links are cut by disconnect commands run inside the remove
// command, parents first, so listeners hear of the lost links before the node goes.
TEST_F(EditCommands, RemoveNodeDisconnectsEveryLinkThroughNestedCommandsFirst) {
  auto prj = open("net1", {"P1", "P2", "X", "C"}, {{"P1", "X"}, {"P2", "X"}, {"X", "C"}});
  auto cmd = std::make_shared<clsRemoveNodeCmd>();
  cmd->SetArg("net1", "X");
  ASSERT_FALSE(run(cmd));
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "開始: RemoveNode net1 X", "開始: DisconnectNodes net1 P1 X", "終了: DisconnectNodes",
                           "開始: DisconnectNodes net1 P2 X", "終了: DisconnectNodes",
                           "開始: DisconnectNodes net1 X C", "終了: DisconnectNodes", "終了: RemoveNode"}));
  EXPECT_EQ(events, (std::vector<std::string>{"OnDisconnectNodes(P1,X)", "OnDisconnectNodes(P2,X)",
                                              "OnDisconnectNodes(X,C)", "OnRemoveNode(X)"}));
  EXPECT_FALSE(cvapi::test::node(*prj->Network(), "X"));
  EXPECT_TRUE(childrenOf(cvapi::test::node(*prj->Network(), "P1")).empty());
}

// The cases shrink a node from 3 states to 2, grow it from 2 to 4, swap two labels, and shrink
// while reusing labels at other positions. In the last two a new label equals one that the node
// already has on another state.
TEST_F(EditCommands, SetNodeStateReplacesLabelsAndRelinksEveryChild) {
  struct Case {
    std::vector<std::string> from, to;
  };
  for (const Case& c : {Case{{"a", "b", "c"}, {"x", "y"}}, Case{{"a", "b"}, {"a", "b", "c", "d"}},
                        Case{{"a", "b"}, {"b", "a"}}, Case{{"a", "b", "c"}, {"c", "a"}}}) {
    SetUp();
    auto prj = open("net1", {"P", "N", "C1", "C2"}, {{"P", "N"}, {"N", "C1"}, {"N", "C2"}});
    NodePtr n = cvapi::test::node(*prj->Network(), "N");
    // The node's labels before the command.
    n->put_StateLabel(0, "~p");
    // The first two states get throwaway labels first, so that neither final label can meet the
    // same label still standing on the other state.
    n->put_StateLabel(1, "~q");
    n->put_StateLabel(0, c.from[0]);
    n->put_StateLabel(1, c.from[1]);
    for (size_t i = 2; i < c.from.size(); ++i) n->AddState(c.from[i]);
    ASSERT_EQ(labels(n), c.from);
    // Evidence is set here so that the check after the command can show it is dropped, even where
    // the number of states stays the same.
    n->put_EvidenceState(1);
    events.clear();

    auto cmd = std::make_shared<clsSetNodeStateCmd>();
    cmd->SetArg("net1", "N", c.to);
    ASSERT_FALSE(run(cmd)) << c.to.front();
    EXPECT_EQ(labels(n), c.to);
    bool evidence = true;
    n->get_IsEvidence(&evidence);
    EXPECT_FALSE(evidence);
    EXPECT_EQ(childrenOf(n), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(parentsOf(n), (std::vector<std::string>{"P"}));
    // The children are unlinked and linked again on the way, yet listeners get just the state
    // signal and no connect or disconnect.
    EXPECT_EQ(events, (std::vector<std::string>{"OnUpdateNodeState(N)"}));
    EXPECT_EQ(log.lines.front(), "開始: SetNodeState net1 N ...");
    EXPECT_EQ(log.lines.back(), "終了: SetNodeState");
    log.lines.clear();
  }
}

// Both rules are checked in SetArg, so a bad list is refused before the command runs. In the
// second list the third label repeats the first.
TEST_F(EditCommands, SetNodeStateRefusesTooFewOrRepeatedLabels) {
  open("net1", {"N"}, {});
  auto cmd = std::make_shared<clsSetNodeStateCmd>();
  const auto one = appErrorOf([&] { cmd->SetArg("net1", "N", {"only"}); });
  ASSERT_TRUE(one);
  EXPECT_EQ(one->level(), 2);
  EXPECT_EQ(one->description(), "状態の数は 2 以上である必要があります");
  const auto twice = appErrorOf([&] { cmd->SetArg("net1", "N", {"x", "y", "x"}); });
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->description(), "state name x is duplicate.");
}

// A listener that throws makes the command fail late, after the children were unlinked. Both links
// must be there again, in the old order, once run has returned the error.
TEST_F(EditCommands, SetNodeStateFailingAfterUnlinkingKeepsEveryLink) {
  auto prj = open("net1", {"N", "C1", "C2"}, {{"N", "C1"}, {"N", "C2"}});
  NodePtr n = cvapi::test::node(*prj->Network(), "N");
  // A lambda connected without a receiver is called directly inside the emit, so its exception
  // goes up into the running command.
  QObject::connect(prj.get(), &clsProject::OnUpdateNodeState, [](const NodePtr&) {
    throw std::runtime_error("listener failed");
  });
  auto cmd = std::make_shared<clsSetNodeStateCmd>();
  cmd->SetArg("net1", "N", {"x", "y", "z"});
  const auto error = run(cmd);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "listener failed");
  EXPECT_EQ(childrenOf(n), (std::vector<std::string>{"C1", "C2"}));
  EXPECT_EQ(log.lines.size(), 1u) << "no end line";
}

TEST_F(EditCommands, UpdateNodePropertyRenamesRetypesMovesAndReplacesAttributes) {
  auto prj = open("net1", {"A", "B"}, {});
  NodePtr a = cvapi::test::node(*prj->Network(), "A");
  a->put_Attribute("old", "1");
  // The first index picks name (0) or value (1), the second the entry, so this array holds two
  // attributes.
  StringArray2D props(0, 1, 0, 1);
  props.at(0, 0) = "k1";
  props.at(1, 0) = "v1";
  props.at(0, 1) = "k2";
  props.at(1, 1) = "v2";
  auto cmd = std::make_shared<clsUpdateNodePropCmd>();
  // Type 2 is written as utility in the description. One negative position does not stop the move
  // as two do: x becomes 10 and y becomes -1 as given.
  cmd->SetArg("net1", "A", "A2", 2, 10, -1, props);
  EXPECT_EQ(cmd->Desc(), "UpdateNodeProp net1 A utility 10 -1 ...");
  ASSERT_FALSE(run(cmd));
  EXPECT_EQ(cmdtest::nameOf(a), "A2");
  int32_t type = 0, x = 0, y = 0;
  a->get_Type(&type);
  a->get_PosX(&x);
  a->get_PosY(&y);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -1);
  std::string value;
  a->get_Attribute("old", &value);
  // The given attributes replace the old set instead of being merged into it; one that is gone
  // reads as empty text.
  EXPECT_EQ(value, "");
  a->get_Attribute("k2", &value);
  EXPECT_EQ(value, "v2");
  EXPECT_EQ(events, (std::vector<std::string>{"OnRenameNode(A,A2)", "OnUpdateNodeProperty(A2)"}));

  // Both positions negative: nothing moves and no signal; the type stays.
  events.clear();
  cmd->SetArg("net1", "A2", "", -1, -1, -1);
  EXPECT_EQ(cmd->Desc(), "UpdateNodeProp net1 A2  -1 -1 ...");
  ASSERT_FALSE(run(cmd));
  a->get_Type(&type);
  EXPECT_EQ(type, 2);
  EXPECT_TRUE(events.empty());

  // A name another node holds fails before any signal.
  cmd->SetArg("net1", "A2", "B", 0, 1, 1);
  const auto taken = run(cmd);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->description(), "node name B already exists.");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(cmdtest::nameOf(a), "A2");
}

// A project may not take the name of another open project, but keeping its own name is no clash.
// The check sits in SetArg, so a refused name never reaches run.
TEST_F(EditCommands, UpdateProjectPropertyChecksNamesAndSetsEverything) {
  auto prj = open("net1", {"A"}, {});
  open("net2", {"A"}, {});
  auto cmd = std::make_shared<clsUpdatePrjPropCmd>();
  const auto other = appErrorOf([&] { cmd->SetArg("net1", "net2", "f.xml"); });
  ASSERT_TRUE(other);
  EXPECT_EQ(other->level(), 2);
  EXPECT_EQ(other->description(), "同名のプロジェクトが既に存在します");
  EXPECT_FALSE(appErrorOf([&] { cmd->SetArg("net1", "net1", "f.xml"); }));

  StringArray2D props(0, 1, 0, 0);
  props.at(0, 0) = "algo";
  props.at(1, 0) = "x";
  cmd->SetArg("net1", "renamed", "/tmp/r.xml", props);
  EXPECT_EQ(cmd->Desc(), "UpdatePrjProp net1 renamed /tmp/r.xml ...");
  ASSERT_FALSE(run(cmd));
  EXPECT_EQ(prj->name(), "renamed");
  EXPECT_EQ(prj->fileName(), "/tmp/r.xml");
  std::string value;
  prj->Network()->get_Attribute("algo", &value);
  EXPECT_EQ(value, "x");
  EXPECT_EQ(events, (std::vector<std::string>{"OnRename(net1,renamed)", "OnUpdateProperty()"}));
  EXPECT_TRUE(prj->IsModified());
}

}  // namespace
