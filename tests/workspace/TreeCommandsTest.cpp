// The tree menu's folder, editing and help commands in the object browser
// window (offscreen): input boxes, open projects, the script editor and help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>

#include "tests/support/AppWindow.h"
#include "tests/support/FakeSplus.h"
#include "WorkspaceFixture.h"
#include "execution/ScriptDefinitionFile.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "system/ContextMenus.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "workspace/TreeFolderOps.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/WorkspaceGui.h"

using namespace workspace;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

// Runs the tree menu's commands through the real browser control: a test clicks a node, picks an
// item of "mnuTree" or presses a key, then compares the disk, the tree and what the window shows.
// Nobody answers dialogs here, so a modal responder fills in the input boxes, while message lines
// and help requests arrive through shell hooks. Those hooks, the responder, the open projects and
// the registered add-on classes belong to the whole process, so what a test installs must be
// undone before the next one runs. TearDown does this for the hooks and projects, and the help
// test for its own classes and document opener.
class TreeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    f = std::make_unique<Fixture>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    initGS::systemIcon = f->root + "/Icon";  // no images: quick to load
    initGS::systemTemp = f->user + "/temp";
    fs::create_directories(initGS::systemTemp);
    shellHooks::hooks().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    installWorkspace();
    browser = std::make_unique<TrVw>();
    // The source reads the splus flag each time it is called, so a test can set the flag and call
    // makeTree() again to get a tree with the S-PLUS folders.
    browser->browser().setSettingsSource([this] { return f->settings(splus); });
    browser->makeTree();
  }
  void TearDown() override {
    for (PrjFlow* flow : Module1::getOpenPrjFlows()) {
      // Set before closing, because an edited project would otherwise ask to be saved and there
      // may be no one left to answer.
      flow->closeWithOutSave = true;
      Module1::closePrjFlow(flow);
    }
    QApplication::processEvents();
    browser.reset();
    // The responder and the message hook capture this fixture, and prtHelp may hold a reference to
    // a test's local variable. Left installed, they would be called after those objects are gone.
    platform::setModalResponder(nullptr);
    shellHooks::hooks().prtMessage = nullptr;
    shellHooks::hooks().prtHelp = nullptr;
    services() = Services{};
  }
  // Items and folders are found by separate lookups, so the caller must say which one it means.
  // The result is null when the path is not in the tree, which the tests use to prove that a node
  // is gone. The parent argument is needed by the lookups and ignored here.
  TreeNode* node(const std::string& path, bool folder = false) {
    TreeNode* parent = nullptr;
    return folder ? browser->browser().getTreeFolderNodeByName(path, parent)
                  : browser->browser().getTreeNodeByName(path, parent);
  }
  // A left click on the node, then the tree menu's item.
  void pick(TreeNode* n, const char* item) {
    // A failed ASSERT leaves only this helper, so the test itself goes on after a missing node.
    ASSERT_TRUE(n);
    browser->pointerDown(n, Qt::LeftButton, {});
    shell::pickMenuItem("mnuTree", item);
  }
  // Input boxes answer with the text; their prompts are kept.
  void answerInputBoxes(const std::string& text) {
    // The text is copied into the responder because it runs later, when the menu command opens its
    // box. The cast to a reference throws if any other kind of dialog appears, so an unexpected
    // dialog cannot pass unnoticed. The prompts add up over several calls as "label|title".
    platform::setModalResponder([this, text](QDialog& d) {
      auto& box = dynamic_cast<QInputDialog&>(d);
      prompts.push_back(box.labelText().toStdString() + "|" + box.windowTitle().toStdString());
      box.setTextValue(QString::fromStdString(text));
      return static_cast<int>(QDialog::Accepted);
    });
  }

  std::unique_ptr<Fixture> f;
  std::unique_ptr<TrVw> browser;
  std::vector<std::string> messages;
  std::vector<std::string> prompts;
  bool splus = false;  // the S-PLUS folders are shown
};

// The shared add-on object: records its calls and names a help file.
class RecordingAddOn : public automation::Dispatch {
 public:
  // The handlers keep references to the two vectors, so these must outlive the object. The test
  // can then read the record after the command has let the object go. The help file name is copied
  // instead.
  RecordingAddOn(std::vector<std::string>& calls, std::vector<std::string>& initialSet,
                 std::string helpFile = "addon.chm") {
    method("initialSetForCommonActiveX", [&calls, &initialSet](automation::Args& a) {
      calls.push_back("initialSetForCommonActiveX");
      for (size_t i = 0; i < a.size(); ++i) initialSet.push_back(a[i].toString());
      return automation::Variant();
    });
    method("getHelpInfo", [&calls, helpFile](automation::Args& a) {
      calls.push_back("getHelpInfo");
      // The answer goes back through the arguments: the help file in the first, the context number
      // in the second.
      a.ref(0) = helpFile;
      a.ref(1) = int32_t(77);
      return automation::Variant();
    });
    method("disconnection", [&calls](automation::Args&) {
      calls.push_back("disconnection");
      return automation::Variant();
    });
  }
};

}  // namespace

