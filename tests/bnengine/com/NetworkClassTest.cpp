// The Network class: building, editing, saving and reading back, its refused
// calls with their texts, and the lifetimes of networks and node objects.
#include <gtest/gtest.h>

#include <functional>

#include "bnengine/com/NodeCollection.h"
#include "bnengine/com/Registration.h"
#include "bnengine/com/System.h"
#include "bnengine/core/NetworkCheck.h"
#include "platform/Encoding.h"
#include "platform/automation/Automation.h"
#include "tests/bnengine/com/NetworkTestSupport.h"
#include "tests/bnengine/com/StandInNode.h"

using namespace cvapi;
using namespace cvapi::test;
using automation::Variant;

namespace {

// The list holds INode pointers, so the names are read through get_Name like any caller would, in
// the order of the list.
std::vector<std::string> names(CNodeCollection& list) {
  std::vector<std::string> out;
  for (const auto& n : list.items()) {
    std::string name;
    n->get_Name(&name);
    out.push_back(name);
  }
  return out;
}

std::vector<std::string> parentNames(CNode& n) {
  std::shared_ptr<CNodeCollection> list;
  n.get_Parents(&list);
  return names(*list);
}

// A new node already has two states, so the first two labels rename those and only further ones
// are added. The checks are EXPECT, not ASSERT, because ASSERT cannot be used in a function that
// returns a value.
std::shared_ptr<CNode> addNode(CNetwork& net, const std::string& name, std::vector<std::string> labels) {
  std::shared_ptr<CNode> n;
  EXPECT_EQ(net.AddNode(name, 0, eNodeSubTypeLabel, &n), S_OK) << name;
  for (size_t i = 0; i < labels.size(); ++i) {
    // For Rain, "none" and "light" rename states 0 and 1, and "heavy" is added as the third.
    if (i < 2) EXPECT_EQ(n->put_StateLabel(static_cast<int32_t>(i), labels[i]), S_OK);
    else EXPECT_EQ(n->AddState(labels[i]), S_OK);
  }
  return n;
}

// The classic wet-grass network, Rain with three states.
std::shared_ptr<CNetwork> sprinkler() {
  auto net = newNetwork("sprinkler");
  auto cloudy = addNode(*net, "Cloudy", {"F", "T"});
  auto sprinkler = addNode(*net, "Sprinkler", {"off", "on"});
  auto rain = addNode(*net, "Rain", {"none", "light", "heavy"});
  auto wet = addNode(*net, "WetGrass", {"dry", "wet"});
  // Links and states come before the tables, because a new link lays out the child's table afresh
  // and would discard numbers already set.
  EXPECT_EQ(net->ConnectNodes(cloudy, sprinkler), S_OK);
  EXPECT_EQ(net->ConnectNodes(cloudy, rain), S_OK);
  EXPECT_EQ(net->ConnectNodes(sprinkler, wet), S_OK);
  EXPECT_EQ(net->ConnectNodes(rain, wet), S_OK);
  EXPECT_EQ(putArrayData(*cloudy, {0.5, 0.5}), S_OK);
  // The numbers run row by row, one row for each state of the parent and one column for each own
  // state: 0.5, 0.5 for the first state of Cloudy and 0.9, 0.1 for the second. Each row sums to 1,
  // or the network could not be saved.
  EXPECT_EQ(putArrayData(*sprinkler, {0.5, 0.5, 0.9, 0.1}), S_OK);
  EXPECT_EQ(putArrayData(*rain, {0.8, 0.15, 0.05, 0.2, 0.5, 0.3}), S_OK);
  // Two states of Sprinkler times three of Rain make six rows of two cells, so twelve numbers are
  // needed.
  EXPECT_EQ(putArrayData(*wet, {1.0, 0.0, 0.2, 0.8, 0.1, 0.9, 0.1, 0.9, 0.02, 0.98, 0.01, 0.99}), S_OK);
  // Text outside ASCII, so that the round trip also tests the encoding of attribute values.
  net->put_Attribute("author", "テスト");
  wet->put_PosX(120);
  wet->put_PosY(45);
  return net;
}

}  // namespace

