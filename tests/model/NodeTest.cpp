// Node identity, texts, graph queries, the icon tip and the conversion of
// database-function nodes into data nodes.
#include <filesystem>
#include <sstream>

#include "NodeTestSupport.h"
#include "model/AddOnObject.h"
#include "model/NodeIOData.h"
#include "platform/Encoding.h"

using NodeTest = NodeFixture;

// A first setKey fixes the key: the later setKey(9) leaves 4 in place and reports through
// prtMessage. Renumbering goes through renumberKeyOnlyFromSaveProc, which does replace it, here
// with 2.
TEST_F(NodeTest, KeyIsSetOnceAndClearingKeepsWhatItShould) {
  qelNode n;
  EXPECT_FALSE(n.isValid());
  EXPECT_EQ(n.m_IO_noParentFlg, -2);
  n.setKey(4);
  n.setKey(9);
  EXPECT_EQ(n.key(), 4);
  EXPECT_EQ(messages, std::vector<std::string>{"ノードのKeyは一度しか指定できません。"});
  n.renumberKeyOnlyFromSaveProc(2);
  EXPECT_EQ(n.key(), 2);

  // These values differ from what clearInfo resets to, so a field that was skipped shows up below.
  // Caption, newKey and notForget have to survive the reset, while saveResultToQdt goes back to
  // true.
  n.setCaptionN("cap");
  n.newKey = 7;
  n.notForget = true;
  n.capType = 18;
  n.pathName = "/x";
  n.setMemoN("m");
  n.saveResultToQdt = false;
  n.clearInfo();
  EXPECT_EQ(n.key(), 0);
  EXPECT_EQ(n.capType, 0);
  EXPECT_EQ(n.pathName, "");
  EXPECT_EQ(n.memoN(), "");
  EXPECT_TRUE(n.saveResultToQdt);
  EXPECT_EQ(n.captionN(), "cap");
  EXPECT_EQ(n.newKey, 7);
  EXPECT_TRUE(n.notForget);
  // The matching info keeps a pointer to its node, and that link must still hold after the reset.
  EXPECT_EQ(n.myIoMatchInfo->myQelnode, &n);
}

TEST_F(NodeTest, CaptionMemoAndName) {
  qelNode* n = make(10, "");
  // Cleared after make, so that only the caption change below can raise the flag.
  flow.edited = false;
  n->setCaptionN("first");  // from "N1": an edit
  EXPECT_TRUE(flow.edited);
  qelNode fresh;
  fresh.setPrjFlow(&flow);
  flow.edited = false;
  fresh.setCaptionN("named");  // from an empty caption: no edit
  EXPECT_FALSE(flow.edited);

  // Each comma becomes one underscore, so the empty part between two commas leaves two of them.
  // The stored node line is comma-separated, and a comma in the memo would shift its columns.
  n->setMemoN("a,b,,c");
  EXPECT_EQ(n->memoN(), "a_b__c");

  TestFlow sub;
  qelNode* module = make(58, "mod");
  module->m_module_project = &sub;
  // For a node with a sub-project, the caption is also handed on as that project's name.
  module->setCaptionN("renamed");
  EXPECT_EQ(sub.prjName, "renamed");

  std::vector<std::string> renamed;
  nodeServices().renameScriptDefinition = [&](qelNode&, const std::string& path, const std::string& name) {
    renamed.push_back(path + " " + name);
  };
  qelNode* script = make(35, "s");
  // An empty name is ignored: the caption stays "s" and the rename service is not called.
  script->setNodeName("");
  EXPECT_EQ(script->captionN(), "s");
  script->setNodeName("stats");
  EXPECT_EQ(script->captionN(), "stats");
  qelNode* unknown = make(100, "u");
  unknown->setNodeName("gone");
  EXPECT_EQ(unknown->captionN(), "gone");
  // The single entry proves that neither the empty name nor the kind 100 node reached the service.
  // The script is the third node made, so its definition file is qelNode3.sdf in the flow's work
  // folder.
  EXPECT_EQ(renamed, std::vector<std::string>{"/work/flow/qelNode" + std::to_string(script->key()) + ".sdf stats"});
}

