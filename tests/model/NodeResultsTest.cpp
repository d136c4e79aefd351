// A node's work files and results: names, the real result behind module
// links, recovery from the work files, handles dropped or freed, and the
// checks other parts ask for.
#include <cerrno>
#include <filesystem>

#include "ResultTestSupport.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "platform/automation/Automation.h"
#include "system/SystemInit.h"

namespace fs = std::filesystem;
using NodeResultsTest = ResultFixture;

namespace {
// The path is stored as given and need not exist. Several tests use this to build a result that is
// present on the node but has no file behind it.
std::shared_ptr<NodeIOData> qdtResult(const std::string& p) {
  auto r = std::make_shared<NodeIOData>();
  r->setQdtPathName(p);
  return r;
}
}  // namespace

// Names are built from the work folder, the node key, the output name and an ending that tells the
// kind of content. The node is set up by hand so that its key is 7 and the expected names can be
// written out in full. Key, kind and flow are set before initEachCapType(), and the outputs are
// named after it.
TEST_F(NodeResultsTest, WorkFileNames) {
  qelNode n;
  n.setKey(7);
  n.capType = 10;
  n.setPrjFlow(&flow);
  n.initEachCapType();
  n.myIoMatchInfo->setIOInfoOutput({"out", "second"});
  EXPECT_EQ(n.myNodeQdtPathName1(), work + "/qelNode7.out.qdt");
  EXPECT_EQ(n.getMyInfoFullPath(), work + "/qelNode7.out.ifo");
  EXPECT_EQ(n.myNodeModelPathName("second"), work + "/qelNode7.second.mod");
  // S object names carry the output's number instead of its name, and no folder: output 2 gives
  // arg2.
  EXPECT_EQ(n.myNodeSObjName(2), "qelNode7.arg2.sbj");
  EXPECT_EQ(n.myNodeZeltoModelDefPathName(), work + "/qelNode7.zelto/model.sbm");
  EXPECT_EQ(n.myNodeZeltoLoadModulePathName(), work + "/qelNode7.zelto/load_module.exe");
  EXPECT_EQ(n.myNodeModulePathName(), work + "/qelNode7.module");
  EXPECT_EQ(n.myNodeParPathName(), work + "/qelNode7.par");

  // Another kind iterating element 4: element part in text, data and S names only.
  n.folderElmsRunIter = 4;
  EXPECT_EQ(n.myNodeTextPathName("out"), work + "/qelNode7.out.elm4.txt");
  EXPECT_EQ(n.myNodeZeltoDataPathName("out"), work + "/qelNode7.out.elm4.dat");
  EXPECT_EQ(n.myNodeSObjName(1), "qelNode7.arg1.elm4.sbj");
  // These three names must stay the same while the element counter runs, so every element's run of
  // this kind refers to one qdt, one model list and one info file.
  EXPECT_EQ(n.myNodeQdtPathName("out"), work + "/qelNode7.out.qdt");
  EXPECT_EQ(n.myNodeModelListPathName("out"), work + "/qelNode7.out.modlist");
  EXPECT_EQ(n.myNodeInfoPathName("out"), work + "/qelNode7.out.ifo");

  // A data folder of key 3 at its second element: the other way round.
  qelNode folder;
  folder.setKey(3);
  folder.capType = 25;
  folder.setPrjFlow(&flow);
  folder.initEachCapType();
  folder.folderElmsRunIter = 2;
  // The output name is asked for, not written out, because initEachCapType() chose it and this
  // test does not depend on what it is.
  const std::string out = folder.myIoMatchInfo->getMyOutputName(1);
  EXPECT_EQ(folder.myNodeQdtPathName1(), work + "/qelNode3." + out + ".elm2.qdt");
  EXPECT_EQ(folder.myNodeModelPathName(out), work + "/qelNode3." + out + ".elm2.mod");
  EXPECT_EQ(folder.myNodeTextPathName(out), work + "/qelNode3." + out + ".txt");
  EXPECT_EQ(folder.myNodeSObjName(1), "qelNode3.arg1.sbj");

  // No outputs: the info file is "noName".
  n.myIoMatchInfo->setIOInfoOutput({});
  EXPECT_EQ(n.getMyInfoFullPath(), work + "/qelNode7.noName.ifo");

  // Loop parameters only for a module with an open sub-project.
  qelNode* module = make(58, "mod");
  EXPECT_EQ(module->myNodeLoopParameterPathName(), "");
  TestFlow sub;
  sub.workPath = "/sub/work";
  module->m_module_project = &sub;
  // The folder is the sub-project's work folder, not that of the flow the module stands in, and
  // the file name does not contain the module's key.
  EXPECT_EQ(module->myNodeLoopParameterPathName(), "/sub/work/thisModel.lpr");
}

