// Projects and the project manager: the modified flag and the signal of each
// change, renaming, properties, saving and propagation, and the manager's
// collection, active project and relaying.
#include <gtest/gtest.h>

#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modSafeArray.h"
#include "platform/automation/Object.h"
#include "tests/netmodule/CommandTestSupport.h"

using namespace cvmodule;

namespace {

using cmdtest::nameOf;
using cmdtest::recordProject;


// A small project around A -> B. Init hands over the network, and the project's name is the
// network's name.
ProjectPtr makeProject(const std::string& name) {
  auto prj = std::make_shared<clsProject>();
  prj->Init(cmdtest::makeNetwork(name, {"A", "B"}, {{"A", "B"}}));
  return prj;
}

// A project on a complete network with its tables filled in, as propagation needs. The network is
// renamed before Init so that two copies of the same file can sit in one manager, which refuses
// equal names.
ProjectPtr loadAsia(const std::string& name) {
  auto net = cvapi::test::loadNetwork(KBX_TEST_DATA_DIR "/bn/asia.xml");
  net->put_Name(name);
  auto prj = std::make_shared<clsProject>();
  prj->Init(net);
  return prj;
}


// Every signal of a manager, with the project's name first.
void recordManager(clsPrjManager& m, std::vector<std::string>& out) {
  // Makes a listener for the signals that carry just a project. The listener keeps a reference to
  // out, so the vector must live as long as signals can arrive. A null project, sent when the
  // active one is cleared, is written as none.
  auto prj = [&out](const char* s) {
    return [&out, s](const ProjectPtr& p) { out.push_back(std::string(s) + "(" + (p ? p->name() : "none") + ")"); };
  };
  // The same for signals with a project and a node. Here the project is used without a null check.
  auto node = [&out](const char* s) {
    return [&out, s](const ProjectPtr& p, const NodePtr& n) {
      out.push_back(std::string(s) + "(" + p->name() + "," + nameOf(n) + ")");
    };
  };
  QObject::connect(&m, &clsPrjManager::OnChangeActivePrj, prj("OnChangeActivePrj"));
  QObject::connect(&m, &clsPrjManager::OnAddProject, prj("OnAddProject"));
  QObject::connect(&m, &clsPrjManager::OnRemoveProject, prj("OnRemoveProject"));
  // Carries the old and the new name instead of a project, so it needs its own listener.
  QObject::connect(&m, &clsPrjManager::OnRenameProject, [&out](const std::string& a, const std::string& b) {
    out.push_back("OnRenameProject(" + a + "," + b + ")");
  });
  QObject::connect(&m, &clsPrjManager::OnAddNode, node("OnAddNode"));
  QObject::connect(&m, &clsPrjManager::OnRemoveNode, node("OnRemoveNode"));
  QObject::connect(&m, &clsPrjManager::OnUpdateProperty, prj("OnUpdateProperty"));
  QObject::connect(&m, &clsPrjManager::OnRenameNode,
                   [&out](const ProjectPtr& p, const std::string& a, const std::string& b) {
                     out.push_back("OnRenameNode(" + p->name() + "," + a + "," + b + ")");
                   });
  QObject::connect(&m, &clsPrjManager::OnUpdateNodeState, node("OnUpdateNodeState"));
  QObject::connect(&m, &clsPrjManager::OnUpdateNodeProperty, node("OnUpdateNodeProperty"));
  QObject::connect(&m, &clsPrjManager::OnSetEvidence, node("OnSetEvidence"));
  QObject::connect(&m, &clsPrjManager::OnInference, prj("OnInference"));
}

class Projects : public ::testing::Test {
 protected:
  void SetUp() override { cmdtest::app(); }
};

}  // namespace