TEST_F(NodeTest, WorkFolderComesFromTheFlowOrTheActiveFlow) {
  qelNode n;
  EXPECT_EQ(n.getSysWork(), "");
  TestFlow active;
  active.workPath = "/active";
  // The active flow is a fallback for a node without a flow of its own. Once setPrjFlow has run,
  // the node's own flow wins although this service is still installed.
  nodeServices().activeEditProjectFlow = [&]() -> NodeFlowWindow* { return &active; };
  EXPECT_EQ(n.getSysWork(), "/active");
  n.setPrjFlow(&flow);
  EXPECT_EQ(n.getSysWork(), "/work/flow");
  EXPECT_EQ(n.get_root_prjFlow(), &flow);
}

TEST_F(NodeTest, DebugDump) {
  qelNode* n = make(10, "samp");
  auto r = std::make_shared<NodeIOData>();
  r->setQdtPathName("/w/qelNode1.result.qdt");
  n->setMyResult(1, r);
  std::ostringstream out;
  n->dump_debug_info(out);
  // The dump ends its lines in CR LF on every platform, and the path comes from the result set as
  // number 1.
  EXPECT_EQ(out.str(), "    qelNode name=samp, key=1\r\n    -> result=/w/qelNode1.result.qdt\r\n");
}

TEST_F(NodeTest, GraphQueries) {
  // d1 -> a -> c ; d2 -> b -> c ; d1 -> b
  qelNode* d1 = make(61, "d1");
  // Keys follow the order of creation: d1 is 1, d2 is 2, a is 3, b is 4 and c is 5. Kind 63 counts
  // as a data source just as kind 61 does.
  qelNode* d2 = make(63, "d2");
  qelNode* a = make(10, "a");
  qelNode* b = make(18, "b");
  qelNode* c = make(18, "c");
  d1->name = "データ.d1";
  d2->name = "データ.d2";
  ASSERT_TRUE(link(a, d1));
  ASSERT_TRUE(link(b, d2));
  // Link order matters for the expected lists: b has d2 as first parent and d1 as second, and c
  // has a before b.
  ASSERT_TRUE(link(b, d1));
  ASSERT_TRUE(link(c, a));
  ASSERT_TRUE(link(c, b));

  // A source reached by two routes is listed once here. The data set name below is joined per
  // route instead: a yields d1, then b yields d2 and d1, so d1 appears twice.
  EXPECT_EQ(c->getAllDataInPath(), (std::vector<qelNode*>{d1, d2}));
  EXPECT_EQ(c->getDataSetName(), "データ.d1,データ.d2,データ.d1");
  EXPECT_EQ(d1->getDataSetName(), "データ.d1");
  EXPECT_EQ(c->searchParent(d2->key()), d2);
  EXPECT_EQ(c->searchParent(b->key()), b);
  EXPECT_EQ(a->searchParent(d2->key()), nullptr);
  // The result holds the nodes lying on a route from c up to the given key. It includes c, leaves
  // out the target itself, and names c once although two routes lead to d1.
  EXPECT_EQ(c->getAllParentNodeUntil(d1->key()), (std::vector<qelNode*>{a, c, b}));
  EXPECT_EQ(c->getAllParentNodeUntil(d2->key()), (std::vector<qelNode*>{b, c}));
  // The list is empty when the target is the start node itself, lies below it, or cannot be
  // reached from it.
  EXPECT_TRUE(c->getAllParentNodeUntil(c->key()).empty());
  EXPECT_TRUE(d1->getAllParentNodeUntil(c->key()).empty());
  EXPECT_TRUE(a->getAllParentNodeUntil(d2->key()).empty());
  EXPECT_EQ(c->parentNewKey(), 0);
  // The value comes from the parent's newKey, not from its key, which is 3.
  a->newKey = 5;
  EXPECT_EQ(c->parentNewKey(), 5);
}