// A module node makes no file of its own, so its result has to be looked up through the output
// node of its sub-project, again and again while the producer found is itself a module. An input
// node goes the other way, up to the parent of the module that encloses it.
TEST_F(NodeResultsTest, RealResultFollowsModulesToTheProducingNode) {
  // Top flow: a -> m (module).  m's sub-project: mi -> p -> m2 (module) -> mo;
  // m2's sub-project: p2 -> mo2.
  TestFlow sub, sub2;
  sub.workPath = root + "/sub";
  sub.prjPath = "C:\\prj\\sub";
  sub2.workPath = root + "/sub2";
  sub2.prjPath = root + "/prj2";
  flow.prjPath = root + "/prj";

  qelNode* a = makeWithOutputs(10, {"aout"}, "a");
  qelNode* m = make(58, "m");
  m->myIoMatchInfo->setIOInfoInput({"in"});
  m->myIoMatchInfo->setIOInfoOutput({"mout"});
  ASSERT_TRUE(link(m, a));
  // The binding is set explicitly because the lookup follows the matched input and not just the
  // parent link.
  m->myIoMatchInfo->bindInput(1, a, 1, 1);
  m->m_module_project = &sub;
  sub.moduleNode = m;

  qelNode* mi = make(56, "mi");
  mi->myIoMatchInfo->setIOInfoOutput({"in"});
  mi->setPrjFlow(&sub);
  qelNode* p = makeWithOutputs(10, {"pout"}, "p");
  p->setPrjFlow(&sub);
  qelNode* m2 = make(58, "m2");
  m2->setPrjFlow(&sub);
  m2->m_module_project = &sub2;
  sub2.moduleNode = m2;
  qelNode* mo = make(57, "mo");
  mo->setPrjFlow(&sub);
  mo->myIoMatchInfo->setIOInfoInput({"x"});
  mo->myIoMatchInfo->bindInput(1, m2, 1, 1);
  sub.moduleOutputNode = mo;

  qelNode* p2 = makeWithOutputs(10, {"first", "p2out"}, "p2");
  p2->setPrjFlow(&sub2);
  qelNode* mo2 = make(57, "mo2");
  mo2->setPrjFlow(&sub2);
  mo2->myIoMatchInfo->setIOInfoInput({"x"});
  // The last number picks the parent's output. It is 2 here, so the path must end in p2out; a
  // lookup that always took the first output would give the wrong file.
  mo2->myIoMatchInfo->bindInput(1, p2, 1, 2);
  sub2.moduleOutputNode = mo2;

  const std::string k = std::to_string(p2->key());
  // The path is found in steps: m leads to mo, the input of mo to m2, m2 to mo2, and the input of
  // mo2 to output 2 of p2. Both the file and the folder then belong to the innermost flow, sub2.
  EXPECT_EQ(m->getMyRealResultQdtPath(1), root + "/sub2/qelNode" + k + ".p2out.qdt");
  EXPECT_EQ(m->getMyRealResultDir(1), root + "/prj2");
  // Going up, mi finds m as the module node of its flow, then input 1 of m, which is output 1 of
  // a. The file therefore lies in the top flow's work folder, under a's key.
  EXPECT_EQ(mi->getMyRealResultQdtPath(1), work + "/qelNode" + std::to_string(a->key()) + ".aout.qdt");
  EXPECT_EQ(mi->getMyRealResultDir(1), root + "/prj");
  // An ordinary node uses its own flow's project folder, and backslashes come out as forward
  // slashes.
  EXPECT_EQ(p->getMyRealResultDir(1), "C:/prj/sub");

  sub2.moduleOutputNode = nullptr;  // a broken chain gives ""
  EXPECT_EQ(m->getMyRealResultQdtPath(1), "");

  // A module input result read from the project file goes to the module's work folder.
  writeFile(path("qelNode9.in.qdt"), "data");
  NodeIOData r;
  r.setQdtPathName(root + "/sub/qelNode9.in.qdt");
  r.resetResultForModuleInput(mi);
  // The file name is kept and the folder changes from the sub-project's to that of the flow
  // holding the module, where the file was written above.
  EXPECT_EQ(r.storedQdtPathName(), path("qelNode9.in.qdt"));
  // A file name of our own that holds "\" is found under that whole name.
  writeFile(path("qelNode9.a\\b.qdt"), "data");
  NodeIOData named;
  named.setQdtPathName(root + "/qelNode9.a\\b.qdt");
  named.resetResultForModuleInput(mi);
  // Cutting the name at the backslash would leave b.qdt, which does not exist here, so the whole
  // name has to be tried.
  EXPECT_EQ(named.storedQdtPathName(), path("qelNode9.a\\b.qdt"));
}

