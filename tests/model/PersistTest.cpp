// The node block, the copy of a node to a folder and back, the undo slot,
// and the rewriting of stored paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "ResultTestSupport.h"
#include "model/NodeIOData.h"
#include "platform/MsgBox.h"

namespace fs = std::filesystem;

// Adds helpers that write a node to text and read it back into a new node. Folders and file
// helpers come from the base fixture.
class PersistTest : public ResultFixture {
 protected:
  void SetUp() override {
    ResultFixture::SetUp();
    // Cleared after the base SetUp, so that no hook installed there is left in place during these
    // tests.
    nodeServices().forgetResult = nullptr;
  }
  static std::string block(qelNode& n) {
    std::ostringstream out;
    EXPECT_TRUE(n.dumpToFile(out));
    return out.str();
  }
  // Without a CR LF, find returns npos and the whole text comes back.
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }
  // A node read from the text, in the fixture's flow.
  std::unique_ptr<qelNode> readBack(const std::string& text, int16_t key = 0) {
    auto n = std::make_unique<qelNode>();
    // Key and flow have to be set before reading, because stored paths are compared with the
    // node's key and may be moved to the flow's work folder. Key 0 leaves the node without a key.
    if (key) n->setKey(key);
    n->setPrjFlow(&flow);
    std::istringstream in(text);
    n->readFromFile(in);
    return n;
  }
  // Only the path is stored. A test that needs the file itself has to write it.
  std::shared_ptr<NodeIOData> qdtResult(const std::string& file) {
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(path(file));
    return r;
  }
  platform::ScriptedMsgBox box;
};

TEST_F(PersistTest, NodeLineCarriesTheParentKeysAndReadsBackEqual) {
  qelNode* a = make(61, "a");
  qelNode* b = make(61, "b");
  // The node line records the parents by newKey, so 3 and 7 differ on purpose from the real keys 1
  // and 2.
  a->newKey = 3;
  b->newKey = 7;
  qelNode* c = make(18, "c");
  ASSERT_TRUE(link(c, a));
  ASSERT_TRUE(link(c, b));
  c->name = "Merge.m";
  c->x = 120;
  c->y = 45;
  c->setMemoN("a note");
  c->upTime = "1/2/2024 10:11:12";
  const std::string text = block(*c);
  // The 2 after the name is the parent count and tells how many keys follow. The later columns
  // move accordingly: a node without parents has its position right after the count.
  EXPECT_EQ(firstLine(text), "Merge.m,2,3,7,120,45,c,18,a note,0,,1/2/2024 10:11:12,0,0,0,True");
  EXPECT_NE(text.find("\r\nHasResult = False\r\n"), std::string::npos);
  // The first LF sits one place after the start of the first CR LF, so no bare LF comes before it.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end in CR LF";

  auto back = readBack(text);
  EXPECT_EQ(back->nParent, 2);
  // Reading restores just the parent numbers, counted from 1; no node with key 3 or 7 exists in
  // this flow.
  EXPECT_EQ(back->getParentNo(1), 3);
  EXPECT_EQ(back->getParentNo(2), 7);
  EXPECT_EQ(back->name, "Merge.m");
  EXPECT_EQ(back->captionN(), "c");
  EXPECT_EQ(back->capType, 18);
  EXPECT_EQ(back->memoN(), "a note");
  EXPECT_EQ(back->x, 120);
  EXPECT_EQ(back->upTime, "1/2/2024 10:11:12");
  EXPECT_EQ(block(*back), text) << "a block read back writes the same bytes";
}

TEST_F(PersistTest, PositionsReadAsWholeNumbersAndOnlyTrueKeepsResultsAsFiles) {
  qelNode* n = makeWithOutputs(10, {"out"});
  n->name = "Sampling.s";
  // Fractions are written as they are and lost on reading: 12.5 becomes 12 and 13.5 becomes 14. A
  // plain round-up of halves would give 13 for the first.
  n->x = 12.5f;
  n->y = 13.5f;
  n->saveResultToQdt = false;
  const std::string text = block(*n);
  EXPECT_EQ(firstLine(text), "Sampling.s,0,12.5,13.5,N1,10,,0,,,0,0,0,False");
  auto back = readBack(text);
  EXPECT_EQ(back->x, 12);  // halves go to the even number
  EXPECT_EQ(back->y, 14);
  EXPECT_FALSE(back->saveResultToQdt);
  // The flag is matched exactly. Other spellings, even "true" and "1", read as false without an
  // error.
  for (const char* flag : {"true", "TRUE", "1", "x"}) {
    std::string other = text;
    // The first "False" in the text is the flag at the end of the node line, because the HasResult
    // line comes after it.
    other.replace(other.find("False"), 5, flag);
    EXPECT_FALSE(readBack(other)->saveResultToQdt) << flag;
  }
}