TEST(NetworkClass, SprinklerSavedReadBackAndAttachedKeepsEverything) {
  auto net = sprinkler();
  ASSERT_EQ(net->SaveToFile(eNetworkFileFormatTypeXMLBIF_0_3, Variant("sprinkler.xml")), S_OK) << errorText();
  std::string fileName;
  net->get_FileName(&fileName);
  // Saving under a name makes it the network's file name, which later saves without a name use.
  EXPECT_EQ(fileName, "sprinkler.xml");

  auto back = loadNetwork("sprinkler.xml");
  ASSERT_NE(back, nullptr);
  std::string name, author;
  back->get_Name(&name);
  back->get_Attribute("author", &author);
  EXPECT_EQ(name, "sprinkler");
  EXPECT_EQ(author, "テスト");
  EXPECT_EQ(nodeNames(*back), nodeNames(*net));
  for (const char* n : {"Cloudy", "Sprinkler", "Rain", "WetGrass"}) {
    SCOPED_TRACE(n);
    // The nodes are looked up by name in both networks, so each pair is compared whatever its
    // position.
    auto was = node(*net, n), is = node(*back, n);
    ASSERT_NE(is, nullptr);
    EXPECT_EQ(stateLabels(*is), stateLabels(*was));
    EXPECT_EQ(parentNames(*is), parentNames(*was));
    // The comparison is exact: the cells must survive being written as text and read again without
    // any rounding.
    EXPECT_EQ(arrayData(*is), arrayData(*was));
    double belief = 0;
    is->get_Belief(0, &belief);
    // -1 marks a belief that has not been calculated, as nothing has been propagated in the
    // network just read. The variable starts at 0, so the value must come from the call.
    EXPECT_EQ(belief, -1.0);
  }
  int32_t x = 0, y = 0;
  node(*back, "WetGrass")->get_PosX(&x);
  node(*back, "WetGrass")->get_PosY(&y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 45);
}