// HasResult() is more than a question. When the stored results are not usable it looks for the
// work files and, if every output has one, puts new results on the node. The steps below go
// through that recovery, then through outputs that disagree, and last through the module kinds.
TEST_F(NodeResultsTest, HasResultAndRecoveryFromWorkFiles) {
  qelNode* data = make(61, "data");
  EXPECT_TRUE(data->HasResult()) << "a data node needs no file";

  qelNode* n = makeWithOutputs(10, {"o1", "o2"}, "n");
  EXPECT_FALSE(n->HasResult());
  writeFile(n->myNodeQdtPathName("o1"), "1");
  EXPECT_FALSE(n->HasResult()) << "every output's file is needed";
  writeFile(n->myNodeQdtPathName("o2"), "2");
  EXPECT_TRUE(n->HasResult());
  ASSERT_TRUE(n->getMyResult(2));
  // The test never set a result for output 2, so this one was made by the HasResult() call just
  // before.
  EXPECT_EQ(n->getMyResult(2)->getQdtPathName(), n->myNodeQdtPathName("o2"));

  // A first result whose file is gone: recovered from the files again, and
  // the debug log hears of outputs that disagree.
  bool logOn = true;
  nodeServices().debugLogExists = [&] { return logOn; };
  std::vector<int> dumped;
  nodeServices().dumpObjectToDebugLog = [&](qelNode& x) { dumped.push_back(x.key()); };
  n->setMyResult(1, qdtResult(path("gone.qdt")));
  n->setMyResult(2, nullptr);
  // Output 1 points to a missing file and output 2 has no result, but both work files written
  // above still exist. The node is restored from them, and nothing is logged since no output
  // disagreed with another.
  EXPECT_TRUE(n->HasResult());
  EXPECT_TRUE(debugLog.empty());
  n->setMyResult(1, qdtResult(n->myNodeQdtPathName("o1")));
  n->setMyResult(2, qdtResult(path("gone.qdt")));
  // Now output 1 is good and output 2 points to a missing file. The answer is still true, as the
  // first result is valid; the mismatch goes to the log and the node is dumped once.
  EXPECT_TRUE(n->HasResult());
  EXPECT_EQ(debugLog, std::vector<std::string>{"qelNode::hasResult(): 結果の有無が不一致。"});
  EXPECT_EQ(dumped, std::vector<int>{n->key()});

  // Without a connected test the debug log file itself decides.
  nodeServices().debugLogExists = nullptr;
  debugLog.clear();
  // The log path is a global setting, so it is kept here and put back below before the last check.
  const std::string keepLog = initGS::debugMessageLog;
  initGS::debugMessageLog = path("debugMessageLog.txt");
  EXPECT_TRUE(n->HasResult());
  EXPECT_TRUE(debugLog.empty()) << "no log file yet";
  writeFile(initGS::debugMessageLog, "");
  // The existence of the file is what counts, as it is empty. The outputs still disagree from
  // before, so this call logs the one line that the call without a log file did not.
  EXPECT_TRUE(n->HasResult());
  initGS::debugMessageLog = keepLog;
  EXPECT_EQ(debugLog, std::vector<std::string>{"qelNode::hasResult(): 結果の有無が不一致。"});

  // Module kinds never restore from files; a module asks its output node.
  qelNode* mo = makeWithOutputs(57, {"o"}, "mo");
  writeFile(mo->myNodeQdtPathName1(), "x");
  // The work file exists under the right name, which would be enough for kind 10, but kind 57 is
  // not restored from it.
  EXPECT_FALSE(mo->HasResult());
  qelNode* m = make(58, "m");
  // Without a sub-project there is no output node to ask, so the answer is false and not an error.
  EXPECT_FALSE(m->HasResult());
  TestFlow sub;
  m->m_module_project = &sub;
  sub.moduleOutputNode = n;
  EXPECT_TRUE(m->HasResult());
}