TEST_F(PersistTest, DataFolderPairsAndPlaceholderPairsOfOtherKinds) {
  qelNode* folder = makeWithOutputs(25, {"out"});
  folder->sizeFolder = 2;
  // Elements are counted from 1, so slot 0 is an unused filler and sizeFolder is 2, not 3.
  folder->folderElmsName = {"", "e1", "e2"};
  folder->folderElmsPath = {"", "/d/e1.csv", "/d/e2.csv"};
  const std::string text = block(*folder);
  EXPECT_NE(firstLine(text).find(",2,True,e1,/d/e1.csv,e2,/d/e2.csv"), std::string::npos) << firstLine(text);
  auto back = readBack(text);
  EXPECT_EQ(back->folderElmsPath[2], "/d/e2.csv");
  qelNode* other = makeWithOutputs(10, {"out"});
  other->sizeFolder = 1;
  // Other kinds have no element lists, yet one "a,a" pair is written per counted element, so the
  // number of columns still agrees with sizeFolder.
  EXPECT_NE(firstLine(block(*other)).find(",1,True,a,a"), std::string::npos);
}

TEST_F(PersistTest, ResultMarkerFollowsTheFirstResult) {
  qelNode* n = makeWithOutputs(10, {"a", "b"});
  // With result 1 missing the marker says False, even though result 2 is set and its file exists.
  n->setMyResult(2, qdtResult("qelNode1.b.qdt"));
  writeFile(path("qelNode1.b.qdt"), "x");
  EXPECT_NE(block(*n).find("HasResult = False\r\n"), std::string::npos);

  // Once result 1 is set, both results are written. No file is created for it, which shows that
  // the stored path is restored without the file being there.
  n->setMyResult(1, qdtResult("qelNode1.a.qdt"));
  const std::string text = block(*n);
  EXPECT_NE(text.find("HasResult = True\r\n--- Begin of NodeIOData"), std::string::npos);
  auto back = readBack(text);
  ASSERT_NE(back->getMyResult(2), nullptr);
  EXPECT_EQ(back->getMyResult(1)->storedQdtPathName(), path("qelNode1.a.qdt"));
  EXPECT_EQ(back->getMyResult(2)->storedQdtPathName(), path("qelNode1.b.qdt"));
  EXPECT_EQ(block(*back), text);
}

TEST_F(PersistTest, UnknownResultMarkerIsAnInternalErrorAndReadingGoesOn) {
  qelNode* n = makeWithOutputs(10, {"out"});
  std::string text = block(*n);
  // Both markers are 17 characters long, so just the word changes and the rest of the block stays
  // as it was.
  text.replace(text.find("HasResult = False"), 17, "HasResult = Maybe");
  // The extra line shows where reading stops: after the bad marker the stream must stand exactly
  // at the start of what follows the block.
  std::istringstream in(text + "next line\r\n");
  qelNode back;
  back.setPrjFlow(&flow);
  back.readFromFile(in);
  EXPECT_EQ(box.texts(), std::vector<std::string>{"internal error : qelNode::NodeIO_restoreFromFile()"});
  EXPECT_EQ(back.getMyResult(1), nullptr);
  std::string rest;
  std::getline(in, rest);
  // getline splits at LF, so the CR stays at the end of the line.
  EXPECT_EQ(rest, "next line\r");
  // A node line with too few columns is not reported in a box but thrown.
  std::istringstream broken("Only,a,few\r\n");
  EXPECT_THROW(back.readFromFile(broken), std::runtime_error);
}