TEST_F(TreeCommands, FolderCommandsOfTheMenuChangeDiskTreeAndControl) {
  answerInputBoxes("x.csv");
  pick(node("データ", true), "mnuTreeNewFolder");
  // Only the whole extension is reserved: "x.csv" is refused here, while "x.csv2" below is made.
  EXPECT_EQ(messages, std::vector<std::string>{"フォルダー名（x.csv）の拡張子は予約語で、使用できません"});
  EXPECT_EQ(prompts, std::vector<std::string>{"フォルダー名|フォルダ新規作成"});
  answerInputBoxes("x.csv2");
  pick(node("データ", true), "mnuTreeNewFolder");
  EXPECT_TRUE(fs::is_directory(f->user + "/データ/x.csv2"));
  ASSERT_TRUE(node("データ\\x.csv2", true));
  // The tree's node and the control's item are separate, so both are checked after each change.
  EXPECT_TRUE(browser->itemOf(node("データ\\x.csv2", true)));

  // Rename asks with the old text; the control shows the new one.
  answerInputBoxes("y");
  pick(node("データ\\天気.csv"), "mnuTreeName");
  EXPECT_EQ(prompts.back(), "新しい名前を入力してください。|新しいノード名の入力");
  ASSERT_TRUE(node("データ\\y.csv"));
  EXPECT_TRUE(fs::exists(f->user + "/データ/y.csv"));
  // The answer was only "y"; the command kept the ".csv" of the old name.
  EXPECT_EQ(browser->itemOf(node("データ\\y.csv"))->text(0), "y.csv");

  // Cut and paste into the new folder.
  pick(node("データ\\y.csv"), "mnuTreeCut");
  pick(node("データ\\x.csv2", true), "mnuTreePaste");
  EXPECT_TRUE(fs::exists(f->user + "/データ/x.csv2/y.csv"));
  ASSERT_TRUE(node("データ\\x.csv2\\y.csv"));
  EXPECT_TRUE(browser->itemOf(node("データ\\x.csv2\\y.csv")));

  // Delete from the menu, then by the Delete key through the workspace service.
  pick(node("データ\\x.csv2\\y.csv"), "mnuTreeDel");
  EXPECT_FALSE(fs::exists(f->user + "/データ/x.csv2/y.csv"));
  EXPECT_EQ(node("データ\\x.csv2\\y.csv"), nullptr);
  // The key acts on the selected node, so the click has to come first.
  browser->pointerDown(node("データ\\x.csv2", true), Qt::LeftButton, {});
  browser->keyDown(Qt::Key_Delete);
  EXPECT_FALSE(fs::exists(f->user + "/データ/x.csv2"));
  EXPECT_EQ(node("データ\\x.csv2", true), nullptr);
  // Delete on a fixed folder of the common area does nothing.
  browser->pointerDown(node("共通\\データ", true), Qt::LeftButton, {});
  browser->keyDown(Qt::Key_Delete);
  EXPECT_TRUE(node("共通\\データ", true));
}

TEST_F(TreeCommands, OpenProjectsBlockRenamesAndCloseUnsavedOnDelete) {
  fs::copy(std::string(KBX_INSTALL_SOURCE) + "/InitialSampleDataAndProject/Project/サンプル.pr0",
           f->user + "/プロジェクト/グループ/サンプル.pr0", fs::copy_options::recursive);
  Module1::maxOpenProjects = 0;
  flow::installFlowHost();
  // The project was copied after SetUp built the tree, so it has no node until the tree is made
  // again.
  browser->makeTree();
  // The list of open projects is shared by the process, so the test compares with this count and
  // not with zero.
  const size_t before = Module1::getOpenPrjFlows().size();
  browser->doubleClicked(node("プロジェクト\\グループ\\サンプル.pr0"));
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), before + 1);
  PrjFlow* flow = Module1::getOpenPrjFlows().back();
  flow->EditFLG = true;  // edited: closing would ask to save

  platform::ScriptedMsgBox box;
  answerInputBoxes("新グループ");
  pick(node("プロジェクト\\グループ", true), "mnuTreeName");
  EXPECT_EQ(box.texts(), std::vector<std::string>{"プロジェクトは開いているので、名前変更できません"});
  // The refusal comes before the new name is asked for.
  EXPECT_TRUE(prompts.empty());
  EXPECT_TRUE(fs::is_directory(f->user + "/プロジェクト/グループ"));

  // Drops the rename's refusal, so that the list below holds the delete's question alone.
  box.clear();
  box.answer(platform::vbYes);
  pick(node("プロジェクト\\グループ", true), "mnuTreeDel");
  // One question: the edited project closes without asking to be saved.
  EXPECT_EQ(box.texts(), std::vector<std::string>{"プロジェクト \"グループ\" を削除してよろしいですか？"});
  EXPECT_EQ(Module1::getOpenPrjFlows().size(), before);
  EXPECT_FALSE(fs::exists(f->user + "/プロジェクト/グループ"));
  EXPECT_EQ(node("プロジェクト\\グループ", true), nullptr);
}