TEST_F(NodeTest, IconTipListsInputsWithTheirSourcesAndOutputs) {
  qelNode* p1 = makeWithOutputs(24, {"learn", "check"}, "div");
  qelNode* one = make(11, "sort");
  ASSERT_TRUE(link(one, p1));
  // One input: no input name, and nothing bound since two outputs compete.
  EXPECT_EQ(one->getNodeIOInfoStr(), " IN: \r\nOUT: result");
  qelNode* merge = make(18, "merge");
  // One parent can feed several inputs: the two outputs of p1 are bound to the two inputs of merge
  // in order.
  ASSERT_TRUE(link(merge, p1));
  EXPECT_EQ(merge->getNodeIOInfoStr(),
            " IN: table_1  <-  div(1).learn\r\n IN: table_2  <-  div(1).check\r\nOUT: result");
  qelNode* single = make(12, "filter");
  // This data node has key 5, so the 1 in "data(1)" is not the node's key.
  ASSERT_TRUE(link(single, make(61, "data")));
  EXPECT_EQ(single->getNodeIOInfoStr(), " IN: data(1).table\r\nOUT: result");
  EXPECT_TRUE(merge->isUseParentData(p1));
  EXPECT_FALSE(merge->isUnMatched(p1));
  // A node that is not a parent at all also counts as unmatched.
  EXPECT_TRUE(merge->isUnMatched(single));
  EXPECT_FALSE(merge->isUseParentData(nullptr));
}

TEST_F(NodeTest, DoIOMatchingOpensTheDialogOnlyWhenAutomaticMatchingFails) {
  int dialogs = 0;
  // Acts as a user completing the dialog: it binds input 1 to the first parent and must set the
  // fixed flag itself.
  nodeServices().runMatchingForm = [&](qelNode& n) {
    ++dialogs;
    n.myIoMatchInfo->bindInput(1, n.getParent(1), 1, 1);
    n.myIoMatchInfo->set_machingFixedFlg(true);
  };
  qelNode* d = make(61, "d");
  qelNode* n = make(29, "nn");
  ASSERT_TRUE(link(n, d));
  // The link already settled the matching, so doIOMatching returns true without calling the form.
  EXPECT_TRUE(n->doIOMatching());
  EXPECT_EQ(dialogs, 0);
  // A second parent leaves a fixed one-input node as it was; matching anew
  // finds two "table" outputs for one input.
  ASSERT_TRUE(link(n, make(61, "d2")));
  EXPECT_TRUE(n->ioMatchingIsFixed());
  n->tryAutoNodeIOMatch();
  EXPECT_FALSE(n->ioMatchingIsFixed());
  EXPECT_TRUE(n->doIOMatching());
  EXPECT_EQ(dialogs, 1);
}

TEST_F(NodeTest, AddOnReportedNamesReplaceDifferingSides) {
  qelNode* d = make(61, "d");
  qelNode* addOn = make(64, "addon");
  qelNode* child = make(10, "child");
  // The name "out" is reported again below, so the first report leaves the output side equal and
  // the second one changes it.
  addOn->myIoMatchInfo->setIOInfoOutput({"out"});
  ASSERT_TRUE(link(addOn, d));
  ASSERT_TRUE(link(child, addOn));
  ASSERT_TRUE(child->ioMatchingIsFixed());
  // Linking may have redrawn arrows already, so the test compares with this count and not with
  // zero.
  const int redraws = flow.arrowRedraws;
  addOn->reflectIOMatchingFromActiveX({"table"}, true, {"out"}, false);
  EXPECT_EQ(addOn->myIoMatchInfo->m_nInput, 1);
  EXPECT_TRUE(addOn->myIoMatchInfo->activeX_inputChangeAble);
  EXPECT_GT(flow.arrowRedraws, redraws);
  // Now the outputs differ and are replaced, which takes away the output the child was bound to.
  // The two change flags follow the latest report, so they swap.
  addOn->reflectIOMatchingFromActiveX({"table"}, false, {"a", "b"}, true);
  EXPECT_EQ(addOn->myIoMatchInfo->getMyOutputName(2), "b");
  EXPECT_FALSE(addOn->myIoMatchInfo->activeX_inputChangeAble);
  EXPECT_TRUE(addOn->myIoMatchInfo->activeX_outputChangeAble);
  EXPECT_FALSE(child->ioMatchingIsFixed());  // "table" input, outputs "a" and "b"
}