TEST_F(PersistTest, OwnTextFileOfAnOlderWorkFolderFollowsTheNode) {
  const std::string stored = "C:\\Users\\u\\temp\\Work_123\\qelNode12.out.csv";
  qelNode data;
  data.setKey(12);
  data.setPrjFlow(&flow);
  data.capType = 61;
  data.myIoMatchInfo->setIOInfoOutput({"out"});
  data.name = "データ.d";
  data.pathName = "/x/Work_123/qelNode12.out.csv";
  const std::string text = block(data);
  // The file name carries key 12 and its folder is a Work_ folder, so the path moves to the
  // present work folder. With key 5 the file belongs to another node and the path stays.
  EXPECT_EQ(readBack(text, 12)->pathName, work + "/qelNode12.out.csv");
  EXPECT_EQ(readBack(text, 5)->pathName, "/x/Work_123/qelNode12.out.csv");
  std::string other = text;
  // The same file name in an ordinary folder is left alone, even for the node with key 12.
  other.replace(other.find("/x/Work_123"), 11, "/x/data");
  EXPECT_EQ(readBack(other, 12)->pathName, "/x/data/qelNode12.out.csv");
}

TEST_F(PersistTest, CommaInANodeLineTextIsRefused) {
  qelNode* n = makeWithOutputs(61, {"out"});
  n->pathName = "/data/sales,2024.csv";
  std::ostringstream out;
  // A comma in the path would add a column to the node line. The dump therefore returns false,
  // writes nothing at all and names the path in one message.
  EXPECT_FALSE(n->dumpToFile(out));
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(box.texts().size(), 1u);
  EXPECT_NE(box.texts()[0].find("/data/sales,2024.csv"), std::string::npos);
  EXPECT_FALSE(qelNode::checkStorablePath("a,b"));
  EXPECT_TRUE(qelNode::checkStorablePath("/data/sales.csv"));
}

