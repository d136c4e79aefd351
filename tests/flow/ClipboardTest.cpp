// Copy and paste of icons through the icon clipboard, deletion with and
// without undo, arrow deletion and files dropped on the canvas.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "FlowFixture.h"
#include "FlowWindowTest.h"
#include "flow/FlowCommands.h"
#include "flow/IconClipboard.h"
#include "execution/NodeRunConnection.h"
#include "flow/IconCreation.h"
#include "flow/PrjFlow.h"
#include "flow/UndoCommand.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "system/GUIConfig.h"
#include "system/Module1Outside.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// Keys come back in the order the node lists its children, and the tests compare them with ordered
// vectors, so a paste that links the same children in another order fails.
std::vector<int> childKeys(const qelNode& n) {
  std::vector<int> keys;
  for (const qelNode* c : n.getChildNode()) keys.push_back(c->key());
  return keys;
}

// Parents are numbered from 1 to nParent, unlike the child list, which is walked as a container.
std::vector<int> parentKeys(const qelNode& n) {
  std::vector<int> keys;
  for (int i = 1; i <= n.nParent; ++i) keys.push_back(n.getParent(i)->key());
  return keys;
}

class ClipboardTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    // These settings outlive a single test, so each one starts with its own copy root and an empty
    // copy folder name. Without the reset, a clipboard filled by an earlier test would still count
    // as copied icons.
    initGS::systemIconCopy = root + "/temp/IconCopy";
    initGS::setIconCopyFolder("");
    undocmd::install();
    setTheGUIConfig(std::make_unique<GUIConfig>(KBX_BUILD_ROOT));
  }
  void TearDown() override {
    // The configuration is dropped before the base class tears down its windows; a test that
    // installed its own GUIConfig is covered by the same line.
    setTheGUIConfig(nullptr);
    FlowWindowTest::TearDown();
  }

  // Seven filter nodes; N1 -> N4, N1 -> N7, N2 -> N7; N1, N4, N7 placed
  // with N1 top-left at (1200, 600) and selected.
  PrjFlow* sourceWithSelection() {
    PrjFlow* f = newFlow(7);
    qelProject& pj = *f->getProject();
    EXPECT_TRUE(pj.addAafterB(4, 1, true));
    EXPECT_TRUE(pj.addAafterB(7, 1, true));
    EXPECT_TRUE(pj.addAafterB(7, 2, true));
    // These places fix the offsets the tests expect, measured from N1: N4 lies 2000 - 600 = 1400
    // lower and 3000 - 1200 = 1800 to the right, N7 lies 0 lower and 3800 to the right.
    f->icon(1)->move(1200, 600);
    f->icon(4)->move(3000, 2000);
    f->icon(7)->move(5000, 600);
    f->reCreateAllArrow();
    // Showing the IO info of an icon is what puts it in the selection: a copy then takes 1, 4 and
    // 7 together, until hideIconIOInfo() clears the marks.
    for (int k : {1, 4, 7}) f->iconIOInfoDrow(k);
    return f;
  }
};

TEST_F(ClipboardTest, CopyWritesTheNodeFoldersAndTheRelativePositions) {
  PrjFlow* f = sourceWithSelection();
  f->setCurIcon(1);
  // The key press goes to the icon widget, so this test also covers the way from Ctrl+C to the
  // copy command; the others call the command directly.
  QTest::keyClick(f->icon(1), Qt::Key_C, Qt::ControlModifier);

  const std::string copy = initGS::getIconCopyFolder();
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(fs::path(copy).parent_path(), fs::path(root + "/temp/IconCopy"));
  // The folders are numbered by place in the copy, not by node key: keys 1, 4 and 7 give n1, n2
  // and n3. That is why n4 must be absent although node 4 was copied.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(fs::exists(copy + "/n" + std::to_string(i) + "/qelNode.txt")) << i;
  EXPECT_FALSE(fs::exists(copy + "/n4"));
  // Each row holds key, relative top, relative left, child keys and parent keys, with top before
  // left. N7's row still names parent 2, which was not copied; the file records the links as they
  // are, and it is the paste that drops the dangling one.
  EXPECT_EQ(readFile(copy + "/soutaiPos.csv"),
            "qelNodeのkey,相対top,相対left,子ノードのkey（スペース区切り）,親ノードのkey（スペース区切り）\r\n"
            "1,0,0,4 7 , \r\n"
            "4,1400,1800, ,1 \r\n"
            "7,0,3800, ,1 2 \r\n");
  EXPECT_TRUE(iconclip::hasCopiedIcons());

  // a second copy empties the clipboard folder first
  f->hideIconIOInfo();
  // With the marks gone, the current icon alone is copied. N2 therefore lands in n1 of a new
  // folder, and the absence of n2 shows that nothing of the first copy was carried over.
  f->setCurIcon(2);
  iconclip::mnuPrjIconCopy(*f);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(initGS::getIconCopyFolder() + "/n1"));
  EXPECT_FALSE(fs::exists(initGS::getIconCopyFolder() + "/n2"));
}