TEST_F(NodeResultsTest, StoringAndSharingResults) {
  // The first and third outputs share a name on purpose, to show what storing by name does with
  // duplicates.
  qelNode* n = makeWithOutputs(10, {"a", "b", "a"}, "n");
  // Output numbers run from 1 to 3 here; 0 and 4 are refused by the return value.
  EXPECT_FALSE(n->setMyResult(0, qdtResult("x")));
  EXPECT_FALSE(n->setMyResult(4, qdtResult("x")));
  EXPECT_TRUE(n->setMyResult(3, qdtResult("x")));
  auto r = qdtResult("shared");
  // Storing by name reaches every output with that name, so outputs 1 and 3 both get the object
  // and the earlier result of output 3 is replaced. Names are compared with case, so "A" finds
  // nothing.
  EXPECT_TRUE(n->setResultData("a", r));
  EXPECT_FALSE(n->setResultData("A", r));
  EXPECT_EQ(n->getMyResult(1), r);
  EXPECT_EQ(n->getMyResult(3), r);
  EXPECT_EQ(n->getMyResult(2), nullptr);

  qelNode* other = makeWithOutputs(10, {"x", "y"}, "o");
  other->setResultFromQelNode(*n);
  // Since the objects are shared, a handle or path changed through one node is seen by the other
  // as well.
  EXPECT_EQ(other->getMyResult(1), r) << "the same objects, not copies";
  other->setResultFromArray(1, {qdtResult("z")});
  EXPECT_EQ(other->getMyResult(1)->storedQdtPathName(), "z");
  EXPECT_EQ(other->getMyResult(2), nullptr);

  // An invalid result clears every result of the node.
  writeFile(path("ok.qdt"), "x");
  n->setMyResult(1, qdtResult(path("ok.qdt")));
  n->setMyResult(2, qdtResult(path("missing.qdt")));
  // Output 1 can be read because its file exists, even while output 2 is bad. Asking for output 2
  // then finds the missing file and clears both, so the order of these calls matters.
  EXPECT_TRUE(n->getResultData(1));
  EXPECT_EQ(n->getResultData(2), nullptr);
  EXPECT_EQ(n->getMyResult(1), nullptr);
  // The file ok.qdt is still on disk, but it is not the node's own work file name, so the cleared
  // result does not come back.
  EXPECT_EQ(n->getResultData(1), nullptr);
}

// Dropping sets the handle to 0 and leaves the sheet on the server; freeing also gives the sheet
// back. Mixing them up would either leak sheets or free one that is still in use.
TEST_F(NodeResultsTest, DroppingAndFreeingHandlesAreDifferent) {
  qelNode* n = makeWithOutputs(10, {"a", "b"}, "n");
  FakeNodeRunServer& srv = server();
  srv.sheets = {{11, "x"}, {12, "y"}};
  auto ra = std::make_shared<NodeIOData>(), rb = std::make_shared<NodeIOData>();
  ra->setDataSheetP(11);
  rb->setDataSheetP(12);
  n->setMyResult(1, ra);
  n->setMyResult(2, rb);

  n->clearResultDataSheetPointer();  // dropped
  EXPECT_EQ(ra->getDataSheetP(), 0);
  EXPECT_TRUE(srv.freed.empty());
  // Both sheets are still held by the server after the drop, which is why the same handle numbers
  // can be set again for the next step.
  EXPECT_EQ(srv.sheets.size(), 2u);

  ra->setDataSheetP(11);
  rb->setDataSheetP(12);
  n->deleteResultDataSheetPointer();  // freed
  EXPECT_EQ(srv.freed, (std::vector<int32_t>{11, 12}));
  EXPECT_EQ(rb->getDataSheetP(), 0);

  // Handles of an earlier server object are never freed on the new one.
  ra->setDataSheetP(11);
  // Taking the server away and making another leaves ra with handle 11 from the first one. A
  // handle is just a number, so on the new server it could stand for a different sheet.
  modTransDataFormat::setDllRunNode(nullptr);
  FakeNodeRunServer& again = server();
  n->deleteResultDataSheetPointer();
  EXPECT_TRUE(again.freed.empty());
  // Without a server object nothing is freed.
  modTransDataFormat::setDllRunNode(nullptr);
  ra->setDataSheetP(5);
  n->deleteResultDataSheetPointer();
  // With no server the call leaves the handle as it was and does not pretend that the sheet was
  // freed.
  EXPECT_EQ(ra->getDataSheetP(), 5);
}