TEST_F(PersistTest, ReplaceResultKeyNo) {
  // The number is replaced where the file name itself starts with "qelNode", with either kind of
  // slash before it. The match is case-sensitive, and a folder called qelNode12.w keeps its
  // number.
  const std::pair<const char*, const char*> cases[] = {
      {"/w/qelNode12.out.qdt", "/w/qelNode5.out.qdt"},
      {"C:\\w\\qelNode12.out.qdt", "C:\\w\\qelNode5.out.qdt"},
      {"/w/QELNODE12.out.qdt", "/w/QELNODE12.out.qdt"},
      {"/qelNode12.w/data.qdt", "/qelNode12.w/data.qdt"},
      {"qelNode7.edf", "qelNode5.edf"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(qelNode::replaceResultKeyNo(in, 5), out) << in;
}

TEST_F(PersistTest, StoredPathsFollowNewKeysAndFolders) {
  qelNode* n = makeWithOutputs(10, {"out"});
  auto r = qdtResult("qelNode1.out.qdt");
  r->setTxtPathName(path("qelNode1.out.csv"));
  n->setMyResult(1, r);
  n->pathName = path("qelNode1.out.csv");
  // Renumbering covers the result's sheet path, its text path and the node's own pathName, so the
  // three keep naming the same key.
  n->rewriteAllResultKeyNo(4);
  EXPECT_EQ(r->storedQdtPathName(), path("qelNode4.out.qdt"));
  EXPECT_EQ(r->getTxtPathName(), path("qelNode4.out.csv"));
  EXPECT_EQ(n->pathName, path("qelNode4.out.csv"));

  // The backslash tests normalizing: changePathName turns it into a slash in the caller's own
  // string, then replaces the prefix. So "qelNode4.out.qdt" in the work folder becomes
  // "/elsewhere/qelNode9.out.qdt".
  std::string from = work + "\\qelNode4.", to = "/elsewhere/qelNode9.";
  EXPECT_TRUE(n->changePathName(from, to));
  EXPECT_EQ(from, work + "/qelNode4.");
  EXPECT_EQ(r->storedQdtPathName(), "/elsewhere/qelNode9.out.qdt");
  EXPECT_EQ(n->pathName, "/elsewhere/qelNode9.out.csv");

  // The old folder is found regardless of case, since /OLD/Work_1 matches /old/work_1, and is
  // replaced by the present work folder. A path outside the old folder stays unchanged.
  n->pathName = "/OLD/Work_1/qelNode9.out.csv";
  n->rewriteAllResultPath("/old/work_1", "/old/prj.pr0");
  EXPECT_EQ(n->pathName, work + "/qelNode9.out.csv");
  n->pathName = "/data/in.csv";
  n->rewriteAllResultPath("/old/work_1", "");
  EXPECT_EQ(n->pathName, "/data/in.csv");
}

TEST_F(PersistTest, PastedNodeComesBackUnderItsNewKeyWithoutLinks) {
  qelNode* src = make(61, "src");
  qelNode* n = makeWithOutputs(10, {"out"}, "サンプリング");
  ASSERT_TRUE(link(n, src));
  n->name = "Sampling.s";
  n->setMemoN("memo");
  n->setMyResult(1, qdtResult("qelNode2.out.qdt"));
  writeFile(path("qelNode2.out.qdt"), "sheet");
  writeFile(path("qelNode2.out.ifo"), "info");
  writeFile(path("qelNode2.pre"), "pre");
  // "qelNode20" also begins with "qelNode2", so the copy has to match the key together with the
  // dot after it.
  writeFile(path("qelNode20.out.ifo"), "not mine");
  const std::string copy = root + "/copy";
  fs::create_directories(copy);
  ASSERT_TRUE(n->dumpToFolder(copy));
  EXPECT_TRUE(fs::exists(copy + "/qelNode.txt"));
  EXPECT_TRUE(fs::exists(copy + "/qelNode2.out.ifo"));
  EXPECT_EQ(readFile(copy + "/qelNode2.out.qdt"), "sheet") << "the copy holds the node's results";
  EXPECT_FALSE(fs::exists(copy + "/qelNode20.out.ifo"));
  const std::string kept = readFile(copy + "/qelNode.txt");
  // The key is kept beside the node block on a line of its own, with a space on either side.
  EXPECT_NE(kept.find("\r\nkey =\r\n 2 \r\n"), std::string::npos);

  qelNode pasted;
  pasted.setPrjFlow(&flow);
  // Files of key 2 come back under key 9, and the stored result path is renamed with them. The
  // parent link is dropped although src is still in the flow, so the matching is open again.
  ASSERT_TRUE(pasted.restoreFromFolder(copy, 9, false));
  EXPECT_EQ(pasted.key(), 9);
  EXPECT_EQ(pasted.captionN(), "サンプリング");
  EXPECT_EQ(pasted.capType, 10);
  EXPECT_EQ(pasted.memoN(), "memo");
  EXPECT_EQ(pasted.nParent, 0);
  EXPECT_EQ(pasted.numChild(), 0);
  EXPECT_FALSE(pasted.ioMatchingIsFixed());
  EXPECT_EQ(readFile(path("qelNode9.out.ifo")), "info");
  EXPECT_EQ(readFile(path("qelNode9.pre")), "pre");
  EXPECT_EQ(pasted.getMyResult(1)->storedQdtPathName(), path("qelNode9.out.qdt"));
  EXPECT_EQ(readFile(path("qelNode9.out.qdt")), "sheet");

  qelNode none;
  EXPECT_FALSE(none.restoreFromFolder(root + "/nothing", 3, true));
}

TEST_F(PersistTest, FiftyFirstDeletionDropsTheOldestUndoSlot) {
  const std::string undo = work + "/undoStackFolder";
  // Fills the undo folder to its limit. Each marker holds the slot's first number, so later moves
  // can be followed.
  for (int i = 1; i <= 50; ++i) {
    fs::create_directories(undo + "/icon." + std::to_string(i));
    writeFile(undo + "/icon." + std::to_string(i) + "/marker", std::to_string(i));
  }
  qelNode* n = makeWithOutputs(10, {"out"}, "deleted");
  n->setMyResult(1, qdtResult("qelNode1.out.qdt"));
  writeFile(path("qelNode1.out.qdt"), "sheet");
  writeFile(path("qelNode1.out.ifo"), "info");
  fs::create_directories(path("qelNode1.zelto"));
  // The stack is full, so icon.1 is dropped and the others move down by one: marker 2 ends in
  // icon.1 and marker 50 in icon.49. The deleted node then takes icon.50.
  n->deleteToUnDoDir();
  int slots = 0;
  for (auto& e : fs::directory_iterator(undo)) slots += e.is_directory();
  EXPECT_EQ(slots, 50);
  EXPECT_EQ(readFile(undo + "/icon.1/marker"), "2");
  EXPECT_EQ(readFile(undo + "/icon.49/marker"), "50");
  const std::string slot = undo + "/icon.50";
  EXPECT_EQ(firstLine(readFile(slot + "/description")), firstLine(block(*n)));
  EXPECT_TRUE(fs::exists(slot + "/qelNode1.out.ifo"));
  // Folders named after the node's key go into the slot as well as files.
  EXPECT_TRUE(fs::is_directory(slot + "/qelNode1.zelto"));
  EXPECT_FALSE(fs::exists(slot + "/qelNode1.out.qdt")) << "its results were forgotten first";
  // The files are moved, not copied, so none may stay behind in the work folder.
  EXPECT_FALSE(fs::exists(path("qelNode1.out.ifo")));
}

TEST_F(PersistTest, FirstDeletionMakesTheUndoFolderAndKeepsADataNodesProjectFile) {
  qelNode* d = makeWithOutputs(61, {"out"});
  d->name = "データ.d";
  writeFile(path("qelNode1.out.qdt"), "");  // placeholder of the project's file
  writeFile(project + "/qelNode1.out.qdt", "sheet");
  // With the project path set, the slot must receive the contents of the project's file and not
  // the empty one from the work folder. A data node's file is thus kept, unlike the result file of
  // a kind 10 node.
  flow.prjPath = project;
  d->deleteToUnDoDir();
  const std::string slot = work + "/undoStackFolder/icon.1";
  EXPECT_EQ(readFile(slot + "/qelNode1.out.qdt"), "sheet");
  EXPECT_FALSE(fs::exists(path("qelNode1.out.qdt")));
}

// A sub-project window that records the copies made of it.
class SubProjectFlow : public TestFlow {
 public:
  std::vector<std::string> copies;  // target folders
  bool copyFails = false;
  std::string getPrjName() const override { return prjName; }
  void setPrjPath(const std::string& p) override { prjPath = p; }
  bool saveCopyTo(const std::string& folder) override {
    // Recorded before the failure check, so a failed attempt is counted too.
    copies.push_back(folder);
    if (copyFails) return false;
    fs::create_directories(folder);
    fs::copy_file(prjPath + "/projDefFile.txt", folder + "/projDefFile.txt");
    return true;
  }
};

TEST_F(PersistTest, ModuleNodeTravelsWithItsSubProject) {
  SubProjectFlow sub;
  sub.prjName = "inner";
  sub.prjPath = root + "/inner.pr0";
  fs::create_directories(sub.prjPath);
  writeFile(sub.prjPath + "/projDefFile.txt", "nodes");
  qelNode* m = makeWithOutputs(58, {"o"}, "モジュール");
  m->name = "Module.mdl1";
  m->m_module_project = &sub;
  const std::string copy = root + "/copy";
  fs::create_directories(copy);
  ASSERT_TRUE(m->dumpToFolder(copy));
  EXPECT_EQ(readFile(copy + "/qelNode1.module/projDefFile.txt"), "nodes");
  // One dump makes one copy, into a folder named after the module's key.
  EXPECT_EQ(sub.copies, std::vector<std::string>{copy + "/qelNode1.module"});
  // the sub-project itself keeps its name and folder
  EXPECT_EQ(sub.prjName, "inner");
  EXPECT_EQ(sub.prjPath, root + "/inner.pr0");
  sub.copyFails = true;
  // A failed copy of the sub-project makes the whole dump fail.
  EXPECT_FALSE(m->dumpToFolder(root + "/copy"));
  sub.copyFails = false;

  std::string source, caption;
  // Called in the middle of the restore: the node already has its new key 6, but its outputs are
  // not yet there. The output "o" must be present once restoreFromFolder has returned.
  nodeServices().restoreModuleFromFolder = [&](qelNode& n, const std::string& s, const std::string& c) {
    EXPECT_EQ(n.key(), 6);
    EXPECT_EQ(n.myIoMatchInfo->m_nOutput, 0) << "the sub-project loads with a fresh matching";
    source = s;
    caption = c;
  };
  qelNode pasted;
  pasted.setPrjFlow(&flow);
  ASSERT_TRUE(pasted.restoreFromFolder(copy, 6, true));
  EXPECT_EQ(source, copy + "/qelNode1.module");
  EXPECT_EQ(caption, "Module.");
  EXPECT_EQ(pasted.myIoMatchInfo->getMyOutputName(1), "o");
  // The module folder is renamed from key 1 to key 6 on its way into the work folder.
  EXPECT_EQ(readFile(path("qelNode6.module/projDefFile.txt")), "nodes");
}