TEST_F(ClipboardTest, TwoPastesGiveTwoIndependentLinkedSetsInAnotherWindow) {
  PrjFlow* f = sourceWithSelection();
  iconclip::mnuPrjIconCopy(*f);
  PrjFlow* g = newFlow(1);  // key 1 taken: the pasted nodes get new keys
  // The menu position is the point the paste is placed from. The second paste uses a much lower
  // one, so the two sets do not lie on top of each other.
  g->setMenuPosition(2000, 1000);
  flowCommands().paste(*g);
  g->setMenuPosition(2000, 8000);
  flowCommands().paste(*g);

  qelProject& pj = *g->getProject();
  // One node was there before and each paste adds three: 1 + 3 + 3 = 7. The sets therefore have
  // the keys 2 to 4 and 5 to 7, which gives the bases 2 and 5 below.
  ASSERT_EQ(pj.nNode(), 7);
  for (int base : {2, 5}) {
    qelNode* a = pj.getNode(base);
    qelNode* b = pj.getNode(base + 1);
    qelNode* c = pj.getNode(base + 2);
    EXPECT_EQ(a->captionN(), "N1");
    EXPECT_EQ(b->captionN(), "N4");
    EXPECT_EQ(c->captionN(), "N7");
    // Children must be the keys of the same set. Old keys 4 and 7 left in place, or links into the
    // other set, would show up here.
    EXPECT_EQ(childKeys(*a), (std::vector<int>{base + 1, base + 2}));
    EXPECT_EQ(parentKeys(*b), std::vector<int>{base});
    EXPECT_EQ(parentKeys(*c), std::vector<int>{base}) << "the link to the uncopied N2 is dropped";
    ASSERT_NE(g->icon(base), nullptr);
    // The offsets are those written to the position file, 1800 to the right and 1400 down,
    // whatever the menu position was.
    EXPECT_DOUBLE_EQ(g->icon(base + 1)->Left() - g->icon(base)->Left(), 1800);
    EXPECT_DOUBLE_EQ(g->icon(base + 1)->Top() - g->icon(base)->Top(), 1400);
  }
  // arrowCount() is one higher than the number of arrows, hence the subtraction. Two sets with two
  // links each give four arrows, so more than three means that both sets were drawn.
  EXPECT_GT(g->arrowCount() - 1, 3);
  // the source window is untouched
  EXPECT_EQ(f->getProject()->nNode(), 7);
  EXPECT_EQ(childKeys(*f->getProject()->getNode(1)), (std::vector<int>{4, 7}));
}

TEST_F(ClipboardTest, APastePastTheCanvasOrWithNothingCopiedAddsNothing) {
  PrjFlow* f = sourceWithSelection();
  PrjFlow* g = newFlow();
  g->setMenuPosition(1000, 1000);
  // Relies on SetUp having cleared the copy folder name; the paste must then end without adding a
  // node.
  iconclip::mnuPrjPaste(*g);  // nothing copied yet
  EXPECT_EQ(g->getProject()->nNode(), 0);

  iconclip::mnuPrjIconCopy(*f);
  // Only 3000 is left to the right while N7 needs 3800, so the whole paste is refused, including
  // N1 and N4, which lie nearer.
  g->setMenuPosition(PrjFlow::canvasWidth - 3000, 1000);  // N7 is 3800 to the right
  messages.clear();
  iconclip::mnuPrjPaste(*g);
  EXPECT_EQ(messages, std::vector<std::string>{"貼り付け可能なエリア(横幅)を超えました"});
  EXPECT_EQ(g->getProject()->nNode(), 0);
  // N4 lies 1400 below N1 and only 1000 is left. The left position is back at 1000, so the width
  // check passes and the height message is the one that appears.
  g->setMenuPosition(1000, PrjFlow::canvasHeight - 1000);
  messages.clear();
  iconclip::mnuPrjPaste(*g);
  EXPECT_EQ(messages, std::vector<std::string>{"貼り付け可能なエリア(高さ)を超えました"});
  EXPECT_EQ(g->getProject()->nNode(), 0);
}