// A parent whose table is kept only as a sheet is written to its file when
// a child with two parents will read it; a write the disk refuses leaves the
// node without that result (its sheet goes), told once by its name and the
// reason, never by the work file.
TEST_F(NodeResultsTest, ASheetTheDiskRefusesBeforeItGoesLeavesNoResult) {
  qelNode* p = makeWithOutputs(10, {"out"}, "p");
  p->name = "p";
  qelNode* c = make(10, "c");
  qelNode* other = makeWithOutputs(10, {"o"}, "other");
  ASSERT_TRUE(link(c, p));
  // This second parent of c is what makes the table of p need a file; with one parent the call
  // below would do nothing.
  ASSERT_TRUE(link(c, other));
  FakeNodeRunServer& srv = server();
  srv.sheets[1] = "sheet";
  // The error number decides the reason given in the message, here that the disk has no free
  // space.
  srv.refuseWrites = ENOSPC;
  auto r = std::make_shared<NodeIOData>();
  r->setDataSheetP(1);
  p->setMyResult(1, r);
  messages.clear();

  p->removeDataSheetPIfneeded();
  EXPECT_EQ(messages, std::vector<std::string>{"p：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"});
  EXPECT_EQ(p->getMyResult(1), nullptr);
  // HasResult() would recover from a work file, so a partly written one left on disk could come
  // back as a good result. That is why the file must be gone as well.
  EXPECT_FALSE(p->HasResult());
  EXPECT_FALSE(fs::exists(p->myNodeQdtPathName1()));
  // The sheet is freed even though it could not be saved, and exactly once.
  EXPECT_EQ(srv.freed, std::vector<int32_t>{1});
}

// The steps build on each other: the same parent and the same result object pass through saving,
// dropping, clearing and the keep flag, so moving a block changes what the later ones start from.
TEST_F(NodeResultsTest, HandlesAfterARun) {
  qelNode* p = makeWithOutputs(10, {"out"}, "p");
  qelNode* c1 = make(10, "c1");
  qelNode* c2 = make(10, "c2");
  qelNode* other = makeWithOutputs(10, {"o"}, "other");
  ASSERT_TRUE(link(c1, p));
  ASSERT_TRUE(link(c2, p));
  FakeNodeRunServer& srv = server();
  srv.sheets[1] = "sheet";
  auto r = std::make_shared<NodeIOData>();
  r->setDataSheetP(1);
  p->setMyResult(1, r);

  p->removeDataSheetPIfneeded();  // no child with two parents: nothing
  EXPECT_EQ(r->getDataSheetP(), 1);
  ASSERT_TRUE(link(c2, other));  // the second child now has two parents
  p->removeDataSheetPIfneeded();
  // The table is written first, then the result gets the path, and the sheet is freed once.
  // Freeing it before the write would lose the only copy.
  EXPECT_EQ(readFile(p->myNodeQdtPathName1()), "sheet");
  EXPECT_EQ(r->getQdtPathName(), p->myNodeQdtPathName1());
  EXPECT_EQ(srv.freed, std::vector<int32_t>{1});
  EXPECT_EQ(r->getDataSheetP(), 0);

  // Keeping files: handles dropped, results kept; otherwise results go.
  r->setDataSheetP(2);
  p->clearMyResultIfNeed();
  EXPECT_EQ(p->getMyResult(1), r);
  EXPECT_EQ(r->getDataSheetP(), 0);
  // The field is set directly because setSaveResultToQdt(false) would be overruled: p has two
  // children of kind 10 reading it.
  p->saveResultToQdt = false;
  fs::remove(p->myNodeQdtPathName1());  // else the results come back from the file
  p->clearMyResultIfNeed();
  EXPECT_EQ(p->getMyResult(1), nullptr);
  ASSERT_FALSE(flow.resultMarks.empty());
  // The flow is also told, with p's key and false, that the node has no result any more.
  EXPECT_EQ(flow.resultMarks.back(), std::make_tuple(static_cast<int>(p->key()), false, std::string()));

  // A parent with several children only drops its handles.
  p->setMyResult(1, r);
  r->setDataSheetP(3);
  c1->myIoMatchInfo->bindInput(1, p, 1, 1);
  c1->clearParentResultIfNeed();
  // The keep flag is still false from above, so it is the second child and not the flag that saves
  // the results here: c2 may yet have to read them.
  EXPECT_EQ(p->getMyResult(1), r);
  EXPECT_EQ(r->getDataSheetP(), 0);

  // The results must stay as files while two non-display children read them.
  EXPECT_TRUE(p->mustKeepResult());
  EXPECT_FALSE(p->resultHozonFlagChangeable());
  // The flag was last set to false, and the test did not set it back, so one of the calls since
  // then has turned it on. Code that reads the flag should not expect it to stay off while two
  // such children exist.
  EXPECT_TRUE(p->saveResultToQdt);
  EXPECT_TRUE(c1->resultHozonFlagChangeable());
  // Switching the flag off is overruled while they do; a lone consumer's
  // parent may switch it off.
  p->setSaveResultToQdt(false);
  EXPECT_TRUE(p->saveResultToQdt);
  // Nothing reads from c1, so here the wish to switch off is followed.
  c1->setSaveResultToQdt(false);
  EXPECT_FALSE(c1->saveResultToQdt);
}