TEST_F(Projects, EachNotificationRaisesItsSignalAndMarksByTheTable) {
  auto prj = loadAsia("net");
  const NetworkPtr net = prj->Network();
  auto n = [&](const char* name) { return cvapi::test::node(*net, name); };
  const std::string dir = testsupport::freshFolder("prjrepeat");
  // A heading with two node names and two rows of evidence; the first row leaves dysp empty.
  testsupport::writeFile(dir + "/evidence.csv", "smoke,dysp\r\nyes,\r\nno,yes\r\n");
  // One row per call: the signal text it must raise, empty for none, and whether the project
  // counts as modified afterwards.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string raised;
    bool marks;
  };
  // The rows run in order on one project. Evidence and inference leave the flag alone, since they
  // do not change what is saved, while the other calls set it. The rename row can pass made-up
  // names because the call only announces a change.
  const Case cases[] = {
      {"add node", [&] { prj->NotifyAddNode(n("asia")); }, "OnAddNode(asia)", true},
      {"connect", [&] { prj->NotifyConnectNodes(n("asia"), n("tub")); }, "OnConnectNodes(asia,tub)", true},
      {"disconnect", [&] { prj->NotifyDisconnectNodes(n("asia"), n("tub")); }, "OnDisconnectNodes(asia,tub)", true},
      {"rename node", [&] { prj->NotifyRenameNode("a", "b"); }, "OnRenameNode(a,b)", true},
      {"node state", [&] { prj->NotifyUpdateNodeState(n("lung")); }, "OnUpdateNodeState(lung)", true},
      {"node position", [&] { prj->NotifyUpdateNodePos(); }, "OnUpdateNodePos()", true},
      {"node property", [&] { prj->NotifyUpdateNodeProp(n("lung")); }, "OnUpdateNodeProperty(lung)", true},
      {"table value", [&] { prj->NotifySetCPTValue(n("xray")); }, "OnSetCPTValue(xray)", true},
      {"normalised table", [&] { prj->NotifyNormalizeCPT(n("xray")); }, "OnSetCPTValue(xray)", true},
      {"evidence", [&] { prj->NotifySetEvidence(n("smoke")); }, "OnSetEvidence(smoke)", false},
      {"file name", [&] { prj->fileName("elsewhere.xml"); }, "", true},
      {"inference", [&] { prj->Propagate(cvapi::eInferenceMethodTypeLoopyBP, automation::Variant()); },
       "OnInference()", false},
      {"repeated inference",
       [&] {
         prj->RepeatedPropagation(dir + "/evidence.csv", dir + "/out.bel", dir + "/out.map",
                                  automation::Variant(automation::makeArray(std::vector<std::string>{"lung"})),
                                  cvapi::eInferenceMethodTypeLoopyBP, automation::Variant());
       },
       "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> raised;
    // Cleared before each row, so a flag left by the row before cannot pass for this one's.
    prj->IsModified(false);
    {
      clsProject& p = *prj;
      recordProject(p, raised);
      c.call();
      // Drops all listeners of the project. The recorder writes into raised, which ends with this
      // pass of the loop, so a connection left in place would write into a dead vector on the next
      // row.
      QObject::disconnect(&p, nullptr, nullptr, nullptr);
    }
    // An empty text has to become an empty list, not a list with one empty line. Comparing whole
    // lists also catches a second, unexpected signal.
    EXPECT_EQ(raised, c.raised.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.raised});
    EXPECT_EQ(prj->IsModified(), c.marks);
  }
  // The name set by one of the rows is still there after the later ones.
  EXPECT_EQ(prj->fileName(), "elsewhere.xml");
  // the engine took the files in its own argument order
  EXPECT_NE(testsupport::readFile(dir + "/out.bel"), "");
  EXPECT_NE(testsupport::readFile(dir + "/out.map"), "");
}

TEST_F(Projects, RenameAndRemovalSignalBeforeTheChange) {
  EXPECT_THROW(clsProject().name(), automation::Error) << "no network before Init";
  auto prj = makeProject("net");
  std::string nameInSignal;
  // The listener reads the project's name while the signal runs and still gets the old one. A
  // listener that needs the new name must take it from the second argument.
  QObject::connect(prj.get(), &clsProject::OnRename, [&](const std::string& oldVal, const std::string& newVal) {
    nameInSignal = prj->name();
    EXPECT_EQ(oldVal, "net");
    EXPECT_EQ(newVal, "renamed");
  });
  prj->name("renamed");
  EXPECT_EQ(nameInSignal, "net");
  EXPECT_EQ(prj->name(), "renamed");
  EXPECT_TRUE(prj->IsModified());

  const NetworkPtr net = prj->Network();
  int32_t countInSignal = 0;
  // Counts the nodes from inside the signal: A and B are both there, and only after the call is
  // the count 1.
  QObject::connect(prj.get(), &clsProject::OnRemoveNode, [&](const NodePtr&) { net->get_NumberOfNodes(&countInSignal); });
  prj->IsModified(false);
  // Unlike the other notifications, this one also does the work: it raises the signal and then
  // takes the node out of the network.
  prj->NotifyRemoveNode(cvapi::test::node(*net, "B"));
  EXPECT_EQ(countInSignal, 2) << "still there while listeners run";
  int32_t count = 0;
  net->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(prj->IsModified());

  // A node the network does not hold: the signal went out, the engine's
  // failure reaches the caller.
  auto stranger = cvapi::test::node(*cmdtest::makeNetwork("other", {"Q"}, {}), "Q");
  int removals = 0;
  QObject::connect(prj.get(), &clsProject::OnRemoveNode, [&](const NodePtr&) { ++removals; });
  // The signal goes out before the engine is asked, so listeners hear of a removal that then
  // fails. They cannot take the signal as proof that the node is gone.
  EXPECT_THROW(prj->NotifyRemoveNode(stranger), EngineError);
  EXPECT_EQ(removals, 1);
}