TEST(NetworkClass, RefusedCallsReportTheirTexts) {
  auto net = newNetwork("net");
  std::shared_ptr<CNode> a, b, c, d, foreign;
  net->AddNode("a", 0, 0, &a);
  net->AddNode("b", 0, 0, &b);
  net->AddNode("c", 0, 0, &c);
  ASSERT_EQ(net->ConnectNodes(a, b), S_OK);
  auto other = newNetwork("other");
  // Has the same name as a node of net, so only a check of the object itself can tell that it
  // belongs elsewhere.
  other->AddNode("a", 0, 0, &foreign);
  std::shared_ptr<INode> nobody;
  // Also carries a name that net knows, but it is not a node of any network, so finding "b" by
  // name must not be enough.
  auto standIn = std::make_shared<StandInNode>("b");

  std::shared_ptr<CNode> out;
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT result;
    const char* text;
  };
  // The rows run in order on the same network, and the order matters: "never named" has to come
  // before "missing folder", because that call leaves a file name behind even though it fails.
  // Index 0 and below are refused as a wrong argument, while 4 of 3 is out of bounds.
  // ReOrderNodes(1) gives the cycle text although a to b is the only link.
  const Case cases[] = {
      {"name taken", [&] { return net->AddNode("a", 0, 0, &out); }, E_INVALIDARG, "node name a already exists."},
      {"index 0", [&] { return net->get_Node(Variant(0), &out); }, E_INVALIDARG, "argument type is invalid."},
      {"index -1 (16 bits)", [&] { return net->get_Node(Variant(int16_t{-1}), &out); }, E_INVALIDARG,
       "argument type is invalid."},
      {"index 4 of 3", [&] { return net->get_Node(Variant(4), &out); }, E_INVALIDARG, "index 4 is out of bounds."},
      {"index a double", [&] { return net->get_Node(Variant(1.0), &out); }, E_INVALIDARG,
       "argument type is invalid."},
      {"unknown name", [&] { return net->get_Node(Variant("zz"), &out); }, E_INVALIDARG,
       "node name zz is not found in network net."},
      {"link again", [&] { return net->ConnectNodes(a, b); }, E_INVALIDARG,
       "link from node a to node b already exists."},
      {"link reversed", [&] { return net->ConnectNodes(b, a); }, E_INVALIDARG,
       "link from node b to node a already exists."},
      {"unlinked pair", [&] { return net->DisconnectNodes(a, c); }, S_OK, ""},
      {"ordering 1", [&] { return net->ReOrderNodes(1); }, E_FAIL,
       "node ordering operation failed. network has a cycle, not DAG."},
      {"never named", [&] { return net->SaveToFile(0); }, E_INVALIDARG, "network save file name is empty."},
      {"format 1", [&] { return net->SaveToFile(1, Variant("x.xml")); }, E_INVALIDARG,
       "not existing value in enum type eNetworkFileFormat is specified."},
      {"missing folder", [&] { return net->SaveToFile(0, Variant("no/such/folder/x.xml")); }, E_FAIL,
       "cannot open no/such/folder/x.xml"},
      {"null node", [&] { return net->RemoveNode(nobody); }, E_INVALIDARG, "argument type is invalid."},
      {"null link end", [&] { return net->ConnectNodes(nobody, a); }, E_INVALIDARG, "argument type is invalid."},
      {"null unlink end", [&] { return net->DisconnectNodes(a, nobody); }, E_INVALIDARG,
       "argument type is invalid."},
      {"node of another network", [&] { return net->RemoveNode(foreign); }, E_INVALIDARG,
       "node name a is not found in network net."},
      {"object of no network", [&] { return net->ConnectNodes(a, standIn); }, E_INVALIDARG,
       "node name b is not found in network net."},
      {"rename to a taken name", [&] { return a->put_Name("b"); }, E_INVALIDARG, "node name b already exists."},
      {"relabel to a taken label", [&] { return a->put_StateLabel(1, "state0"); }, E_INVALIDARG,
       "state name state0 is duplicate."},
      {"rename to its own name", [&] { return a->put_Name("a"); }, S_OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows that succeed expect an empty text, so nothing may be left over from the row before.
    clearErrorInfo();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(errorText(), c.text);
  }
  // Nothing the refused calls touched has changed.
  EXPECT_EQ(nodeNames(*net), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(stateLabels(*a), (std::vector<std::string>{"state0", "state1"}));
  EXPECT_EQ(parentNames(*b), std::vector<std::string>{"a"});
  EXPECT_EQ(nodeNames(*other), std::vector<std::string>{"a"});
  std::string fileName;
  net->get_FileName(&fileName);
  // The failed save into a folder that does not exist still set the file name. The refused format
  // 1 came earlier, so its "x.xml" cannot be what is read here.
  EXPECT_EQ(fileName, "no/such/folder/x.xml");
}

TEST(NetworkClass, NodesByIndexAndNameAndAfterReordering) {
  auto net = newNetwork();
  std::shared_ptr<CNode> x, y, z, n2, byName, d;
  net->AddNode("x", 0, 0, &x);
  net->AddNode("y", 0, 0, &y);
  net->AddNode("z", 0, 0, &z);
  net->AddNode("d", 7, 0, &d);
  int32_t type = -1, count = 0;
  d->get_Type(&type);
  // The node was added with type 7, yet it reads back as a nature node, so the type passed in does
  // not decide this.
  EXPECT_EQ(type, eNodeTypeNature);
  net->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 4);
  // Takes d out again, so that x, y and z are left to be ordered.
  net->RemoveNode(d);
  net->get_Node(Variant(2), &n2);
  net->get_Node(Variant("y"), &byName);
  // Looking a node up by index and by name must give one and the same object, not two wrappers
  // around it.
  EXPECT_EQ(n2.get(), byName.get());
  EXPECT_EQ(n2.get(), y.get());

  // The links z to y and y to x allow just one topological order, z, y, x, the reverse of the
  // order in which the nodes were added.
  net->ConnectNodes(z, y);
  net->ConnectNodes(y, x);
  ASSERT_EQ(net->ReOrderNodes(eOrderingTypeTopological), S_OK);
  std::shared_ptr<CNode> first;
  net->get_Node(Variant(1), &first);
  EXPECT_EQ(first.get(), x.get()) << "the list keeps its order until Nodes is read";
  // Reading the names goes through Nodes, and that is what brings the new order into the list. The
  // same Node(1) that gave x above gives z afterwards.
  EXPECT_EQ(nodeNames(*net), (std::vector<std::string>{"z", "y", "x"}));
  net->get_Node(Variant(1), &first);
  EXPECT_EQ(first.get(), z.get());

  // Closes the circle z, y, x, z. The cycle is found only when an ordering is asked for, in the
  // next call.
  net->ConnectNodes(x, z);
  EXPECT_EQ(net->ReOrderNodes(0), E_FAIL);
  EXPECT_EQ(errorText(), "node ordering operation failed. network has a cycle, not DAG.");
}

