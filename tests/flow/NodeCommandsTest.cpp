// The node commands of the icon menus, offscreen: help by node kind through
// recording help services, the add-on node's own editor taking the inputs
// and outputs its object gives, the model-definition copy and the script
// search of the canvas key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FlowWindowTest.h"
#include "execution/NodeRunConnection.h"
#include "flow/FlowCommands.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/PrjFlowHost.h"
#include "flow/PrjFlowNodeCommands.h"
#include "model/AddOnActiveX.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace {

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

// SetUp leaves this id unregistered, so a test decides for itself whether an object can be created
// for it. TearDown unregisters it after every test.
constexpr const char* kAddOnProgId = "KbxTest.EditableAddOn";

// What the test add-on object was asked.
struct AddOnCalls {
  // Names are kept in call order, so back() is the last recorded thing the command asked of the
  // object. Members that do not push a name here leave no trace.
  std::vector<std::string> members;
  std::string editedInfoFile;
  // While this is false, getInputInfo returns false before it touches its arguments.
  bool giveInputs = true;
};
// The commands create the add-on object through the registered factory and the test holds no
// pointer to it. Object and test therefore meet in this one static record, which outlives a test
// and has to be reset by the next.
AddOnCalls& calls() {
  static AddOnCalls c;
  return c;
}

// An add-on object whose editor leaves two outputs and one input.
class EditableAddOn : public automation::Dispatch {
 public:
  // Reading either property gives an empty Variant; only an assignment is recorded. setMyInfoPath
  // is answered but not recorded.
  EditableAddOn() {
    property("infoObject", [] { return Variant(); }, [](const Variant&) { calls().members.push_back("infoObject"); });
    property("dllRunNode", [] { return Variant(); }, [](const Variant&) { calls().members.push_back("dllRunNode"); });
    method("setMyInfoPath", [](Args&) { return Variant(); });
    method("setExternalEditor", [](Args&) {
      calls().members.push_back("setExternalEditor");
      return Variant();
    });
    // The second argument is the path of the node's info file; the edit test compares it with
    // getMyInfoFullPath(). Returning true reports that the edit went through.
    method("mnuEdit", [](Args& a) {
      calls().members.push_back("mnuEdit");
      calls().editedInfoFile = a[1].toString();
      return Variant(true);
    });
    // The answer travels back through the arguments: the count, the array of names, then whether
    // the outputs may be changed. Here 2, {"rules", "scores"} and true must end up as m_nOutput 2,
    // output names 1 and 2, and activeX_outputChangeAble set.
    method("getOutputInfo", [](Args& a) {
      a.ref(0) = Variant(int32_t(2));
      a.ref(1) = Variant(automation::makeArray(std::vector<std::string>{"rules", "scores"}));
      a.ref(2) = Variant(true);
      return Variant(true);
    });
    method("getInputInfo", [](Args& a) {
      // This returns before any a.ref() is written, so the caller has no new layout to take and
      // must keep the node's inputs.
      if (!calls().giveInputs) return Variant(false);
      a.ref(0) = Variant(int32_t(1));
      a.ref(1) = Variant(automation::makeArray(std::vector<std::string>{"learn"}));
      a.ref(2) = Variant(false);
      return Variant(true);
    });
    method("disconnection", [](Args&) {
      calls().members.push_back("disconnection");
      return Variant();
    });
  }
};