TEST_F(Projects, PropertySetsTheNamedAttributesAndAlwaysSignals) {
  auto prj = makeProject("net");
  const NetworkPtr net = prj->Network();
  net->put_Attribute("kept", "1");
  net->put_Attribute("changed", "old");
  int updates = 0;
  QObject::connect(prj.get(), &clsProject::OnUpdateProperty, [&] { ++updates; });

  // A table with both dimensions but no pairs: the second runs from 0 to -1. It changes no
  // attribute, yet it signals and marks the project.
  prj->Property(StringArray2D(0, 1, 0, -1));
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(prj->IsModified());
  // A table that was never given dimensions is accepted too, and is handled as one without pairs.
  prj->Property(StringArray2D());
  EXPECT_EQ(updates, 2);

  // One column per pair: (0, 0) and (1, 0) hold changed and new, (0, 1) and (1, 1) the added key
  // and its value.
  StringArray2D props(0, 1, 0, 1);
  props.at(0, 0) = "changed";
  props.at(1, 0) = "new";
  props.at(0, 1) = "added";
  props.at(1, 1) = "値";
  prj->IsModified(false);
  prj->Property(props);
  EXPECT_EQ(updates, 3);
  EXPECT_TRUE(prj->IsModified());
  // The table is merged into the attributes: kept is not named in it and stays 1, changed is
  // overwritten and added is new.
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"kept", "1"}, {"changed", "new"}, {"added", "値"}}) {
    std::string got;
    net->get_Attribute(key, &got);
    EXPECT_EQ(got, value) << key;
  }
}

TEST_F(Projects, SavingWritesTheOwnFileAndClearsTheFlag) {
  const std::string dir = testsupport::freshFolder("prjsave");
  auto prj = makeProject("net");
  prj->fileName(dir + "/net.xml");
  // Leaves the flag set for the save to clear, and gives a name that can be looked for in the
  // written file.
  prj->name("saved");
  ASSERT_TRUE(prj->IsModified());
  prj->SaveToFile(0);
  EXPECT_FALSE(prj->IsModified());
  EXPECT_NE(testsupport::readFile(dir + "/net.xml").find("<NAME>saved</NAME>"), std::string::npos);

  // An engine failure keeps the flag and reaches the caller.
  prj->IsModified(true);
  // The folder does not exist, so the engine cannot write there.
  prj->fileName(dir + "/missing/net.xml");
  EXPECT_THROW(prj->SaveToFile(0), EngineError);
  EXPECT_TRUE(prj->IsModified());
}

TEST_F(Projects, ManagerCollectionFindsByExactName) {
  clsPrjManager m;
  std::vector<std::string> raised;
  // Connected before the first project is added, so that the additions are recorded.
  recordManager(m, raised);
  auto net = makeProject("Net");
  auto other = makeProject("other");
  m.AddProject(net);
  m.AddProject(other);
  EXPECT_EQ(m.Project("Net"), net);
  EXPECT_EQ(m.Project("net"), nullptr);
  EXPECT_EQ(m.Project("other"), other);
  EXPECT_EQ(m.ActivePrj(), nullptr) << "adding does not activate";

  // Caught by hand because the level and the text are checked as well. ADD_FAILURE covers the case
  // where nothing is thrown.
  try {
    m.AddProject(makeProject("Net"));
    ADD_FAILURE() << "a second Net was added";
  } catch (const AppError& e) {
    EXPECT_EQ(e.level(), 2);
    EXPECT_EQ(e.description(), "同名のプロジェクトが既に存在します");
  }
  EXPECT_EQ(m.Projects().size(), 2u);
  // Differs from Net in case alone and is therefore a different name.
  m.AddProject(makeProject("NET"));
  EXPECT_EQ(m.Projects().size(), 3u);
  // Three additions and no more: the refused one raised no signal.
  EXPECT_EQ(raised, (std::vector<std::string>{"OnAddProject(Net)", "OnAddProject(other)", "OnAddProject(NET)"}));

  // Removal: the signal while the project is still held; the active project stays.
  raised.clear();
  // Made active first, to show that removal does not clear it. Whoever removes the active project
  // has to set ActivePrj as well.
  m.ActivePrj(net);
  size_t heldInSignal = 0;
  // Sees all three projects, because the signal goes out before the project is taken from the
  // list.
  QObject::connect(&m, &clsPrjManager::OnRemoveProject, [&](const ProjectPtr&) { heldInSignal = m.Projects().size(); });
  m.RemoveProject(net);
  EXPECT_EQ(heldInSignal, 3u);
  EXPECT_EQ(m.Projects().size(), 2u);
  EXPECT_EQ(m.ActivePrj(), net);
  // Only other and NET are left, so the manager holds neither this object nor its name. The call
  // passes without an error or a second removal signal.
  m.RemoveProject(makeProject("Net"));  // not held: nothing
  EXPECT_EQ(m.Projects().size(), 2u);
  EXPECT_EQ(raised, (std::vector<std::string>{"OnChangeActivePrj(Net)", "OnRemoveProject(Net)"}));
}

