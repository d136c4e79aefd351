// Undo of icons deleted with undo: the node comes back under the next key
// with its files, at its old place, without links; the stack pops in
// reverse order; a data node's placeholder gets the real data back; a module
// node comes back with its sub-project.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "FlowFixture.h"
#include "FlowWindowTest.h"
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
#include "system/ContextMenus.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

// Deletes flow nodes through the undo folder and checks what an undo rebuilds from it. A typical
// test creates a flow, plants files named after a node's key in the work folder, removes the node
// with deleteWithUndo, and undoes by Ctrl+Z, the icon menu or a direct call. The node returns
// under a new key, so model, icon and files are then looked up by that key and compared with what
// was planted. The work folder is the state shared by both halves: deletion fills a slot below it
// and undo empties the slot again.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
using testsupport::readFile;

class UndoTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    undocmd::install();
  }
  qelNode* add(PrjFlow& f, int kind, const std::string& caption, float x, float y) {
    qelNode* n = flowfixture::addNode(f, kind, caption, x, y);
    // The icon is loaded with the node because tests move it, read its place or send keys to it,
    // and deleteWithUndo unloads it by key.
    f.loadIcon(*n);
    return n;
  }
  // What the canvas's deletion with undo does to the node.
  static void deleteWithUndo(PrjFlow& f, int key) {
    // Must come first: the node is looked up by key, which works only while the project still
    // holds it. Its files are put away before the model and then the icon let go of the key.
    f.getQelNode(key)->deleteToUnDoDir();
    f.getProject()->removeNode(static_cast<int16_t>(key));
    f.unloadIcon(key);
  }
  // Slots are subfolders named icon.1 and so on. The path hangs on the flow's work path, so a
  // sub-project has a stack separate from its parent's.
  static std::string undoFolder(PrjFlow& f) { return f.getWorkPath() + "/undoStackFolder"; }
};

TEST_F(UndoTest, CtrlZBringsBackTheNodeUnderTheNextKeyWithItsFilesAtItsPlace) {
  PrjFlow* f = newFlow(9);
  qelProject& pj = *f->getProject();
  // Puts node 7 under node 6, so that the later checks on nParent and numChild have a link that
  // could wrongly come back.
  ASSERT_TRUE(pj.addAafterB(7, 6, true));
  const std::string work = f->getWorkPath();
  writeFile(work + "/qelNode7.info", "definition");
  writeFile(work + "/qelNode7.out.ifo", "info");
  // A folder with a file inside, so the undo has to carry a whole tree to the new key and not just
  // plain files.
  fs::create_directories(work + "/qelNode7.zelto");
  writeFile(work + "/qelNode7.zelto/inside", "x");
  // Key 17 ends in the digit 7. Matching files too loosely on the key would sweep this one up with
  // node 7's, so it has to stay where it is with its text unchanged.
  writeFile(work + "/qelNode17.info", "another node's");
  f->icon(7)->move(2400, 1800);  // the icon's place is the one kept

  deleteWithUndo(*f, 7);
  // Stops the test here if the deletion left the file behind, since the later checks would then
  // say nothing about the undo.
  ASSERT_FALSE(fs::exists(work + "/qelNode7.info"));

  QTest::keyClick(f->canvas(), Qt::Key_Z, Qt::ControlModifier);

  // nNode counts keys, gaps included: nine at first, still nine with 7 removed, ten after the
  // undo. Key 7 is not handed out again.
  ASSERT_EQ(pj.nNode(), 10);
  qelNode* back = pj.getNode(10);
  ASSERT_TRUE(back->isValid());
  EXPECT_EQ(back->captionN(), "N7");
  EXPECT_EQ(back->capType, nodekind::Filtering);
  EXPECT_EQ(back->x, 2400);
  EXPECT_EQ(back->y, 1800);
  EXPECT_EQ(back->nParent, 0) << "links are not restored";
  EXPECT_EQ(pj.getNode(6)->numChild(), 0);
  EXPECT_FALSE(back->myIoMatchInfo->matchingIsFixed());
  EXPECT_EQ(readFile(work + "/qelNode10.info"), "definition");
  EXPECT_EQ(readFile(work + "/qelNode10.out.ifo"), "info");
  EXPECT_EQ(readFile(work + "/qelNode10.zelto/inside"), "x");
  EXPECT_FALSE(fs::exists(work + "/qelNode7.info"));
  EXPECT_EQ(readFile(work + "/qelNode17.info"), "another node's");
  UsrIcon* icon = f->icon(10);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->isHidden());
  EXPECT_EQ(icon->Left(), 2400);
  EXPECT_EQ(icon->Top(), 1800);
  EXPECT_EQ(icon->Caption().toStdString(), "N7");
  EXPECT_EQ(f->iconCount(), 10);
  EXPECT_FALSE(fs::exists(undoFolder(*f) + "/icon.1")) << "the slot goes";
}