TEST_F(NodeResultsTest, ResultSizeIsZero) {
  qelNode* n = makeWithOutputs(10, {"o"}, "n");
  FakeNodeRunServer& srv = server();
  // No result at all counts as empty, unlike a result object that has neither handle nor path,
  // which further down does not.
  EXPECT_TRUE(n->resultSizeIsZero(nullptr));

  srv.sheets[1] = "x";
  auto byHandle = std::make_shared<NodeIOData>();
  byHandle->setDataSheetP(1);
  // With a handle the row count is asked of the server, so changing the server's rows changes the
  // answer for the same result.
  EXPECT_FALSE(n->resultSizeIsZero(byHandle));
  srv.rows = 0;
  EXPECT_TRUE(n->resultSizeIsZero(byHandle));

  EXPECT_FALSE(n->resultSizeIsZero(std::make_shared<NodeIOData>())) << "no data-sheet path";
  // A path whose file is missing counts as empty.
  EXPECT_TRUE(n->resultSizeIsZero(qdtResult(path("missing.qdt"))));
  writeFile(path("small.qdt"), "x");
  // The row count is still 0 from the handle case above. The file has content, so it is the number
  // of rows read from it that decides, not its being one byte long.
  EXPECT_TRUE(n->resultSizeIsZero(qdtResult(path("small.qdt"))));
  srv.rows = 2;
  EXPECT_FALSE(n->resultSizeIsZero(qdtResult(path("small.qdt"))));
  srv.infoPaths.clear();
  srv.rows = 0;
  writeFile(path("big.qdt"), std::string(100000, 'x'));
  // The server would report 0 rows, yet the answer is false: for a file of 100000 bytes the size
  // alone settles it, which saves reading a big table just to count.
  EXPECT_FALSE(n->resultSizeIsZero(qdtResult(path("big.qdt"))));
  EXPECT_TRUE(srv.infoPaths.empty()) << "a large file is not read";
}

// Three forms of the check are covered: a data folder element by element, a data node by its
// file's ending, and other nodes by the kind of path their result holds. The messages are compared
// as a list, so the order of the calls matters.
TEST_F(NodeResultsTest, FormatChecks) {
  qelNode* folder = make(25, "folder");
  folder->sizeFolder = 3;
  for (int e : {1, 2}) {
    folder->folderElmsRunIter = e;
    writeFile(folder->myNodeQdtPathName1(), "x");
  }
  // The folder has three elements and only the files of 1 and 2 exist, so the check fails on the
  // third.
  EXPECT_FALSE(folder->myAllResultFormatCheck());
  // The check moves the element counter and does not restore it: it stands at 1 after a failure
  // and at 4, one past the last element, after success. Work file names depend on this counter, so
  // callers must set it again before using them.
  EXPECT_EQ(folder->folderElmsRunIter, 1);
  folder->folderElmsRunIter = 3;
  writeFile(folder->myNodeQdtPathName1(), "x");
  EXPECT_TRUE(folder->myAllResultFormatCheck());
  EXPECT_EQ(folder->folderElmsRunIter, 4);
  std::vector<std::string> elements;
  EXPECT_FALSE(folder->getFolderElmPathList(elements));
  // The counter is still 4, so the node's current name contains elm4; swapping in elm3 gives the
  // name expected for the third element. The list is indexed by element number, and it is filled
  // although the call returned false.
  EXPECT_EQ(elements[3], folder->myNodeQdtPathName1().replace(folder->myNodeQdtPathName1().find("elm4"), 4, "elm3"));
  EXPECT_TRUE(folder->dataFolderHasQdt());
  EXPECT_TRUE(folder->getMyResult(1));
  EXPECT_TRUE(messages.empty());

  qelNode* d = make(61, "d");
  d->pathName = "/data/file.CSV";
  // The ending is compared without case. An ending that is not accepted and an empty path both
  // fail, but with different messages, as the list below shows.
  EXPECT_TRUE(d->myAllResultFormatCheck());
  d->pathName = "/data/file.xls";
  EXPECT_FALSE(d->myAllResultFormatCheck());
  d->pathName = "";
  EXPECT_FALSE(d->myAllResultFormatCheck());
  auto graph = std::make_shared<NodeIOData>();
  // This result holds a path of another kind and no qdt path, so it is present but cannot be read
  // as a table.
  graph->setOtherPathName("/x.sgr");
  qelNode* g = makeWithOutputs(10, {"o"}, "g");
  g->setMyResult(1, graph);
  EXPECT_FALSE(g->myAllResultFormatCheck());
  EXPECT_EQ(messages, (std::vector<std::string>{"アイコン「d」のデータ形式は受付できません",
                                                "アイコン「d」の結果を取得できません",
                                                "アイコン「g」のデータ形式は受付できません"}));

  messages.clear();
  qelNode* c = make(10, "c");
  ASSERT_TRUE(link(c, g));
  c->myIoMatchInfo->bindInput(1, g, 1, 1);
  // The check runs on the child but the messages name the parent, since that is the node the user
  // has to look at.
  EXPECT_FALSE(c->parentResultFormatCheck());
  g->setMyResult(1, nullptr);
  EXPECT_FALSE(c->parentResultFormatCheck());
  g->setMyResult(1, qdtResult("/q.qdt"));
  // A qdt path is enough here; the test writes no such file, so the format is checked and not the
  // file's existence.
  EXPECT_TRUE(c->parentResultFormatCheck());
  EXPECT_EQ(messages, (std::vector<std::string>{"アイコン「g」のデータ形式は受付できません",
                                                "アイコン「g」の結果を取得できません"}));
}