TEST_F(ClipboardTest, AFailedRestoreRemovesTheNodesPastedSoFar) {
  PrjFlow* f = sourceWithSelection();
  iconclip::mnuPrjIconCopy(*f);
  // The third node is the one spoiled, so the first two can be restored before the failure and
  // there is something to take back.
  fs::remove(initGS::getIconCopyFolder() + "/n3/qelNode.txt");
  PrjFlow* g = newFlow();
  g->setMenuPosition(1000, 1000);
  iconclip::mnuPrjPaste(*g);
  qelProject& pj = *g->getProject();
  // Deleted nodes keep their place in the project and are only marked invalid, so nNode() says
  // nothing about what is left. Validity is checked for each key, and the loop also holds when the
  // count is zero.
  for (int k = 1; k <= pj.nNode(); ++k) EXPECT_FALSE(pj.getNode(k)->isValid()) << k;
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(g->icon(k), nullptr) << k;
  ASSERT_FALSE(messages.empty());
  // Only the last message is compared, as messages about the single node may come before it.
  EXPECT_EQ(messages.back(), "貼り付けに失敗しました。何も貼り付けていません。");
}

// Every file below the folders with its bytes (the clipboard left out).
std::map<std::string, std::string> snapshot(const std::vector<std::string>& folders) {
  std::map<std::string, std::string> out;
  for (const std::string& folder : folders) {
    // A project without a folder yet gives no entries, so the same comparison works for saved and
    // unsaved projects.
    if (folder.empty() || !fs::exists(folder)) continue;
    // The map sorts by path, which makes two snapshots comparable whatever order the directory
    // walk has. Folders are entered too, so an added or removed empty folder counts as a change.
    for (auto& e : fs::recursive_directory_iterator(folder))
      out[e.path().string()] = e.is_regular_file() ? readFile(e.path().string()) : "<dir>";
  }
  return out;
}

// The bytes of a node's first result; a placeholder in the work folder is
// read from the same place in the project folder.
std::string resultBytes(const PrjFlow& top, qelNode& n) {
  // The bracketed texts stand for results that cannot be read. They differ from the bytes the
  // tests write, so a failed comparison tells which step was missing.
  if (!n.HasResult() || !n.getMyResult(1)) return "<no result>";
  const std::string path = n.getMyResult(1)->getQdtPathName();
  if (!fs::exists(path)) return "<missing " + path + ">";
  // A file with content is taken as it is. An empty one is looked up by its path relative to the
  // work folder: sub/x.qdt below the work folder is read from sub/x.qdt below the project folder.
  if (fs::file_size(path) > 0) return readFile(path);
  return readFile((fs::path(top.getPrjPath()) / fs::relative(path, top.getWorkPath())).string());
}

void giveResult(qelNode& n, const std::string& bytes) {
  const std::string qdt = n.myNodeQdtPathName1();
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before the result points at the file. Truncating lets a second call stand for a new run of the
  // same node.
  std::ofstream(qdt, std::ios::binary | std::ios::trunc) << bytes;
  auto r = std::make_shared<NodeIOData>();
  r->setQdtPathName(qdt);
  n.setMyResult(1, r);
}