// Runs menu commands on real flow windows while help calls, messages and boxes are recorded
// instead of shown. A test picks a node with command() and then reads the records.
class NodeCommandsTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    flow::installFlowHost();
    addon::install();
    // The record is static, so names left by an earlier test would otherwise show up in this one.
    calls() = {};
    // A plain Dispatch with no members of its own is enough for the run-node object, because the
    // tests check only what is asked of the add-on.
    automation::registerClass(Module1::dllRunNodeProgId(), [] { return std::make_shared<automation::Dispatch>(); });
    // Both help hooks capture this fixture, so they must not outlive it; TearDown sets them back
    // to null. The file form is stored as "file#context", for example "/opt/addons/rules.chm#42".
    shellHooks::hooks().prtHelp = [this](int context, bool) { helpContexts.push_back(context); };
    shellHooks::hooks().prtHelpByHelpFile = [this](const std::string& file, int context, bool) {
      helpFiles.push_back(file + "#" + std::to_string(context));
    };
  }
  // The hooks go first because they point into this fixture. The run-node connection is dropped
  // while its class is still registered, and only then is the class removed.
  void TearDown() override {
    shellHooks::hooks().prtHelp = nullptr;
    shellHooks::hooks().prtHelpByHelpFile = nullptr;
    automation::unregisterClass(kAddOnProgId);
    execution::connection::disconnectDllRunNode();
    automation::unregisterClass(Module1::dllRunNodeProgId());
    FlowWindowTest::TearDown();
  }
  // menuCommand is given the flow and the command name but no node. The current icon has to be set
  // first, since it is what tells the command which node is meant.
  void command(PrjFlow& f, qelNode& n, const std::string& name) {
    f.setCurIcon(n.key());
    flowCommands().menuCommand(f, name, 0);
  }
  // The node starts with the single output "out", which none of the test objects give. A test can
  // therefore tell an untouched layout from one that an edit replaced. The caption 規則 is the name
  // the expected messages quote.
  qelNode* addOnNode(PrjFlow& f) {
    qelNode* n = flowfixture::addNode(f, 64, "規則", 1000, 1000);
    n->myIoMatchInfo->activeX_objectName = kAddOnProgId;
    n->myIoMatchInfo->setIOInfoOutputX({"out"});
    f.loadIcon(*n);
    messages.clear();  // the test has no picture for the add-on's icon
    return n;
  }

  // Two lists keep the two help roads apart: topics of the workbench land here, and an add-on's
  // own help file lands in helpFiles.
  std::vector<int> helpContexts;
  std::vector<std::string> helpFiles;
  // Answers must be queued with answer() before the command that asks. texts() keeps what was
  // shown across all commands of a test.
  platform::ScriptedMsgBox boxes;
};