TEST_F(NodeResultsTest, ParentTitlesDumpsAndDataFiles) {
  qelNode* p = makeWithOutputs(10, {"out"}, "p");
  qelNode* c = make(10, "c");
  ASSERT_TRUE(link(c, p));
  c->myIoMatchInfo->bindInput(1, p, 1, 1);
  writeFile(p->myNodeQdtPathName1(), "sheet");
  p->setMyResult(1, qdtResult(p->myNodeQdtPathName1()));
  int32_t n = 0;
  std::vector<std::string> owners, titles;
  c->getParentTableTitles(n, owners, titles);
  // The two lists run side by side: each column title has an owner entry made of the parent's name
  // and output name, so "p.out" appears once per column.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(owners, (std::vector<std::string>{"p.out", "p.out"}));

  EXPECT_TRUE(p->dumpResultFile(path("dump.csv"), 1));
  // The work file holds "sheet" and the dump "text:sheet", so the dump goes through a conversion
  // and is not a plain copy.
  EXPECT_EQ(readFile(path("dump.csv")), "text:sheet");
  EXPECT_FALSE(c->dumpResultFile(path("none.csv"), 1));
  EXPECT_EQ(p->mySResultName(), "") << "no S objects here";

  // An outside qdt file of a data node is copied into the work folder.
  qelNode* d = make(61, "d");
  const std::string outside = root + "/outside.qdt";
  writeFile(outside, "data");
  // The source is made read-only, because a copy usually takes over the permissions. The work file
  // must be writable all the same, or later runs could not replace it.
  fs::permissions(outside, fs::perms::owner_write, fs::perm_options::remove);
  d->pathName = outside;
  d->transQdtPathToQdt();
  EXPECT_EQ(readFile(d->myNodeQdtPathName1()), "data");
  EXPECT_EQ(d->getMyResult(1)->getQdtPathName(), d->myNodeQdtPathName1());
  // The outside path is cleared once the copy is in place, so from here on the node depends on its
  // own work file.
  EXPECT_EQ(d->pathName, "");
  EXPECT_TRUE((fs::status(d->myNodeQdtPathName1()).permissions() & fs::perms::owner_write) != fs::perms::none);
  qelNode* model = make(69, "model");
  model->pathName = "/m.qModel";
  model->transQdtPathToQdt();  // the model unpacker is not there: nothing is tried
  EXPECT_EQ(model->pathName, "/m.qModel");
  EXPECT_EQ(model->getMyResult(1), nullptr);
  // The service captures this variable by reference, so one lambda first fails and later succeeds.
  bool unpacks = false;
  nodeServices().unpackModelFile = [&](qelNode&, const std::string& file) { return unpacks && file == "/m.qModel"; };
  model->transQdtPathToQdt();  // a model file that cannot be unpacked is dropped
  EXPECT_EQ(model->pathName, "");
  EXPECT_EQ(model->getMyResult(1), nullptr);
  // The failed attempt emptied the path, so it has to be set again before the next try.
  model->pathName = "/m.qModel";
  unpacks = true;
  model->transQdtPathToQdt();
  EXPECT_EQ(model->pathName, "");
  ASSERT_TRUE(model->getMyResult(1));
  EXPECT_EQ(model->getMyResult(1)->storedQdtPathName(), model->myNodeQdtPathName1());

  // A data file changed since it was read: the data node forgets its results.
  const std::string file = root + "/in.csv";
  writeFile(file, "a\r\n");
  qelNode* src = make(61, "src");
  src->pathName = file;
  // The remembered time is set far in the past so that it differs from the time of the file just
  // written.
  src->upTime = "1/1/2000 00:00:00";
  qelNode* user = make(10, "user");
  ASSERT_TRUE(link(user, src));
  forgotten.clear();
  // The call is made on the child, and it is the data node above it that forgets. The new file
  // time is stored at once, so the second call finds no change and the count stays at 1.
  user->checkUpdatedFile();
  ASSERT_EQ(forgotten.size(), 1u);
  EXPECT_EQ(forgotten[0].first, src->key());
  EXPECT_NE(src->upTime, "1/1/2000 00:00:00");
  user->checkUpdatedFile();
  EXPECT_EQ(forgotten.size(), 1u);
}