class RunNodesClipboardTest : public ClipboardTest {
 protected:
  // D (key 1), a data node feeding F (key 2), a filter node that has run,
  // and M (key 3), a module whose sub-project's node I has run and feeds the
  // output node.
  PrjFlow* windowWithRunNodes() {
    PrjFlow* f = newFlow();
    qelNode* data = flowfixture::addNode(*f, nodekind::DataFile, "D", 1000, 600);
    f->loadIcon(*data);
    giveResult(*data, "D data");
    method = flowfixture::addNode(*f, nodekind::Filtering, "F", 1000, 3000);
    f->loadIcon(*method);
    EXPECT_TRUE(f->getProject()->addAafterB(method->key(), data->key(), true));
    // The output name becomes part of the result's file name: with key 2 it is qelNode2.out.qdt,
    // the name the blocked paste test relies on.
    method->myIoMatchInfo->setIOInfoOutput({"out"});
    // The info file is written by hand and names key 2, which F has because it is the second node
    // added.
    std::ofstream(method->getMyInfoFullPath(), std::ios::binary) << "function=flt\r\nkey=2\r\n";
    giveResult(*method, "F result");
    // The module is made through the regular creation command, which also gives it the sub-project
    // fetched next; the node comes back through the last argument.
    EXPECT_TRUE(iconcreate::makeNewIconOfKind(*f, 3000, 600, "Module", nodekind::Module, module));
    sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*module));
    EXPECT_NE(sub, nullptr);
    inner = flowfixture::addNode(*sub, nodekind::Filtering, "I", 1000, 1000);
    sub->loadIcon(*inner);
    inner->myIoMatchInfo->setIOInfoOutput({"out"});
    qelNode* out = nullptr;
    EXPECT_TRUE(iconcreate::makeNewIconOfKind(*sub, 1000, 4000, "外部への出力", nodekind::ModuleOutput, out));
    EXPECT_TRUE(sub->getProject()->addAafterB(out->key(), inner->key(), true));
    giveResult(*inner, "I result");
    out->setMyResult(1, inner->getMyResult(1));
    module->setResultFromQelNode(*out);
    return f;
  }
  // The module's inner node in whatever sub-project window the node has now.
  static qelNode* innerOf(qelNode& m) {
    ProjectFlow* s = ProjectFlow::subProjectOf(m);
    // Gives null when the node has no sub-project window, so callers assert on it before reading
    // the result.
    return s ? s->getQelNode(1) : nullptr;
  }

  // Set by windowWithRunNodes() and tied to the window it built last; a test that builds another
  // window gets new values here.
  qelNode* method = nullptr;
  qelNode* module = nullptr;
  PrjFlow* sub = nullptr;
  qelNode* inner = nullptr;
};