TEST(NetworkClass, NodeKeepsItsNetworkAliveAndBothGoTogether) {
  // Weak pointers watch the objects without keeping them alive, so expired() tells when the last
  // real reference is gone.
  std::weak_ptr<CNetwork> watchNet;
  std::weak_ptr<automation::Object> watchNode;
  std::shared_ptr<CNode> held;
  {
    auto net = newNetwork("kept");
    watchNet = net;
    net->AddNode("a", 0, 0, &held);
    watchNode = held->weak_from_this();
    // Set here and read again near the end, to show that the node object, and not just its name,
    // lived on.
    held->put_Belief(1, 0.25);
  }
  // The local network pointer is gone, so only the held node can be keeping the network alive.
  ASSERT_FALSE(watchNet.expired());
  std::shared_ptr<CNetwork> owner;
  ASSERT_EQ(held->get_Owner(&owner), S_OK);
  std::string name;
  owner->get_Name(&name);
  EXPECT_EQ(name, "kept");
  // Another reference to the same node object: its belief cache survives.
  held.reset();
  // The test has given up its own reference, but the network still has the node object. A new
  // object made on each lookup would have lost the belief.
  std::shared_ptr<CNode> again = node(*owner, "a");
  double belief = 0;
  again->get_Belief(1, &belief);
  EXPECT_EQ(belief, 0.25);
  // A table keeps its node, and so the network.
  std::shared_ptr<CCPTable> table;
  again->get_CPT(&table);
  again.reset();
  // After this the table is the only thing the test still holds.
  owner.reset();
  EXPECT_FALSE(watchNet.expired());
  table.reset();
  // Dropping the table must free both. If the network and its nodes held each other by strong
  // references at this point, neither would ever expire.
  EXPECT_TRUE(watchNet.expired());
  EXPECT_TRUE(watchNode.expired());
}

TEST(NetworkClass, RemovedNodeStillHeldAnswersEveryMemberWith120) {
  std::weak_ptr<CNetwork> watchNet;
  std::shared_ptr<CNode> gone;
  std::shared_ptr<CCPTable> goneTable;
  {
    auto net = newNetwork("net");
    watchNet = net;
    std::shared_ptr<CNode> b;
    net->AddNode("a", 0, 0, &gone);
    net->AddNode("b", 0, 0, &b);
    net->ConnectNodes(gone, b);
    // Taken while the node is still in the network, because get_CPT on a removed node fails.
    gone->get_CPT(&goneTable);
    ASSERT_EQ(net->RemoveNode(gone), S_OK);
    EXPECT_EQ(nodeNames(*net), std::vector<std::string>{"b"});
    int32_t cols = 0;
    std::shared_ptr<CCPTable> bTable;
    b->get_CPT(&bTable);
    bTable->get_ColSize(&cols);
    // The number of columns counts the combinations of parent states: two with "a" as parent, and
    // one with no parent at all.
    EXPECT_EQ(cols, 1) << "the child lost its parent";
    // Removing the node a second time is refused like any node the network does not hold, and the
    // text can still give its old name.
    EXPECT_EQ(net->RemoveNode(gone), E_INVALIDARG);
    EXPECT_EQ(errorText(), "node name a is not found in network net.");
    EXPECT_EQ(net->ConnectNodes(gone, b), E_INVALIDARG);
    EXPECT_EQ(errorText(), "node name a is not found in network net.");
  }
  // The same text is expected long after the removal, when only the node and its table are held,
  // so both names must remain readable.
  const std::string text = "node name a is not found in network net.";
  std::string s;
  int32_t i = 0;
  double d = 0;
  bool flag = false;
  std::shared_ptr<CNetwork> owner;
  std::shared_ptr<CNodeCollection> list;
  std::shared_ptr<CCPTable> table;
  std::shared_ptr<CAttributeCollection> attributes;
  automation::SafeArray array;
  // Covers getters, setters, actions and attribute members, on the node and on its table. Each
  // must check for removal before it reads or changes anything, so a new member should be added to
  // this list.
  const std::function<HRESULT()> calls[] = {
      [&] { return gone->get_Name(&s); },
      [&] { return gone->put_Name("x"); },
      [&] { return gone->get_StateLabel(0, &s); },
      [&] { return gone->get_NumberOfStates(&i); },
      [&] { return gone->get_Owner(&owner); },
      [&] { return gone->put_EvidenceState(0); },
      [&] { return gone->get_IsEvidence(&flag); },
      [&] { return gone->get_Parents(&list); },
      [&] { return gone->get_Children(&list); },
      [&] { return gone->get_CPT(&table); },
      [&] { return gone->get_Belief(0, &d); },
      [&] { return gone->AddState("s"); },
      [&] { return gone->RemoveState(0); },
      [&] { return gone->ClearEvidence(); },
      [&] { return gone->put_PosX(3); },
      [&] { return gone->ClearBelief(); },
      [&] { return gone->get_StateIndex("state0", &i); },
      [&] { return gone->get_Attribute("k", &s); },
      [&] { return gone->put_Attribute("k", "v"); },
      [&] { return gone->get_Attributes(&attributes); },
      [&] { return goneTable->get_RowSize(&i); },
      [&] { return goneTable->get_Data(0, 0, &d); },
      [&] { return goneTable->put_Data(0, 0, 0.5); },
      [&] { return goneTable->get_ArrayData(&array); },
      [&] { return goneTable->Normalize(); },
      [&] { return goneTable->get_Parents(&list); },
      [&] { return goneTable->put_Attribute("k", "v"); },
  };
  int index = 0;
  for (const auto& call : calls) {
    // The calls have no names of their own, so the position in the list, counted from 0,
    // identifies a failing one.
    SCOPED_TRACE(index++);
    EXPECT_EQ(call(), E_INVALIDARG);
    EXPECT_EQ(errorText(), text);
  }
  EXPECT_FALSE(watchNet.expired()) << "the removed node still holds its network";
  // The table keeps the removed node alive, so both must be dropped before the network can go.
  goneTable.reset();
  gone.reset();
  EXPECT_TRUE(watchNet.expired());
}