// A, B and C get keys 1, 2 and 3. B is deleted first and C second, so the first undo returns C as
// key 4 and the second returns B as key 5.
TEST_F(UndoTest, TheIconMenuUndoesTheLastTwoDeletionsInReverseOrder) {
  PrjFlow* f = newFlow();
  // The menu picks below name no flow, so this service tells which window is the active one.
  nodeServices().activeEditProjectFlow = [f]() -> NodeFlowWindow* { return f; };
  for (const char* c : {"A", "B", "C"}) add(*f, nodekind::Filtering, c, 1000, 1000);
  deleteWithUndo(*f, 2);
  deleteWithUndo(*f, 3);
  shell::pickMenuItem("mnuPrjFlow", "mnuIconRemoveUndo");
  shell::pickMenuItem("mnuPrjFlow", "mnuIconRemoveUndo");
  qelProject& pj = *f->getProject();
  ASSERT_EQ(pj.nNode(), 5);
  EXPECT_EQ(pj.getNode(4)->captionN(), "C");
  EXPECT_EQ(pj.getNode(5)->captionN(), "B");
  EXPECT_NE(f->icon(5), nullptr);
  // the stack is empty now: a third Undo does nothing
  QTest::keyClick(f->icon(5), Qt::Key_Z, Qt::ControlModifier);
  // Still 5: a pop from the empty stack neither adds a node nor uses up a key.
  EXPECT_EQ(pj.nNode(), 5);
}

TEST_F(UndoTest, UndoWithoutAnUndoFolderDoesNothing) {
  PrjFlow* f = newFlow();
  add(*f, nodekind::Filtering, "A", 1000, 1000);
  platform::ScriptedMsgBox box;
  undocmd::mnuPrjUndo(*f);
  EXPECT_EQ(f->getProject()->nNode(), 1);
  // An undo with nothing to restore must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(undoFolder(*f)));
  // an undo folder with no slot in it is as empty
  fs::create_directories(undoFolder(*f) + "/other");
  undocmd::mnuPrjUndo(*f);
  EXPECT_EQ(f->getProject()->nNode(), 1);
  EXPECT_TRUE(box.texts().empty());
}

TEST_F(UndoTest, ASlotWhoseNodeCannotBeReadIsReportedAndAddsNoNode) {
  struct Case {
    const char* what;
    bool description;
    const char* text;
  };
  // The first case leaves the slot without a description file; the second has one whose text does
  // not parse as a node. Both must end in the same single message.
  for (const Case& c : {Case{"missing description", false, ""}, Case{"garbage", true, "A,x,y\r\n"}}) {
    SCOPED_TRACE(c.what);
    PrjFlow* f = newFlow();
    add(*f, nodekind::Filtering, "A", 1000, 1000);
    const std::string slot = undoFolder(*f) + "/icon.1";
    fs::create_directories(slot);
    if (c.description) writeFile(slot + "/description", c.text);
    platform::ScriptedMsgBox box;
    undocmd::mnuPrjUndo(*f);
    ASSERT_EQ(box.texts().size(), 1u);
    EXPECT_EQ(box.texts()[0].rfind("mnuPrjUndo Error=", 0), 0u) << box.texts()[0];
    qelProject& pj = *f->getProject();
    // Key 1 is the healthy node A. The failed undo may have used up further keys, but none of them
    // may hold a valid node.
    for (int k = 2; k <= pj.nNode(); ++k) EXPECT_FALSE(pj.getNode(k)->isValid()) << "no half-read node";
    EXPECT_EQ(f->icon(2), nullptr);
    EXPECT_TRUE(fs::exists(slot)) << "the slot stays";
    // Set before closing so that the changed flow goes without being saved; the next case then
    // starts with a new flow.
    f->closeWithOutSave = true;
    Module1::closePrjFlow(f);
  }
}