TEST_F(RunNodesClipboardTest, CopyingRunNodesLeavesTheirFilesAndThePasteHoldsTheCurrentResults) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved project" : "unsaved project");
    PrjFlow* f = windowWithRunNodes();
    if (saved) {
      ASSERT_TRUE(f->mnuPrjFlowSave(false));
      // Run again after the save: the current results differ from the saved ones.
      giveResult(*method, "F result 2");
      giveResult(*inner, "I result 2");
    }
    const std::string work = f->getWorkPath();
    const std::string folder = f->getPrjPath();
    // Two snapshots are needed: the copy may change neither folder, whereas the paste adds files
    // to the work folder and must leave only the project folder alone.
    const auto before = snapshot({work, folder});
    const auto beforeFolder = snapshot({folder});
    for (const int key : {1, 2, 3}) f->iconIOInfoDrow(key);
    iconclip::mnuPrjIconCopy(*f);
    EXPECT_EQ(snapshot({work, folder}), before) << "the copy changed the source's files";
    iconclip::mnuPrjIconCopy(*f);  // a second copy empties the clipboard
    // Checked again because emptying the clipboard deletes files, and that must not reach the
    // source's own.
    EXPECT_EQ(snapshot({work, folder}), before);
    const std::string methodResult = saved ? "F result 2" : "F result";
    const std::string innerResult = saved ? "I result 2" : "I result";
    ASSERT_TRUE(module->HasResult());
    EXPECT_EQ(resultBytes(*f, *inner), innerResult);

    f->hideIconIOInfo();
    f->setMenuPosition(1000, 8000);
    messages.clear();
    flowCommands().paste(*f);
    // Three nodes and three pasted ones make six: D, F and M return as keys 4, 5 and 6, and the
    // checks below use these numbers.
    ASSERT_EQ(f->getProject()->nNode(), 6) << ::testing::PrintToString(messages);
    EXPECT_EQ(f->getQelNode(5)->getParent(1), f->getQelNode(4));
    qelNode* pastedModule = f->getQelNode(6);
    ASSERT_EQ(pastedModule->capType, nodekind::Module);
    ASSERT_NE(innerOf(*pastedModule), nullptr);
    // The outer window is passed although the node sits in the sub-project, because an empty
    // result file is resolved against the outer window's work and project folders.
    EXPECT_EQ(resultBytes(*f, *innerOf(*pastedModule)), innerResult);
    EXPECT_EQ(resultBytes(*f, *f->getQelNode(5)), methodResult);
    EXPECT_EQ(snapshot({folder}), beforeFolder) << "the paste changed the saved project";

    // Saved and opened again: source and paste both keep their results.
    f->closeWithOutSave = false;
    ASSERT_TRUE(f->mnuPrjFlowSave(false));
    // The name is read before the window is closed, as it is needed to open the project again and
    // f is not used after that.
    const std::string treePath = f->getProjectName();
    f->closeWithOutSave = true;
    Module1::closePrjFlow(f);
    PrjFlow* again = Module1::newPrjFlow();
    ASSERT_TRUE(again->mnuPrjFlowOpen(treePath));
    ASSERT_EQ(again->getProject()->nNode(), 6);
    // Keys 2 and 5 are F and its pasted twin, 3 and 6 the module and its twin. After reopening,
    // each pair must hold the same bytes.
    for (const int key : {2, 5}) EXPECT_EQ(resultBytes(*again, *again->getQelNode(key)), methodResult) << key;
    for (const int key : {3, 6}) {
      qelNode* m = again->getQelNode(key);
      ASSERT_EQ(m->capType, nodekind::Module) << key;
      EXPECT_TRUE(m->HasResult()) << key;
      ASSERT_NE(innerOf(*m), nullptr) << key;
      EXPECT_EQ(resultBytes(*again, *innerOf(*m)), innerResult) << key;
    }
    again->closeWithOutSave = true;
    Module1::closePrjFlow(again);
    fs::remove_all(folder);
  }
}

TEST_F(RunNodesClipboardTest, APasteThatCannotCopyAFileAddsNothingAndSaysSo) {
  PrjFlow* f = windowWithRunNodes();
  for (const int key : {1, 2, 3}) f->iconIOInfoDrow(key);
  iconclip::mnuPrjIconCopy(*f);
  PrjFlow* g = newFlow();
  // F's result cannot be written where the paste puts it.
  const std::string blocked = g->getWorkPath() + "/qelNode2.out.qdt";
  // A folder now has the name the result file needs: in the new window F gets key 2. As the folder
  // is not empty, a plain remove would not clear it away either.
  fs::create_directories(blocked + "/in-the-way");
  g->setMenuPosition(1000, 1000);
  messages.clear();
  flowCommands().paste(*g);
  qelProject& pj = *g->getProject();
  for (int k = 1; k <= pj.nNode(); ++k) {
    EXPECT_FALSE(pj.getNode(k)->isValid()) << k;
    EXPECT_EQ(g->icon(k), nullptr) << k;
  }
  // One message names the icon and the file, the second says that the paste as a whole was given
  // up. The first is searched in parts because it also carries further text.
  ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
  EXPECT_NE(messages[0].find("アイコン(F)の貼り付けに失敗しました。"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("qelNode2.out.qdt をコピーできません。"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1], "貼り付けに失敗しました。何も貼り付けていません。");
  std::vector<std::string> left;
  // rfind with start 0 tests for the prefix. The blocking folder begins with qelNode as well, so
  // it too must be gone, along with the files of the nodes pasted before the failure.
  for (auto& e : fs::directory_iterator(g->getWorkPath()))
    if (e.path().filename().string().rfind("qelNode", 0) == 0) left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

TEST_F(RunNodesClipboardTest, APastedNodeCutOffFromItsParentForgetsItsResults) {
  PrjFlow* f = windowWithRunNodes();
  f->setCurIcon(2);  // F alone, without its data node
  iconclip::mnuPrjIconCopy(*f);
  f->setMenuPosition(1000, 8000);
  flowCommands().paste(*f);
  // Three nodes stood in the window and F alone was copied, so the pasted one has key 4.
  ASSERT_EQ(f->getProject()->nNode(), 4);
  qelNode* pasted = f->getQelNode(4);
  EXPECT_EQ(pasted->captionN(), "F");
  EXPECT_EQ(pasted->nParent, 0);
  EXPECT_FALSE(pasted->HasResult());
  // Its result file has to be gone too, not just the entry in the node; the source F keeps its
  // own.
  EXPECT_FALSE(fs::exists(f->getWorkPath() + "/qelNode4.out.qdt"));
  EXPECT_EQ(resultBytes(*f, *method), "F result");
}

TEST_F(ClipboardTest, ModuleInputOrOutputInTheSelectionIsNotCopied) {
  struct Case {
    int kind;
    const char* message;
  };
  for (const Case& c : {Case{nodekind::ModuleInput, "「外部からの入力」をコピーできません"},
                        Case{nodekind::ModuleOutput, "「外部への出力」をコピーできません"}}) {
    PrjFlow* f = newFlow(2);
    qelNode* io = nullptr;
    ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 4000, 4000, "io", c.kind, io));
    // An ordinary node is selected along with the module input or output, which shows that one
    // such node refuses the whole copy instead of being left out.
    f->iconIOInfoDrow(1);
    f->iconIOInfoDrow(io->key());
    messages.clear();
    iconclip::mnuPrjIconCopy(*f);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    // The refusal comes before a copy folder is set, so the name is still the empty one from
    // SetUp, in the second round as well.
    EXPECT_EQ(initGS::getIconCopyFolder(), "");
    EXPECT_FALSE(iconclip::hasCopiedIcons());
  }
}