namespace {
// Counts through a pointer into the test, so the count can still be read after the viewer is gone.
struct Viewer : AddOnObject {
  int* closed;
  explicit Viewer(int* c) : closed(c) {}
  std::string getModelType(int16_t) override { return ""; }
  void disconnection() override { ++*closed; }
};
struct Sheet : SpreadsheetApplication {
  std::vector<std::string>* log;
  bool visible;
  bool windowVisible() override { return visible; }
  void markFirstWorkbookSaved() override { log->push_back("saved"); }
  void quit() override { log->push_back("quit"); }
};
}  // namespace

TEST_F(NodeTest, ViewerObjectAndSpreadsheetApplication) {
  int closed = 0;
  qelNode* n = make(65);
  n->setViewObject(std::make_shared<Viewer>(&closed));
  // With false the viewer is taken out of the node without being disconnected. The next call with
  // true therefore finds nothing to disconnect, and a new viewer is needed to see the count rise.
  n->close_view_object(false);
  EXPECT_EQ(closed, 0);
  n->close_view_object(true);  // already taken out
  EXPECT_EQ(closed, 0);
  n->setViewObject(std::make_shared<Viewer>(&closed));
  n->close_view_object(true);
  EXPECT_EQ(closed, 1);

  // Declared outside the block because the node writes to it while being destroyed at the block's
  // end. The workbook is marked saved before the application is told to quit.
  std::vector<std::string> log;
  {
    qelNode sheet;
    auto app = std::make_shared<Sheet>();
    app->log = &log;
    app->visible = true;
    sheet.setExcelApp(app);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"saved", "quit"}));
}

TEST_F(NodeTest, DatabaseFunctionNodesBecomeDataNodes) {
  // A real folder is needed, since the result files and the info file are written to disk.
  const std::string work = (std::filesystem::current_path() / "db_to_data").string();
  std::filesystem::create_directories(work);
  flow.workPath = work;
  qelNode* db = make(51, "odbc");
  qelNode* table = make(21, "select");
  qelNode* sql = make(54, "query");
  qelNode* empty = make(21, "no result");
  for (qelNode* n : {table, sql, empty}) ASSERT_TRUE(link(n, db));
  for (qelNode* n : {table, sql}) {
    auto r = std::make_shared<NodeIOData>();
    const std::string qdt = n->myNodeQdtPathName1();
    ASSERT_TRUE(platform::writeFileBytes(qdt, "data"));
    r->setQdtPathName(qdt);
    n->setMyResult(1, r);
    // Set to values that must be gone after the conversion, as the checks on table show.
    n->pathName = "/db/file";
    n->sizeFolder = 2;
  }
  // The data name is taken from the table_name line and cut at the comma: "CUSTOMERS,x" gives
  // CUSTOMERS. No such file is written for the SQL node, which ends up with a fixed name.
  ASSERT_TRUE(platform::writeTextLines(
      table->getMyInfoFullPath(),
      {"##TableSelect", "function=TableSelect", "key=2", "icon_name=select", "memo=", "table_name=CUSTOMERS,x"}));
  db->changeChildrenIconToData();
  // Every child is detached, including the one without a result.
  EXPECT_EQ(db->numChild(), 0);

  EXPECT_EQ(table->capType, 61);
  EXPECT_EQ(table->name, "データ.CUSTOMERS");
  EXPECT_EQ(table->captionN(), "CUSTOMERS");
  EXPECT_EQ(table->myIoMatchInfo->m_nInput, 0);
  EXPECT_EQ(table->pathName, "");
  EXPECT_EQ(table->sizeFolder, 0);
  EXPECT_EQ(table->nParent, 0);

  EXPECT_EQ(sql->capType, 61);
  EXPECT_EQ(sql->name, "データ.SQLテーブル");
  EXPECT_EQ(sql->captionN(), "SQLテーブル");

  // Without a result only the parent count changes.
  EXPECT_EQ(empty->capType, 21);
  EXPECT_EQ(empty->nParent, 0);
  EXPECT_EQ(empty->captionN(), "no result");
}