TEST_F(UndoTest, ADataNodeWithAPlaceholderGetsItsRealDataBack) {
  flowfixture::makeThreeNodeProject();
  PrjFlow* f = flowfixture::openThreeNodeProject();
  ASSERT_NE(f, nullptr);
  qelNode* d = f->getQelNode(1);
  ASSERT_EQ(d->capType, nodekind::DataFile);
  const std::string dataName = fs::path(d->myNodeQdtPathName1()).filename().string();
  const std::string project = f->getPrjPath(), work = f->getWorkPath();
  // The real data lies in the project folder, while the work folder gets an empty file of the same
  // name. An undo that brought back just the work copy would restore an empty sheet.
  writeFile(project + "/" + dataName, "real sheet");
  writeFile(work + "/" + dataName, "");  // the placeholder an open leaves
  auto result = std::make_shared<NodeIOData>();
  // The result records a path containing the old key. It has to be rewritten on undo, or it would
  // name a file that has moved.
  result->setQdtPathName(work + "/" + dataName);
  d->setMyResult(1, result);

  deleteWithUndo(*f, 1);
  undocmd::mnuPrjUndo(*f);

  // The project has three nodes, so the restored one takes key 4 and its data file starts with
  // "qelNode4.".
  qelNode* back = f->getQelNode(4);
  ASSERT_TRUE(back->isValid());
  EXPECT_EQ(back->captionN(), "D");
  const std::string restored = back->myNodeQdtPathName1();
  EXPECT_EQ(fs::path(restored).filename().string().rfind("qelNode4.", 0), 0u);
  EXPECT_EQ(readFile(restored), "real sheet");
  ASSERT_NE(back->getMyResult(1), nullptr);
  EXPECT_EQ(back->getMyResult(1)->storedQdtPathName(), restored) << "its result names the restored file";
}

TEST_F(UndoTest, AModuleNodeComesBackWithItsSubProjectAndItsIONodesFeedTheModule) {
  PrjFlow* f = newFlow();
  add(*f, nodekind::Filtering, "A", 1000, 1000);
  qelNode* module = add(*f, nodekind::Module, "M", 3000, 1000);
  PrjFlow* sub = iconcreate::createModuleProject(*f, *module, "プロジェクト\\M");
  ASSERT_NE(sub, nullptr);
  qelNode* inner = flowfixture::addNode(*sub, nodekind::Filtering, "inner", 500, 500);
  qelNode* input = flowfixture::addNode(*sub, nodekind::ModuleInput, "in", 100, 100);
  input->myIoMatchInfo->setIOInfoOutput({"left", "right"});
  sub->input_from_outside = input;
  (void)inner;
  // Writes the sub-project's nodes to disk, because a restored module is read back from its files.
  sub->getProject()->saveProj(false, *sub);

  // the module input node of the sub-project: deleted, its names gone from
  // the module node, back with Undo
  deleteWithUndo(*sub, input->key());
  // Empties the module's inputs by hand, so the names "left" and "right" found afterwards can only
  // come from the restored input node's outputs.
  module->myIoMatchInfo->setIOInfoInput({});
  sub->input_from_outside = nullptr;
  undocmd::mnuPrjUndo(*sub);
  // In the sub-project "inner" is 1 and "in" was 2, so the restored input node is 3.
  qelNode* inputBack = sub->getQelNode(3);
  ASSERT_TRUE(inputBack->isValid());
  EXPECT_EQ(sub->input_from_outside, inputBack);
  ASSERT_EQ(module->myIoMatchInfo->m_nInput, 2);
  EXPECT_EQ(module->myIoMatchInfo->getMyInputName(1), "left");
  EXPECT_EQ(module->myIoMatchInfo->getMyInputName(2), "right");

  // the module node itself
  sub->getProject()->saveProj(false, *sub);
  deleteWithUndo(*f, module->key());
  ASSERT_FALSE(fs::exists(f->getWorkPath() + "/qelNode2.module"));
  undocmd::mnuPrjUndo(*f);
  qelNode* back = f->getQelNode(3);
  ASSERT_TRUE(back->isValid());
  EXPECT_EQ(back->capType, nodekind::Module);
  EXPECT_TRUE(fs::is_directory(f->getWorkPath() + "/qelNode3.module"));
  ProjectFlow* subBack = ProjectFlow::subProjectOf(*back);
  ASSERT_NE(subBack, nullptr);
  // The sub-project must work in the folder of the new key, not in qelNode2.module, which went
  // with the deletion.
  EXPECT_EQ(subBack->getWorkPath(), back->myNodeModulePathName());
  qelProject* innerProject = subBack->getProject();
  ASSERT_NE(innerProject, nullptr);
  std::vector<std::string> captions;
  // Key 2 is the gap left by the deleted input node, so invalid keys are skipped; keys 1 and 3
  // give "inner" and "in".
  for (int k = 1; k <= innerProject->nNode(); ++k)
    if (innerProject->getNode(k)->isValid()) captions.push_back(innerProject->getNode(k)->captionN());
  EXPECT_EQ(captions, (std::vector<std::string>{"inner", "in"}));
  EXPECT_NE(f->icon(3), nullptr);
}

}  // namespace