TEST_F(ClipboardTest, DeleteKeepsAnUndoEntryShiftDeleteAndModuleNodesDoNot) {
  PrjFlow* f = newFlow(3);
  // Makes this window the active one for the node services. The lambda holds a plain pointer, so
  // it must not be called once the window is gone.
  nodeServices().activeEditProjectFlow = [f]() -> NodeFlowWindow* { return f; };
  qelProject& pj = *f->getProject();
  ASSERT_TRUE(pj.addAafterB(2, 1, true));
  const std::string work = f->getWorkPath();
  const std::string undo = work + "/undoStackFolder";
  // A file named after node 2, to see that deleting the node removes its files and not just its
  // icon.
  std::ofstream(work + "/qelNode2.out.ifo") << "info";

  f->setCurIcon(2);
  QTest::keyClick(f->icon(2), Qt::Key_Delete);
  EXPECT_FALSE(pj.getNode(2)->isValid());
  EXPECT_EQ(f->icon(2), nullptr);
  EXPECT_TRUE(pj.getNode(1)->getChildNode().empty());
  EXPECT_FALSE(fs::exists(work + "/qelNode2.out.ifo"));
  EXPECT_TRUE(fs::exists(undo + "/icon.1"));
  EXPECT_TRUE(f->EditFLG);

  f->setCurIcon(3);
  QTest::keyClick(f->icon(3), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_FALSE(pj.getNode(3)->isValid());
  // Undo entries are numbered in turn and icon.1 is taken by N2, so a further entry would appear
  // as icon.2. Its absence here and below means that no entry was made.
  EXPECT_FALSE(fs::exists(undo + "/icon.2"));

  for (int kind : {nodekind::ModuleInput, nodekind::ModuleOutput}) {
    qelNode* io = nullptr;
    ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 4000, 4000, "io", kind, io));
    f->setCurIcon(io->key());
    iconclip::mnuIconDel(*f, false);
    EXPECT_FALSE(io->isValid());
    // The window keeps a pointer to its module input and output node. Both are checked in each
    // round, since neither may still refer to a deleted node.
    EXPECT_EQ(f->input_from_outside, nullptr);
    EXPECT_EQ(f->output_to_outside, nullptr);
    EXPECT_FALSE(fs::exists(undo + "/icon.2")) << kind;
  }

  // N2 comes back although N3 and the module nodes were deleted after it, because it has the only
  // entry. It returns as the last node of the project, not in its old place, and the undo uses up
  // icon.1.
  undocmd::mnuPrjUndo(*f);
  qelNode* back = pj.getNode(pj.nNode());
  EXPECT_TRUE(back->isValid());
  EXPECT_EQ(back->captionN(), "N2");
  EXPECT_NE(f->icon(back->key()), nullptr);
  EXPECT_FALSE(fs::exists(undo + "/icon.1"));
}