TEST_F(NodeResultsTest, SpreadsheetReferenceAndFileComparison) {
  qelNode* sheet = makeWithOutputs(64, {"out"}, "sheet");
  EXPECT_EQ(sheet->getExcelFilePath(), "") << "not a spreadsheet node yet";
  sheet->myIoMatchInfo->activeX_objectName = "SheetBridge.clsStart";
  EXPECT_EQ(sheet->getExcelFilePath(), "") << "no info file";
  sheet->replaceExcelRefPath("/nothing");  // no info file: nothing happens
  EXPECT_FALSE(fs::exists(sheet->getMyInfoFullPath()));

  // The info file has a header, a note and then settings with CRLF line ends. The book's path is
  // the value of one setting, and it must be found after the other lines.
  writeFile(sheet->getMyInfoFullPath(), "##Sheet\r\nfunction=S\r\nkey=1\r\nicon_name=sheet\r\nmemo=\r\n"
                                        "# the book\r\nExcelファイル=C:/old.xls\r\nsheet=1\r\n");
  EXPECT_EQ(sheet->getExcelFilePath(), "C:/old.xls");
  sheet->replaceExcelRefPath("/new/book.xls");
  // The whole file is compared, so the replacement may touch just that one value: line ends,
  // header, note and the setting after it stay as they were.
  EXPECT_EQ(readFile(sheet->getMyInfoFullPath()), "##Sheet\r\nfunction=S\r\nkey=1\r\nicon_name=sheet\r\nmemo=\r\n"
                                                   "# the book\r\nExcelファイル=/new/book.xls\r\nsheet=1\r\n");

  writeFile(path("a.txt"), "x\r\ny\r\n");
  writeFile(path("b.txt"), "x\r\ny\r\n");
  writeFile(path("c.txt"), "x\r\n");
  // Two missing files count as equal, while one missing file against an existing one does not.
  EXPECT_TRUE(qelNode::twoFilesEqContents(path("none1"), path("none2")));
  EXPECT_FALSE(qelNode::twoFilesEqContents(path("a.txt"), path("none2")));
  EXPECT_TRUE(qelNode::twoFilesEqContents(path("a.txt"), path("b.txt")));
  // The shorter file is the exact beginning of the longer one, so the comparison must also notice
  // that one ends first.
  EXPECT_FALSE(qelNode::twoFilesEqContents(path("a.txt"), path("c.txt")));
}

TEST_F(NodeResultsTest, DataNodesInPlace) {
  qelNode* folder = make(25, "folder");
  folder->sizeFolder = 1;
  folder->folderElmsRunIter = 5;
  // With sizeFolder at 1 the element to look for is the first, whatever the counter says. The
  // counter is set to 5, outside the range, so the test can see both that it is ignored and that
  // it is restored.
  EXPECT_FALSE(folder->dataHasImported());
  EXPECT_EQ(folder->folderElmsRunIter, 5) << "the counter is put back";
  folder->folderElmsRunIter = 1;
  writeFile(folder->myNodeQdtPathName1(), "x");
  folder->folderElmsRunIter = 5;
  EXPECT_TRUE(folder->dataHasImported());

  qelNode* d = make(61, "d");
  EXPECT_FALSE(d->dataHasImported());
  EXPECT_FALSE(d->dataHasOtherResult()) << "no binary converter installed";
  int conversions = 0;
  nodeServices().setDataResultToBinary = [&](qelNode& n, bool parOnly) {
    EXPECT_FALSE(parOnly);
    ++conversions;
    n.setMyResult(1, qdtResult(path("d.qdt")));
    return path("d.qdt");
  };
  writeFile(path("d.qdt"), "x");
  // Asking this question runs the conversion, so the call can change the node's result; afterwards
  // the data counts as imported.
  EXPECT_TRUE(d->dataHasOtherResult());
  EXPECT_EQ(conversions, 1);
  EXPECT_TRUE(d->dataHasImported());
  d->getMyResult(1)->setQdtPathName("");
  d->getMyResult(1)->setTxtPathName(path("d.csv"));
  EXPECT_TRUE(d->dataHasOtherResult());
  EXPECT_EQ(conversions, 2) << "a text-only result is converted once more";
}