TEST(NetworkClass, LateBoundFace) {
  // createObject finds the class by its name, here without the version number, so the classes have
  // to be registered first.
  registerClasses();
  automation::ObjectPtr net = automation::createObject("CVAPI.Network");
  ASSERT_NE(net, nullptr);
  automation::Args add{Variant("a"), Variant(0), Variant(32)};
  Variant a = net->invoke("AddNode", automation::CallKind::Method, add);
  automation::Args addB{Variant("b"), Variant(0), Variant(32)};
  Variant b = net->invoke("AddNode", automation::CallKind::Method, addB);
  // The node objects returned by AddNode go straight back in as arguments, as a script would pass
  // them.
  automation::Args link{a, b};
  net->invoke("ConnectNodes", automation::CallKind::Method, link);
  automation::Args none;
  EXPECT_EQ(net->invoke("NumberOfNodes", automation::CallKind::PropertyGet, none), Variant(2));
  // Nodes count from 1, so 2 is "b". The states below count from 0.
  automation::Args second{Variant(2)};
  Variant n2 = net->invoke("Node", automation::CallKind::PropertyGet, second);
  EXPECT_EQ(n2.toObject()->invoke("Name", automation::CallKind::PropertyGet, none), Variant("b"));
  // The state index comes first and the new value last, as in any late-bound property put.
  automation::Args put{Variant(0), Variant(0.75)};
  n2.toObject()->invoke("Belief", automation::CallKind::PropertyPut, put);
  automation::Args zero{Variant(0)};
  EXPECT_EQ(n2.toObject()->invoke("Belief", automation::CallKind::PropertyGet, zero), Variant(0.75));
  automation::Args bad{Variant(9)};
  try {
    net->invoke("Node", automation::CallKind::PropertyGet, bad);
    ADD_FAILURE() << "Node(9) did not fail";
  } catch (const automation::Error& e) {
    // The caller sees the same code and text as with a direct call, but as an exception.
    EXPECT_EQ(e.number(), E_INVALIDARG);
    EXPECT_STREQ(e.what(), "index 9 is out of bounds.");
  }
}