TEST_F(ClipboardTest, ArrowDeleteBreaksTheSelectedLink) {
  PrjFlow* f = newFlow(2);
  nodeServices().activeEditProjectFlow = [f]() -> NodeFlowWindow* { return f; };
  ASSERT_TRUE(f->getProject()->addAafterB(2, 1, true));
  f->reCreateAllArrow();
  // One link counts as two, and zero links as one, which is what remains after the deletion.
  ASSERT_EQ(f->arrowCount(), 2);
  double x1, y1, x2, y2;
  bool valid = false;
  f->getArrowEnds(1, 2, x1, y1, x2, y2, valid);
  // the arrow menu's item is picked while the right press holds the arrow
  f->canvasMouseDown(Qt::RightButton, Qt::NoModifier, (x1 + x2) / 2, (y1 + y2) / 2);
  ASSERT_EQ(f->selectedArrow(), 1);
  flowCommands().menuCommand(*f, "mnuArrowDel", 0);
  EXPECT_TRUE(f->getProject()->getNode(1)->getChildNode().empty());
  EXPECT_EQ(f->arrowCount(), 1);
}

TEST_F(ClipboardTest, DroppedFilesAndFoldersBecomeNodesOrAreRefused) {
  PrjFlow* f = newFlow();
  const std::string dir = root + "/drops";
  fs::create_directories(dir + "/sales");
  // Opening and closing the stream at once leaves a file of zero bytes. Files of this size are
  // refused by name, while missing.csv is never made and gets a different message.
  std::ofstream(dir + "/empty.csv").close();
  std::ofstream(dir + "/empty.qdt").close();
  std::ofstream(dir + "/data.csv") << "a,b\r\n1,2\r\n";
  std::ofstream(dir + "/notes.xyz") << "x";
  struct Case {
    std::string path;
    std::string box;   // "" when the drop makes a node
    int kind;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {dir + "/empty.csv", "ファイル「" + dir + "/empty.csv」：ゼロサイズのファイルを導入できません", 0, ""},
      {dir + "/empty.qdt", "ファイル「" + dir + "/empty.qdt」：ゼロサイズのファイルを導入できません", 0, ""},
      {dir + "/notes.xyz", "ファイル「" + dir + "/notes.xyz」：プロジェクトに導入可能なファイルではありません", 0, ""},
      {dir + "/missing.csv", "データファイル（" + dir + "/missing.csv）が存在しません", 0, ""},
      {dir + "/sales", "", nodekind::DataFolder, "sales"},
      {dir + "/data.csv", "", nodekind::DataFile, "data"},  // shown without its extension
  };
  for (const Case& c : cases) {
    // A new box for each case, so texts() holds only what this drop has shown.
    platform::ScriptedMsgBox box;
    const int before = f->getProject()->nNode();
    flowCommands().oleDragDropProc(*f, c.path, 3000, 3000);
    if (!c.box.empty()) {
      EXPECT_EQ(box.texts(), std::vector<std::string>{c.box}) << c.path;
      EXPECT_EQ(f->getProject()->nNode(), before) << c.path;
      continue;
    }
    // Exactly one node per accepted drop; its key is then the old count plus one.
    ASSERT_EQ(f->getProject()->nNode(), before + 1) << c.path;
    qelNode* nd = f->getProject()->getNode(before + 1);
    EXPECT_EQ(nd->capType, c.kind) << c.path;
    EXPECT_EQ(nd->captionN(), c.caption);
    ASSERT_NE(f->icon(nd->key()), nullptr);
    EXPECT_EQ(f->icon(nd->key())->comment().toStdString(), nd->memoN());
  }
}