TEST_F(Projects, ManagerRelaysTheActiveProjectsNineSignals) {
  clsPrjManager m;
  auto active = loadAsia("act");
  auto idle = loadAsia("idle");
  m.AddProject(active);
  m.AddProject(idle);
  std::vector<std::string> raised;
  // Connected after the two additions, so they leave no line.
  recordManager(m, raised);
  m.ActivePrj(active);
  EXPECT_EQ(raised, (std::vector<std::string>{"OnChangeActivePrj(act)"}));

  // Runs the same series of changes on any project. The relayed signals can then be compared with
  // the ones an inactive project must not cause.
  auto drive = [](const ProjectPtr& p) {
    const NetworkPtr net = p->Network();
    auto n = [&](const char* name) { return cvapi::test::node(*net, name); };
    std::shared_ptr<cvapi::CNode> added;
    // The node really goes into the network, because NotifyRemoveNode at the end takes it out
    // again and would throw for a node the network does not hold.
    net->AddNode("extra", 0, 0, &added);
    p->NotifyAddNode(added);
    p->NotifyConnectNodes(n("asia"), n("extra"));
    p->NotifyDisconnectNodes(n("asia"), n("extra"));
    // A table left unset would refuse the propagation below.
    std::shared_ptr<cvapi::CCPTable> cpt;
    added->get_CPT(&cpt);
    // Two states with 0.5 each, so that the table sums to 1.
    cpt->put_Data(0, 0, 0.5);
    cpt->put_Data(1, 0, 0.5);
    p->NotifyUpdateNodePos();
    p->NotifySetCPTValue(n("xray"));
    p->NotifyNormalizeCPT(n("xray"));
    p->NotifyRenameNode("x", "y");
    p->NotifyUpdateNodeState(n("lung"));
    p->NotifyUpdateNodeProp(n("lung"));
    p->NotifySetEvidence(n("smoke"));
    p->Property(StringArray2D());
    p->Propagate(cvapi::eInferenceMethodTypeLoopyBP, automation::Variant());
    // Comes last, since the calls above still need the node, and leaves the network with its
    // former nodes.
    p->NotifyRemoveNode(added);
  };
  raised.clear();
  drive(active);
  active->name("act2");
  // The recorder has no line for connecting, disconnecting, moving, or setting and normalising a
  // table. Eight of the thirteen calls in drive appear, and the rename is the ninth. It comes
  // last, so the lines before it still say act.
  EXPECT_EQ(raised, (std::vector<std::string>{
                        "OnAddNode(act,extra)", "OnRenameNode(act,x,y)", "OnUpdateNodeState(act,lung)",
                        "OnUpdateNodeProperty(act,lung)", "OnSetEvidence(act,smoke)", "OnUpdateProperty(act)",
                        "OnInference(act)", "OnRemoveNode(act,extra)", "OnRenameProject(act,act2)"}));

  raised.clear();
  // The recorder is still connected to the manager, so an empty list means that the manager itself
  // passed nothing on.
  drive(idle);
  idle->name("idle2");
  EXPECT_TRUE(raised.empty()) << "an inactive project is not relayed";

  // Switching: the old active project is no longer relayed, the new one is.
  m.ActivePrj(idle);
  // Cleared only after the switch, because the switch raises a signal of its own.
  raised.clear();
  active->NotifySetEvidence(cvapi::test::node(*active->Network(), "smoke"));
  idle->NotifySetEvidence(cvapi::test::node(*idle->Network(), "smoke"));
  EXPECT_EQ(raised, (std::vector<std::string>{"OnSetEvidence(idle2,smoke)"}));

  raised.clear();
  // Null is a valid choice: it is announced once and ends the relaying, so the evidence set below
  // leaves no line.
  m.ActivePrj(nullptr);
  idle->NotifySetEvidence(cvapi::test::node(*idle->Network(), "smoke"));
  EXPECT_EQ(raised, (std::vector<std::string>{"OnChangeActivePrj(none)"}));
}