TEST_F(NodeCommandsTest, HelpGoesToTheTopicOfTheNodesKind) {
  PrjFlow* f = newFlow();
  // The topic is the part of the name after the dot, or the whole name when there is none:
  // データ操作.サンプリング leads to サンプリング, while ソート stays ソート. A script node goes to スクリプト.
  struct Case {
    int kind;
    const char* name;
    const char* topic;
  } cases[] = {
      {nodekind::Script, "Script", "スクリプト"},
      {nodekind::Filtering, "データ操作.サンプリング", "サンプリング"},
      {nodekind::Filtering, "ソート", "ソート"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qelNode* n = flowfixture::addNode(*f, c.kind, "N", 1000, 1000);
    n->name = c.name;
    // Each row compares the whole list, so the context of the row before has to be gone.
    helpContexts.clear();
    command(*f, *n, "mnuIconHelp");
    // The expected number comes from the same lookup by topic. The check is thus about which topic
    // is chosen, not about the value of its context.
    EXPECT_EQ(helpContexts, std::vector<int>{Module2::nodeHelpContext(c.topic)});
  }
  // The rows above would also agree if the lookup gave 0 for all topics; this rules that out for
  // one of them.
  EXPECT_GT(Module2::nodeHelpContext("スクリプト"), 0);

  // An add-on node brings its own help file and context 42. Only the help-file hook may fire, so
  // the list of workbench contexts has to stay empty.
  qelNode* a = addOnNode(*f);
  a->myIoMatchInfo->activeX_helpFile = "/opt/addons/rules.chm";
  a->myIoMatchInfo->activeX_helpContext = 42;
  helpContexts.clear();
  command(*f, *a, "mnuIconHelp");
  EXPECT_EQ(helpFiles, std::vector<std::string>{"/opt/addons/rules.chm#42"});
  EXPECT_TRUE(helpContexts.empty());
}

TEST_F(NodeCommandsTest, AnAddOnEditTakesTheInputsAndOutputsItsObjectGives) {
  automation::registerClass(kAddOnProgId, [] { return std::make_shared<EditableAddOn>(); });
  PrjFlow* f = newFlow();
  qelNode* n = addOnNode(*f);
  n->setMemoN("メモ");
  // Taken before the command runs, so the path handed to the object is compared with the one the
  // node had when the edit began.
  const std::string infoFile = n->getMyInfoFullPath();
  command(*f, *n, "mnuNodeEdit");
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(messages.empty()) << messages.front();
  qelNodeIOMatchInfo& io = *n->myIoMatchInfo;
  // Asserted rather than expected, because the next checks read outputs 1 and 2. Output numbers
  // start at 1: name 1 is element 0 of the array the object gave.
  ASSERT_EQ(io.m_nOutput, 2);
  EXPECT_EQ(io.getMyOutputName(1), "rules");
  EXPECT_EQ(io.getMyOutputName(2), "scores");
  EXPECT_TRUE(io.activeX_outputChangeAble);
  EXPECT_EQ(io.m_nInput, 1);
  EXPECT_FALSE(io.activeX_inputChangeAble);
  EXPECT_EQ(calls().editedInfoFile, infoFile);
  // The object must be let go last, after its inputs and outputs have been fetched.
  EXPECT_EQ(calls().members.back(), "disconnection");
  // The shared reader has to describe the edited node: its key, its caption as icon name, and its
  // memo.
  EXPECT_EQ(sharedInfoReader().vNodeKey, n->key());
  EXPECT_EQ(sharedInfoReader().vNodeIconName, "規則");
  EXPECT_EQ(sharedInfoReader().vNodeMemo, "メモ");
  // Taking over a new layout is a change of the project, so the flow must count as edited.
  EXPECT_TRUE(f->EditFLG);

  // an object that gives no inputs leaves them as they were
  calls().giveInputs = false;
  // Two inputs are set because the object would give one. A count still at 2 after the edit shows
  // that the refused answer was not applied; a count of 1 would mean it was.
  io.setIOInfoInputX({"a", "b"});
  command(*f, *n, "mnuNodeEdit");
  EXPECT_EQ(io.m_nInput, 2);
}

// No class is registered under the add-on's id here, so the object cannot be created. The edit and
// the property command each report that in their own words.
TEST_F(NodeCommandsTest, WithoutAnObjectTheAddOnEditSaysSoAndChangesNothing) {
  PrjFlow* f = newFlow();
  qelNode* n = addOnNode(*f);
  command(*f, *n, "mnuNodeEdit");
  EXPECT_EQ(messages, std::vector<std::string>{"「規則」の編集はできませんでした．"});
  // The layout from addOnNode must survive the failed edit: still one output, still named "out".
  EXPECT_EQ(n->myIoMatchInfo->m_nOutput, 1);
  EXPECT_EQ(n->myIoMatchInfo->getMyOutputName(1), "out");
  // The next check compares the whole list, so the edit's message has to be cleared first.
  messages.clear();
  command(*f, *n, "mnuIconProperty");
  EXPECT_EQ(messages, std::vector<std::string>{"「規則」のプロパーティ表示はできませんでした．"});
}

// An add-on object whose editor opens the user's own program and returns,
// as the spreadsheet link's does with its workbook: it has no members that
// give inputs and outputs, or one of its members fails.
class LinkLikeAddOn : public automation::Dispatch {
 public:
  // Takes the name of the member that throws, or an empty string for an object on which nothing
  // fails. Without a failing member, getOutputInfo and getInputInfo do not exist at all, which the
  // edit must tell apart from a member that exists and raises an error.
  explicit LinkLikeAddOn(const std::string& failing) {
    for (const char* p : {"dllRunNode", "infoObject"}) property(p, [] { return Variant(); }, [](const Variant&) {});
    method("setExternalEditor", [](Args&) { return Variant(); });
    method("mnuEdit", [](Args&) { return Variant(); });
    method("disconnection", [](Args&) {
      calls().members.push_back("disconnection");
      return Variant();
    });
    // Added last on purpose. For "mnuEdit" this is the second definition of the same name, and
    // that row expects the throwing one to be in force.
    if (!failing.empty())
      method(failing, [](Args&) -> Variant { throw automation::Error(automation::kAutomationError, "book.xls is locked"); });
  }
};

// Editing the workbook and closing the spreadsheet program with no change
// is no failure; a member that fails still is.
TEST_F(NodeCommandsTest, AnAddOnEditWithoutInputAndOutputMembersIsNoFailure) {
  const struct {
    std::string failing;  // the member that fails, "" for none
    bool said;
  } cases[] = {{"", false}, {"getOutputInfo", true}, {"getInputInfo", true}, {"mnuEdit", true}};
  PrjFlow* f = newFlow();
  qelNode* n = addOnNode(*f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // The factory holds this row's failing member, so the class is registered afresh each round.
    // TearDown removes the registration of the last row.
    automation::unregisterClass(kAddOnProgId);
    automation::registerClass(kAddOnProgId, [&c] { return std::make_shared<LinkLikeAddOn>(c.failing); });
    calls() = {};
    messages.clear();
    command(*f, *n, "mnuNodeEdit");
    EXPECT_EQ(messages, c.said ? std::vector<std::string>{"「規則」の編集はできませんでした．"} : std::vector<std::string>{});
    // Only disconnection is recorded by this object. A row without failure must reach it, while a
    // member that throws ends the edit earlier and leaves the record empty.
    EXPECT_EQ(calls().members, c.said ? std::vector<std::string>{} : std::vector<std::string>{"disconnection"});
    // In all four rows the node keeps its one output "out": neither a missing member nor a failing
    // one may alter the layout.
    EXPECT_EQ(n->myIoMatchInfo->m_nOutput, 1);
    EXPECT_EQ(n->myIoMatchInfo->getMyOutputName(1), "out");
  }
}

// An optimisation node object that, like the model server, refuses to edit
// a node without its info file and keeps that file from being deleted.
class InfoKeepingAddOn : public automation::Dispatch {
 public:
  // The object answers the whole edit and property sequence. getOutputInfo and getInputInfo return
  // false, so an edit through it does not change the node's layout.
  InfoKeepingAddOn() {
    for (const char* p : {"dllRunNode", "infoObject"}) property(p, [] { return Variant(); }, [](const Variant&) {});
    for (const char* m : {"setMyInfoPath", "setExternalEditor"}) method(m, [](Args&) { return Variant(); });
    for (const char* m : {"getOutputInfo", "getInputInfo"}) method(m, [](Args&) { return Variant(false); });
    // The edit succeeds exactly when the file named by the second argument exists, so the test
    // steers the outcome by creating or removing that file.
    method("mnuEdit", [](Args& a) { return Variant(fs::exists(a[1].toString())); });
    method("dispProperty", [](Args&) { return Variant(); });
    method("deletableInfoFile", [](Args&) { return Variant(false); });
    method("disconnection", [](Args&) { return Variant(); });
  }
};

TEST_F(NodeCommandsTest, EditAndPropertyOfAnOptimisationNodeWithoutItsInfoFileSaySo) {
  constexpr const char* kProgId = "ZeltoTest.clsStart";
  automation::registerClass(kProgId, [] { return std::make_shared<InfoKeepingAddOn>(); });
  PrjFlow* f = newFlow();
  qelNode* n = addOnNode(*f);
  // addOnNode sets the fixture's id, so the node is switched to the optimisation id afterwards.
  // TearDown does not know this id; the test unregisters it itself.
  n->myIoMatchInfo->activeX_objectName = kProgId;
  const std::string info = n->getMyInfoFullPath();
  const std::string missing = "「規則」の情報ファイル（" + info + "）が存在しません";
  // An info file under an older output name is the node's too.
  const std::string older =
      (fs::path(info).parent_path() / ("qelNode" + std::to_string(n->key()) + ".dummyOutput.ifo")).string();
  // Without a file both commands must name the missing path. With the file under its present name
  // neither says a word, and the property command is also content with one under the older name.
  struct Case {
    const char* command;
    std::string file;  // the info file the node has, "" for none
    bool said;
  } cases[] = {
      {"mnuNodeEdit", "", true},      {"mnuIconProperty", "", true},
      {"mnuNodeEdit", info, false},   {"mnuIconProperty", info, false},
      {"mnuIconProperty", older, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.file);
    // The rows share one node and so one pair of paths. If the file of the fourth row stayed, the
    // fifth would pass even when a file under the older name is not recognised.
    fs::remove(info);
    fs::remove(older);
    // Only the existence of the file matters to the test object; it does not read the content.
    if (!c.file.empty()) std::ofstream(c.file) << "model.sbm\r\n";
    messages.clear();
    command(*f, *n, c.command);
    EXPECT_EQ(messages, c.said ? std::vector<std::string>{missing} : std::vector<std::string>{});
  }
  automation::unregisterClass(kProgId);

  // A model or model-data node placed from the browser has no file: the
  // message names the drop that makes one.
  for (const auto& [id, hint] :
       {std::pair{"ZeltoSbm.clsStart", "Sabrelモデルファイル（.sbm）をプロジェクトにドロップすると、そのモデルのアイコンができます"},
        std::pair{"ZeltoDat.clsStart", "Sabrelデータファイル（.dat）をプロジェクトにドロップして「Sabrelデータ」を選ぶと、そのデータのアイコンができます"}}) {
    automation::registerClass(id, [] { return std::make_shared<InfoKeepingAddOn>(); });
    n->myIoMatchInfo->activeX_objectName = id;
    // The last row of the table left a file under the older name, which would count as the node's
    // and suppress the message.
    fs::remove(info);
    fs::remove(older);
    messages.clear();
    command(*f, *n, "mnuNodeEdit");
    // The order is part of the check: first the missing file, then the hint that belongs to this
    // id.
    EXPECT_EQ(messages, (std::vector<std::string>{missing, hint})) << id;
    automation::unregisterClass(id);
  }
}

// Nodes a and b share the caption M and the third differs, so a copy from a may reach b only. The
// No answer comes first, while b still has its own text to lose.
TEST_F(NodeCommandsTest, TheModelDefinitionCopyResetsEachNamesakeAndLeavesTheNodeItself) {
  PrjFlow* f = newFlow();
  qelNode* a = flowfixture::addNode(*f, 36, "M", 1000, 1000);
  qelNode* b = flowfixture::addNode(*f, 36, "M", 3000, 1000);
  qelNode* other = flowfixture::addNode(*f, 36, "Other", 5000, 1000);
  // An ofstream does not create folders; without this the definitions would silently not be
  // written.
  for (qelNode* n : {a, b, other}) fs::create_directories(fs::path(n->myNodeZeltoModelDefPathName()).parent_path());
  std::ofstream(a->myNodeZeltoModelDefPathName()) << "model A";
  std::ofstream(b->myNodeZeltoModelDefPathName()) << "model B";
  std::ofstream(other->myNodeZeltoModelDefPathName()) << "model O";
  auto read = [](qelNode* n) {
    std::ifstream in(n->myNodeZeltoModelDefPathName());
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::vector<int> forgotten;
  // The hook stays in place over both commands and must end up with b's key alone. The refused
  // copy forgets nothing, and a keeps its results because its definition did not change. It refers
  // to a local list, so it is cleared before the test ends.
  nodeServices().forgetResult = [&](qelNode& n, bool, bool) { forgotten.push_back(n.key()); };
  boxes.answer(platform::vbNo);
  command(*f, *a, "mnuIconNodeDefineCopy");
  EXPECT_EQ(read(b), "model B");
  boxes.answer(platform::vbYes);
  command(*f, *a, "mnuIconNodeDefineCopy");
  EXPECT_EQ(read(a), "model A");
  EXPECT_EQ(read(b), "model A");
  EXPECT_EQ(read(other), "model O");
  nodeServices().forgetResult = nullptr;
  EXPECT_EQ(forgotten, std::vector<int>{b->key()});
  // One question per command. The second text is read by index, hence the assertion on the count.
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[1], "ボード上の全てのSabrelモデルアイコン M にモデル定義をコピーします。よろしいですか？");
}

TEST_F(NodeCommandsTest, EditingScriptsKeepsOneEditorPerNodeAndAnEleventhGrowsTheTableToTwenty) {
  // a definition made by the create command, copied to eleven script nodes
  PrjFlow* maker = newFlow();
  maker->mnuCreateIconScript02(1000, 1000);
  // No event loop runs in the test, so objects handed to deleteLater() by the create command are
  // deleted here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(maker->getQelNode(1), nullptr);
  std::ifstream made(maker->getQelNode(1)->scriptDefinitionPath(), std::ios::binary);
  const std::string definition(std::istreambuf_iterator<char>(made), {});
  // An empty definition would be copied to all eleven nodes and make the later checks meaningless.
  ASSERT_FALSE(definition.empty());

  PrjFlow* f = newFlow();
  std::vector<qelNode*> scripts;
  // All eleven nodes have the same caption, so an editor can be told from the others only by its
  // node, not by its name.
  for (int i = 0; i < 11; ++i) {
    qelNode* n = flowfixture::addNode(*f, nodekind::Script, "Script", 1000.0f + 1500 * i, 1000);
    fs::create_directories(fs::path(n->scriptDefinitionPath()).parent_path());
    std::ofstream(n->scriptDefinitionPath(), std::ios::binary) << definition;
    scripts.push_back(n);
  }
  const auto& table = f->scriptEditorSlots();
  for (int i = 0; i < 11; ++i) {
    command(*f, *scripts[i], "mnuNodeEdit");
    ASSERT_NE(f->get_editwin_by_vnode(scripts[i]), nullptr) << "editor " << i + 1;
    // With i = 9 the tenth editor opens and the bound is still 10. With i = 10 the eleventh no
    // longer fits and the bound becomes 20.
    EXPECT_EQ(table.upperBound(), i < 10 ? 10 : 20) << "after editor " << i + 1;
  }
  // The pointer is kept to show that a second edit of the same node returns the very same window.
  // The count then stays at 11 and the bound at 20, so no slot was taken for it.
  NodeSpecDefineForm* third = f->get_editwin_by_vnode(scripts[2]);
  command(*f, *scripts[2], "mnuNodeEdit");
  EXPECT_EQ(f->get_editwin_by_vnode(scripts[2]), third) << "a second edit brings the same editor forward";
  EXPECT_EQ(table.count(), 11);
  EXPECT_EQ(table.upperBound(), 20);
}

TEST_F(NodeCommandsTest, TheDebugDumpListsTheProjectAndItsNodesUnderTheUserRoot) {
  // The two nodes come as N1 and N2 with keys 1 and 2, the values the dump is searched for.
  PrjFlow* f = newFlow(2);
  flowCommands().menuCommand(*f, "start_dump_debug_info", 0);
  std::ifstream in(initGS::systemUserRoot + "/kbx_debug_msg.txt", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the header.
  EXPECT_EQ(text.rfind(" \r\nProject start name==", 0), 0u) << text;
  EXPECT_NE(text.find("-> work_path=" + f->getWorkPath() + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("qelNode name=N1, key=1"), std::string::npos);
  EXPECT_NE(text.find("qelNode name=N2, key=2"), std::string::npos);
  EXPECT_NE(text.find("Project end name="), std::string::npos);
}

TEST_F(NodeCommandsTest, TheCanvasSearchKeyReachesTheScriptSearch) {
  PrjFlow* f = newFlow(1);
  // Stops the test before the call below if no search handler is set.
  ASSERT_TRUE(flowCommands().scriptSearch);
  flowCommands().scriptSearch(*f);
  // The flow's one node has no script definition to find, so the search must end in this message.
  EXPECT_EQ(messages, std::vector<std::string>{"スクリプト定義を見つかりませんでした"});
}

}  // namespace

// The nodes cover both conditions: A has the right kind and name, B the right kind with another
// name, and C the right name but another kind. Only A may be changed.
TEST_F(NodeCommandsTest, AChangedSFunctionResetsOnlyTheSScriptNodesOfThatName) {
  PrjFlow* f = newFlow();
  qelNode* mine = flowfixture::addNode(*f, nodekind::SScript, "A", 1000, 1000);
  qelNode* other = flowfixture::addNode(*f, nodekind::SScript, "B", 3000, 1000);
  qelNode* script = flowfixture::addNode(*f, nodekind::Script, "C", 5000, 1000);
  // addNode was given the captions, while the function is matched by name. The hooks below record
  // captions, because A and C share the name myfun.
  mine->name = script->name = "myfun";
  other->name = "otherfun";
  for (qelNode* n : {mine, other, script}) n->myIoMatchInfo->setIOInfoOutputX({"p", "q", "r"});
  // The S function's new layout, read from the node's definition.
  std::vector<std::string> reread, forgotten;
  // Takes the place of reading the definition file and hands back one input and one output. Since
  // the nodes start with three outputs, a count of 1 shows the new layout was applied.
  nodeServices().loadScriptDefinition = [&](qelNode& n, const std::string&, std::vector<std::string>& inputs,
                                            std::vector<std::string>& outputs) {
    reread.push_back(n.captionN());
    inputs = {"x"};
    outputs = {"fitted"};
    return true;
  };
  // Both flags are written into the text, so "A par" means that parameter files were included and
  // parents were not.
  nodeServices().forgetResult = [&](qelNode& n, bool alsoPar, bool upToParent) {
    forgotten.push_back(n.captionN() + (alsoPar ? " par" : "") + (upToParent ? " up" : ""));
  };
  flow::reportUserSFunctionChange(*f, "myfun");
  // Both hooks refer to locals of this test. They are cleared before the checks, as a failing
  // ASSERT leaves the function early.
  nodeServices().forgetResult = nullptr;
  nodeServices().loadScriptDefinition = nullptr;
  EXPECT_EQ(reread, std::vector<std::string>{"A"});
  // The new layout itself may forget; the results and parameter files go last.
  ASSERT_FALSE(forgotten.empty());
  EXPECT_EQ(forgotten.back(), "A par");
  // Captions are single letters, so the first character tells which node was forgotten.
  for (const auto& n : forgotten) EXPECT_EQ(n[0], 'A') << n;
  EXPECT_EQ(mine->myIoMatchInfo->m_nOutput, 1);
  EXPECT_EQ(mine->myIoMatchInfo->getMyOutputName(1), "fitted");
  EXPECT_EQ(other->myIoMatchInfo->m_nOutput, 3);
  EXPECT_EQ(script->myIoMatchInfo->m_nOutput, 3);
}

// The name must come back for data nodes and others alike, and only the return value tells them
// apart. データ操作.ソート begins with the same characters as データ.sales and still is no data node.
TEST_F(NodeCommandsTest, TheDataNodeCheckGivesTheNameBackInEveryCase) {
  PrjFlow* f = newFlow();
  const struct {
    int kind;
    const char* name;
    bool data;
  } cases[] = {{0, "データ.sales", true}, {nodekind::Filtering, "データ操作.ソート", false}, {8, "entry", false}};
  for (const auto& c : cases) {
    qelNode* n = flowfixture::addNode(*f, c.kind, "N", 1000, 1000);
    n->name = c.name;
    f->setCurIcon(n->key());
    // A value that no node has, so a call that returns false without writing the name is noticed.
    std::string name = "before";
    EXPECT_EQ(flow::CheckS(*f, name), c.data) << c.name;
    EXPECT_EQ(name, c.name);
  }
}