TEST_F(ClipboardTest, ADroppedFileOfAnAddOnBecomesTheBodyOfTheNodesFirstInfoFile) {
  // The settings of a scratch program folder: the shipped table (its model
  // entry names the definition file "ZeltoSbm.clsStart" of the icon folder)
  // and one more add-on entry, naming a definition file in a subfolder.
  const std::string program = root + "/program";
  fs::create_directories(program);
  std::string table = readFile(std::string(KBX_BUILD_ROOT) + "/sys_default_set.txt");
  while (!table.empty() && (table.back() == '\n' || table.back() == '\r')) table.pop_back();
  // The line ends were stripped from the table so that the new entry starts on the very next line.
  // It takes three lines: the extension, a caption and the definition file, with a backslash
  // before the file name.
  std::ofstream(program + "/sys_default_set.txt", std::ios::binary)
      << table << "\r\nxyz\r\n他のアドオン\r\nother\\other.ado\r\n";
  // Built only now because the table has to be on disk first; it replaces the configuration from
  // SetUp.
  setTheGUIConfig(std::make_unique<GUIConfig>(program));
  fs::create_directories(initGS::systemIcon + "/other");
  // The last line of each definition is the class name under which the object is registered below,
  // and this ties a dropped extension to its InfoMaker.
  std::ofstream(initGS::systemIcon + "/ZeltoSbm.clsStart") << "AddOn\r\n64\r\n-\r\nモデル\r\n-\r\nZeltoSbm.clsStart\r\n";
  std::ofstream(initGS::systemIcon + "/other/other.ado") << "AddOn\r\n64\r\n-\r\n他\r\n-\r\nKbxTest.Other\r\n";

  // Each object notes the info file and body it is asked to write.
  static std::vector<std::pair<std::string, std::string>> asked;
  // The list is static because member functions of a local struct cannot use the automatic
  // variables of the function around it. It therefore outlives the test body and is emptied for a
  // repeated run.
  asked.clear();
  struct InfoMaker : automation::Dispatch {
    InfoMaker() {
      method("activeXInitMakeInfoFile", [](automation::Args& a) {
        asked.emplace_back(a[2].toString(), a[3].toString());
        return automation::Variant(true);
      });
      method("disconnection", [](automation::Args&) { return automation::Variant(); });
    }
  };
  auto make = [] { return std::make_shared<InfoMaker>(); };
  automation::registerClass("ZeltoSbm.clsStart", make);
  automation::registerClass("KbxTest.Other", make);
  automation::registerClass(Module1::dllRunNodeProgId(), [] { return std::make_shared<automation::Dispatch>(); });

  PrjFlow* f = newFlow();
  const std::string dir = root + "/drops";
  fs::create_directories(dir);
  std::ofstream(dir + "/diet.sbm") << "var x >= 0;\r\nminimize c: x;\r\n";
  std::ofstream(dir + "/notes.xyz") << "x";

  flowCommands().oleDragDropProc(*f, dir + "/diet.sbm", 3000, 3000);
  qelNode* model = f->getProject()->getNode(f->getProject()->nNode());
  ASSERT_EQ(model->capType, nodekind::AddOn64);
  EXPECT_EQ(model->captionN(), "diet");
  EXPECT_TRUE(model->isZeltoIcon());
  ASSERT_EQ(asked.size(), 1u);
  // The info file asked for must be the node's own, and the body the dropped file itself.
  EXPECT_EQ(asked[0].first, model->getMyInfoFullPath());
  EXPECT_EQ(asked[0].second, dir + "/diet.sbm");

  // Another add-on keeps no info file from a drop.
  flowCommands().oleDragDropProc(*f, dir + "/notes.xyz", 3000, 6000);
  EXPECT_EQ(f->getProject()->getNode(f->getProject()->nNode())->capType, nodekind::AddOn64);
  // Still one request: the second drop made an add-on node as well, but did not ask its object for
  // an info file.
  EXPECT_EQ(asked.size(), 1u);

  // The run connection is released while its class is still registered. The registrations are
  // shared by the whole process, so they are removed to keep later tests from finding these
  // classes.
  execution::connection::disconnectDllRunNode();
  for (const char* id : {"ZeltoSbm.clsStart", "KbxTest.Other"}) automation::unregisterClass(id);
  automation::unregisterClass(Module1::dllRunNodeProgId());
}

}  // namespace