TEST(NetworkClass, SavesThatCouldNotBeReadBackAreRefusedAndWriteNothing) {
  auto net = newNetwork("net");
  std::shared_ptr<CNode> a, b;
  net->AddNode("a", 0, 0, &a);
  net->AddNode("b", 0, 0, &b);
  ASSERT_EQ(net->ConnectNodes(a, b), S_OK);
  ASSERT_EQ(putArrayData(*a, {0.4, 0.6}), S_OK);
  ASSERT_EQ(putArrayData(*b, {0.5, 0.5, 0.2, 0.8}), S_OK);
  ASSERT_EQ(net->SaveToFile(0, Variant("saved.xml")), S_OK) << errorText();
  // The bytes of the good file are kept, to prove that a refused save does not touch it.
  const std::string before = platform::readFileBytes("saved.xml").value_or("");
  // Cells each a probability, rows summing to 1.1 and 1.29.
  std::shared_ptr<CCPTable> table;
  b->get_CPT(&table);
  // The first argument is the state and the second the row, both from 0. Row 2 was 0.2, 0.8 and
  // becomes 0.3, 0.8, which sums to 1.1.
  ASSERT_EQ(table->put_Data(0, 1, 0.3), S_OK);
  clearErrorInfo();
  // No file name is given, so the save would go to "saved.xml" from before.
  EXPECT_EQ(net->SaveToFile(0), E_FAIL);
  EXPECT_EQ(errorText(), "Node \"b\"'s CPT table row 2 sums to 1.1, not 1.");
  // The check has to be finished before the file is opened for writing; otherwise the good
  // contents would already be lost.
  EXPECT_EQ(platform::readFileBytes("saved.xml").value_or(""), before);
  // Now the row holds 0.49 and 0.8, which gives the 1.29 in the text.
  ASSERT_EQ(table->put_Data(0, 1, 0.49), S_OK);
  EXPECT_EQ(net->SaveToFile(0), E_FAIL);
  EXPECT_EQ(errorText(), "Node \"b\"'s CPT table row 2 sums to 1.29, not 1.");
  EXPECT_EQ(platform::readFileBytes("saved.xml").value_or(""), before);
  // Normalised, the same network saves and reads back.
  ASSERT_EQ(table->Normalize(), S_OK);
  ASSERT_EQ(net->SaveToFile(0), S_OK) << errorText();
  CSystem system;
  std::shared_ptr<CNetwork> back;
  // A save that succeeds must also be readable, so the file is loaded through the System as the
  // final proof.
  ASSERT_EQ(system.LoadNetworkFromFile("saved.xml", 0, &back), S_OK) << errorText();
}

TEST(NetworkClass, LinksAndStatesBeyondTheTableBudgetAreRefusedByName) {
  auto net = newNetwork("net");
  std::shared_ptr<CNode> child;
  net->AddNode("child", 0, 0, &child);
  // With 28 two-state parents linked, the child's table has 2 times 2^28, or 2^29 = 536870912
  // cells, exactly the limit. The 29th parent would double that.
  std::vector<std::shared_ptr<CNode>> parents(29);
  for (size_t i = 0; i < parents.size(); ++i) {
    net->AddNode("p" + std::to_string(i), 0, 0, &parents[i]);
    // The last parent is added but not linked, so that the refused link and the accepted third
    // state can be tried on it.
    if (i < 28) {
      ASSERT_EQ(net->ConnectNodes(parents[i], child), S_OK) << i;
    }
  }
  clearErrorInfo();
  EXPECT_EQ(net->ConnectNodes(parents[28], child), E_INVALIDARG);
  EXPECT_EQ(errorText(), bn::tableTooLargeText("child"));
  // The refused parent must not be left behind in the child's list.
  EXPECT_EQ(parentNames(*child).size(), 28u);
  // A third state of a parent would do the same.
  clearErrorInfo();
  // A third state would make the child's table half as large again, 805306368 cells.
  EXPECT_EQ(parents[0]->AddState("third"), E_INVALIDARG);
  // The text names the child whose table would grow too large, not the parent being edited.
  EXPECT_EQ(errorText(), bn::tableTooLargeText("child"));
  EXPECT_EQ(stateLabels(*parents[0]).size(), 2u);
  // Of a parent not linked, it is taken.
  EXPECT_EQ(parents[28]->AddState("third"), S_OK);
}