TEST_F(TreeCommands, EditOpensAStoredSScriptInAnEditorOfItsOwn) {
  namespace sn = execution::scriptNode;
  sn::ScriptDefinition def;
  def.name = "集計";
  def.type = sn::kSScript;
  def.inputs = {"table"};
  def.outputs = {"result"};
  def.body = "result <- table";
  const std::string file = f->user + "/外部ソフト/S-スクリプト/集計.sdf";
  ASSERT_TRUE(sn::writeDefinitionFile(file, def));
  // The file starts out read-only; the check near the end shows that opening it for editing gives
  // the owner's write permission back.
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
  splus = true;
  browser->makeTree();
  pick(node("外部ソフト\\S-スクリプト\\集計.sdf"), "mnuTreeEdit");
  NodeSpecDefineForm* editor = nullptr;
  // The command returns no editor, so it is looked for among the visible top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = dynamic_cast<NodeSpecDefineForm*>(w); e && e->isVisible()) editor = e;
  ASSERT_TRUE(editor);
  // The caption: the editor's name label and the kind of definition.
  ASSERT_TRUE(editor->m_TextBox_name);
  EXPECT_FALSE(editor->m_TextBox_name->text().isEmpty());
  EXPECT_EQ(editor->windowTitle(), editor->m_TextBox_name->text() + QStringLiteral(" - S-スクリプト定義"));
  EXPECT_EQ(editor->getScriptType(), sn::kSScript);
  // The editor works on the definition file alone, with no flow node or project behind it.
  EXPECT_EQ(editor->m_targetNode, nullptr);
  EXPECT_EQ(editor->myParentPrj, nullptr);
  EXPECT_EQ(editor->getDefinitionPath(), file);
  EXPECT_TRUE((fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none);
  editor->close();
  QApplication::processEvents();
}

TEST_F(TreeCommands, HelpOfAPaletteItemAndOfASharedAddOn) {
  std::vector<int> contexts;
  shellHooks::hooks().prtHelp = [&](int context, bool) { contexts.push_back(context); };
  pick(node("データ操作\\サンプリング"), "mnuTreeHelp");
  EXPECT_EQ(contexts, std::vector<int>{504});

  // An add-on whose object is the shared add-on object with a node name.
  testsupport::writeFile(f->user + "/アドオン/変換.ado",
                         "1\r\n2\r\n3\r\n4\r\n5\r\nprjSharedNode.clsStart:変換ノード\r\n");
  std::vector<std::string> calls;
  std::vector<std::string> initialSet;
  automation::registerClass("prjSharedNode.clsStart",
                            [&] { return std::make_shared<RecordingAddOn>(calls, initialSet); });
  std::vector<platform::OpenRequest> opened;
  // Catches the request to open a document, so no help viewer starts. The former opener is put
  // back right after the command.
  auto previous = platform::setDocumentOpener([&](const platform::OpenRequest& r) {
    opened.push_back(r);
    return true;
  });
  initGS::systemCmd = f->root + "/Cmd";
  pick(node("アドオン\\変換"), "mnuTreeHelp");
  platform::setDocumentOpener(previous);
  automation::unregisterClass("prjSharedNode.clsStart");
  EXPECT_EQ(calls, (std::vector<std::string>{"initialSetForCommonActiveX", "getHelpInfo", "disconnection"}));
  EXPECT_EQ(initialSet,
            (std::vector<std::string>{"変換ノード", f->user + "/systemInformationsForActiveX.txt", "変換.ado"}));
  ASSERT_EQ(opened.size(), 1u);
  // The add-on gave the bare name "addon.chm", which is looked up in the command folder.
  EXPECT_EQ(opened[0].path, f->root + "/Cmd/addon.chm");
  EXPECT_EQ(opened[0].context, 77);
  // Still the one entry of the palette item: an add-on's help does not go through prtHelp.
  EXPECT_EQ(contexts.size(), 1u);

  // An add-on object of its own ProgID whose help is S-PLUS help.
  testsupport::writeFile(f->user + "/アドオン/変換.ado", "1\r\n2\r\n3\r\n4\r\n5\r\nOther.clsStart\r\n");
  calls.clear();
  initialSet.clear();
  automation::registerClass("Other.clsStart", [&] {
    return std::make_shared<RecordingAddOn>(calls, initialSet, "c:\\help\\lm.S-PLUS-HELP");
  });
  auto splus = testsupport::FakeSplus::install();
  initGS::systemTemp = f->user + "/temp";
  pick(node("アドオン\\変換"), "mnuTreeHelp");
  testsupport::FakeSplus::uninstall();
  automation::unregisterClass("Other.clsStart");
  EXPECT_EQ(calls, (std::vector<std::string>{"getHelpInfo", "disconnection"}));
  ASSERT_EQ(splus->commands.size(), 1u);
  // The help file "c:\help\lm.S-PLUS-HELP" turns into the topic "lm": folder and extension are
  // dropped, and S-PLUS gets a command instead of a document being opened.
  EXPECT_NE(splus->commands[0].find("help(\"lm\")"), std::string::npos) << splus->commands[0];
}
