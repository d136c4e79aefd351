// The optimisation-model form offscreen on a flow window: a new model icon,
// the edit of a model node, a model file of the workspace, the refusals and
// the write failure, and the form's connections to the flow window, the
// workspace tree, the main window and the node run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "tests/support/AppWindow.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ScratchUserRoot.h"
#include "system/ZeltoCommon.h"
#include "dialogs/zelto/ZeltoForms.h"
#include "dialogs/zelto/ZeltoModelDefineForm.h"
#include "execution/RunServices.h"
#include "flow/IconCreation.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlowHost.h"
#include "flow/UsrIcon.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/FlowWindowCommands.h"
#include "system/MainWindowHooks.h"
#include "system/Module2.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "workspace/WorkspaceServices.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// A file with its folders.
void writeAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  testsupport::writeFile(path, bytes);
}

// Searches Qt's top-level widgets, so forms opened by the program's own code are found as well as
// those a test made. A form hidden by "Cancel" is left out, and the test that hid it has to delete
// it.
std::vector<ZeltoModelDefineForm*> shownForms() {
  std::vector<ZeltoModelDefineForm*> forms;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<ZeltoModelDefineForm*>(w); f && f->isVisible()) forms.push_back(f);
  return forms;
}

// Gives each test a fresh user root and one new flow window, and replaces the program's hooks by
// recorders. Tests fill in a form's widgets and click its buttons, then compare the model file on
// disk, the node list, the boxes shown and the recorded calls. The hooks are global and their
// lambdas hold this, so TearDown has to undo them.
class ZeltoModelFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    root = testsupport::freshUserRootForTest();
    // Messages can arrive through either of two hooks; both fill the same list, so a test need not
    // know which one was used.
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    shellHooks::hooks().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    // Nothing is really forgotten here: the call is only recorded, with the node's key and both
    // flags, for the tests to check.
    nodeServices().forgetResult = [this](qelNode& n, bool alsoPar, bool up) {
      forgotten.push_back({n.key(), alsoPar, up});
    };
    flow::installFlowHost();
    f = Module1::newPrjFlow();
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
    // Reads f at the time of the call. Creating an icon depends on this hook: with it null, saving
    // a new model fails.
    nodeServices().activeEditProjectFlow = [this]() -> NodeFlowWindow* { return f; };
  }
  void TearDown() override {
    // Forms go before the flow windows, because a form loaded for a node refers to its window
    // through getParentPrjFlow().
    for (ZeltoModelDefineForm* form : shownForms()) delete form;
    nodeServices().activeEditProjectFlow = nullptr;
    nodeServices().forgetResult = nullptr;
    shellHooks::hooks().prtMessage = nullptr;
    // An empty set drops the hooks that installZeltoForms() adds, so that they do not reach the
    // next test.
    iconNodeHooks() = IconNodeHooks{};
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    QApplication::processEvents();
  }

  // A model node made from a model file, as the palette or the form does.
  qelNode* modelNode(const std::string& caption, const std::string& text) {
    const std::string source = root + "/" + caption + ".sbm";
    writeAll(source, text);
    qelNode* n = iconcreate::makeNewIcon02(*f, 3000, 2000, caption, 36, source);
    // The node keeps its own model file at myNodeZeltoModelDefPathName(). With the source gone, a
    // test that reads the model back cannot be reading this one by mistake.
    fs::remove(source);
    forgotten.clear();  // only what the form makes the node forget counts
    return n;
  }
  std::vector<qelNode*> nodes() const {
    std::vector<qelNode*> list;
    // Node numbers run from 1 to nNode() inclusive. Null and invalid entries are skipped, so the
    // size of the list is the number of live nodes.
    for (int k = 1; k <= f->getProject()->nNode(); ++k)
      if (qelNode* n = f->getProject()->getNode(k); n && n->isValid()) list.push_back(n);
    return list;
  }
  std::vector<std::string> tempFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(initGS::systemTemp)) names.push_back(e.path().filename().string());
    return names;
  }
  // Carries out pending deleteLater() calls at once. A test has no running event loop to do it, so
  // without this a QPointer would still point to a form that "OK" has unloaded.
  static void deleteLater() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  struct Forget {
    int key;
    bool alsoPar, upToParent;
  };
  std::string root;
  PrjFlow* f = nullptr;
  std::vector<std::string> messages;
  std::vector<Forget> forgotten;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(ZeltoModelFormTest, ANewIconIsMadeFromTheTypedModel) {
  QPointer<ZeltoModelDefineForm> form = new ZeltoModelDefineForm;
  form->formInit("利益最大化");
  form->formShowForCreateIcon(4000, 2500);
  EXPECT_EQ(form->windowTitle(), "Sabrelモデル定義");
  // There is no node to apply to while an icon is being created; the button is enabled once a node
  // is loaded.
  EXPECT_FALSE(form->m_Button_reflect->isEnabled());
  EXPECT_EQ(form->m_TextBox_name->text(), "利益最大化");
  EXPECT_TRUE(form->m_TextBox_bodyDefine->toPlainText().isEmpty());
  form->m_TextBox_bodyDefine->setPlainText(QStringLiteral("var x >= 0;\nmaximize z: 3 * x;\nend;"));
  form->m_Button_OK->click();
  deleteLater();
  EXPECT_TRUE(form.isNull());  // "OK" unloads the form

  const auto made = nodes();
  ASSERT_EQ(made.size(), 1u);
  qelNode* n = made[0];
  EXPECT_EQ(n->capType, 36);
  EXPECT_EQ(n->captionN(), "利益最大化");
  UsrIcon* icon = f->icon(n->key());
  ASSERT_NE(icon, nullptr);
  // The point given to the form is the icon's centre, not its corner: an icon 600 wide would have
  // Left 3700, and 3700 + 300 is 4000. The tolerance of 1 absorbs rounding when the size is
  // halved.
  EXPECT_NEAR(icon->Left() + icon->cx() / 2, 4000, 1);
  EXPECT_NEAR(icon->Top() + icon->cy() / 2, 2500, 1);
  // The file ends with a line end that the text box does not hold: saving adds it and loading
  // takes it off again.
  EXPECT_EQ(readFile(n->myNodeZeltoModelDefPathName()), "var x >= 0;\nmaximize z: 3 * x;\nend;\n");
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ZeltoModelFormTest, AMissingNameOrBodyWritesNothing) {
  qelNode* existing = modelNode("既存", "var y;\n");
  struct Case {
    bool create;
    std::string name, body, message;
  };
  // Each case lacks one thing, so the message tells which check refused it. The name in the last
  // case is not used, since formLoad() fills the name when a node is edited.
  const std::vector<Case> cases = {
      {true, "", "var x;", "名前が入力されていません。"},
      {true, "m", "", "内容定義が入力されていません。"},
      {false, "m", "", "内容定義が入力されていません。"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    auto* form = new ZeltoModelDefineForm;
    if (c.create) {
      form->formInit(c.name);
      form->formShowForCreateIcon(1000, 1000);
    } else {
      ASSERT_TRUE(form->formLoad(existing->myNodeZeltoModelDefPathName(), existing));
      form->formShow();
    }
    form->m_TextBox_bodyDefine->setPlainText(QString::fromStdString(c.body));
    form->m_Button_OK->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(form->isVisible());
    // The one node is the existing one: a refused creation must not leave an icon behind.
    EXPECT_EQ(nodes().size(), 1u);
    EXPECT_EQ(readFile(existing->myNodeZeltoModelDefPathName()), "var y;\n");
    EXPECT_TRUE(tempFiles().empty());
    // A refused form stays open, so it is deleted here before the next case makes its own.
    delete form;
  }
  EXPECT_TRUE(forgotten.empty());
}

TEST_F(ZeltoModelFormTest, ApplyingANodeWritesEachTimeAndForgetsOnlyItsResults) {
  qelNode* n = modelNode("在庫", "var s;\n");
  ASSERT_NE(n, nullptr);
  auto* form = new ZeltoModelDefineForm;
  ASSERT_TRUE(form->formLoad(n->myNodeZeltoModelDefPathName(), n));
  form->formShow();
  EXPECT_EQ(form->getParentPrjFlow(), f);
  EXPECT_EQ(form->m_TextBox_name->text(), "在庫");
  EXPECT_EQ(form->m_TextBox_bodyDefine->toPlainText(), "var s;");
  EXPECT_TRUE(form->m_Button_reflect->isEnabled());
  // the node's caption changed since the form was opened: it is taken afresh
  n->setCaptionN("在庫2");

  // Two rounds show that the form can be applied repeatedly and that the closing line end is added
  // once per write, not piled up.
  for (const char* text : {"var s >= 1;", "var s >= 2;\nend;"}) {
    form->m_TextBox_bodyDefine->setPlainText(QString::fromUtf8(text));
    form->m_Button_reflect->click();
    EXPECT_EQ(readFile(n->myNodeZeltoModelDefPathName()), std::string(text) + "\n");
    EXPECT_TRUE(form->isVisible());
  }
  // The name box still holds the caption read at loading, and applying writes that name to both
  // the node and its icon, over the 在庫2 set in between.
  EXPECT_EQ(n->captionN(), "在庫");
  EXPECT_EQ(f->icon(n->key())->Caption(), "在庫");
  // One call per click, for this node alone and with both flags false.
  ASSERT_EQ(forgotten.size(), 2u);
  for (const Forget& g : forgotten) {
    EXPECT_EQ(g.key, n->key());
    EXPECT_FALSE(g.alsoPar);
    EXPECT_FALSE(g.upToParent);
  }

  QPointer<ZeltoModelDefineForm> kept = form;
  form->m_Button_Cancel->click();
  deleteLater();
  ASSERT_FALSE(kept.isNull());  // "Cancel" only hides
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(boxes.shown().empty());
  delete form;
}

TEST_F(ZeltoModelFormTest, AWorkspaceFileIsSavedWithoutAnyNode) {
  // A bystander: saving a workspace file must leave this node's caption, model and results as they
  // are.
  qelNode* n = modelNode("別モデル", "var q;\n");
  const std::string file = root + "/Zelto/輸送問題.sbm";
  // written on Windows: CR LF line ends
  writeAll(file, "set I;\r\nparam c{I};\r\n");
  auto* form = new ZeltoModelDefineForm;
  ASSERT_TRUE(form->formLoad(file, nullptr));
  form->formShow();
  EXPECT_EQ(form->getParentPrjFlow(), nullptr);
  // With no node to give a caption, the name shown is the file's name without its folder and
  // extension.
  EXPECT_EQ(form->m_TextBox_name->text(), "輸送問題");
  EXPECT_EQ(form->m_TextBox_bodyDefine->toPlainText(), "set I;\nparam c{I};");
  // saved untouched the file keeps its bytes
  ASSERT_TRUE(form->tryGUIDataSaveToFile());
  EXPECT_EQ(readFile(file), "set I;\r\nparam c{I};\r\n");

  form->m_TextBox_bodyDefine->setPlainText(QStringLiteral("set I;\nparam c{I} >= 0;"));
  QPointer<ZeltoModelDefineForm> kept = form;
  form->m_Button_OK->click();
  deleteLater();
  EXPECT_TRUE(kept.isNull());
  // The line ends found at loading are kept: the box works with LF alone, and the edited text goes
  // back with CR LF, including the one after the last line.
  EXPECT_EQ(readFile(file), "set I;\r\nparam c{I} >= 0;\r\n");
  EXPECT_EQ(n->captionN(), "別モデル");
  EXPECT_EQ(readFile(n->myNodeZeltoModelDefPathName()), "var q;\n");
  EXPECT_TRUE(forgotten.empty());
  EXPECT_EQ(nodes().size(), 1u);

  ZeltoModelDefineForm unreadable;
  // Neither an absent file nor a folder can be read as a model; both make formLoad() return false.
  EXPECT_FALSE(unreadable.formLoad(root + "/Zelto/missing.sbm", nullptr));
  EXPECT_FALSE(unreadable.formLoad(root + "/Zelto", nullptr));
}

TEST_F(ZeltoModelFormTest, AModelThatCannotBeWrittenKeepsTheFormAndItsText) {
  qelNode* n = modelNode("生産計画", "var p;\n");
  auto* form = new ZeltoModelDefineForm;
  ASSERT_TRUE(form->formLoad(n->myNodeZeltoModelDefPathName(), n));
  form->formShow();
  // the node's folder has become a plain file (root may write anywhere else)
  const std::string folder = n->myNodeZeltoFolderPathName();
  // The folder must go first, since a file cannot be created under the name of an existing folder.
  fs::remove_all(folder);
  writeAll(folder, "not a folder");
  form->m_TextBox_bodyDefine->setPlainText(QStringLiteral("var p >= 10;"));
  EXPECT_FALSE(form->tryGUIDataSaveToFile());
  form->m_Button_OK->click();
  // Two equal messages: one from the direct call above, one from the click on "OK".
  EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, "internal error : ZeltoModelDefineForm::tryGUIDataSaveToFile()"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->m_TextBox_bodyDefine->toPlainText(), "var p >= 10;");
  delete form;
}

TEST_F(ZeltoModelFormTest, ANewIconWithoutAFlowWindowKeepsTheText) {
  // Takes away the window that SetUp offers, so the typed model has no flow to be placed in.
  nodeServices().activeEditProjectFlow = nullptr;
  auto* form = new ZeltoModelDefineForm;
  form->formInit("m");
  form->formShowForCreateIcon(1000, 1000);
  form->m_TextBox_bodyDefine->setPlainText(QStringLiteral("var x;"));
  form->m_Button_OK->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"internal error : ZeltoModelDefineForm::tryGUIDataSaveToFile()"});
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->m_TextBox_bodyDefine->toPlainText(), "var x;");
  // The failed attempt leaves no working file in the temp folder either.
  EXPECT_TRUE(tempFiles().empty());
  delete form;
}

TEST_F(ZeltoModelFormTest, LayoutAndCapacity) {
  ZeltoModelDefineForm form;
  // Sizes are given in fifteenths of a pixel, so the form is 7335 / 15 = 489 pixels wide and 382
  // high.
  EXPECT_EQ(form.width(), 7335 / 15);
  EXPECT_EQ(form.height(), 5730 / 15);
  form.show();
  form.resize(600, 450);
  QApplication::processEvents();
  // The new size in the same units is 9000 by 6750. The buttons keep their distance from the right
  // and bottom edges: "OK" lies at 6100 / 15 = 406, the fraction cut off, and 6300 / 15 = 420.
  const int w = 600 * 15, h = 450 * 15;
  EXPECT_EQ(form.m_Button_OK->pos(), QPoint((w - 2900) / 15, (h - 450) / 15));
  EXPECT_EQ(form.m_Button_Cancel->pos(), QPoint((w - 1935) / 15, (h - 450) / 15));
  EXPECT_EQ(form.m_Button_reflect->pos(), QPoint((w - 975) / 15, (h - 450) / 15));
  EXPECT_EQ(form.m_Button_help->x(), (w - 975) / 15);
  EXPECT_EQ(form.m_TextBox_bodyDefine->geometry(), QRect(120 / 15, 1200 / 15, (w - 240) / 15, (h - 1755) / 15));
  form.resize(100, 80);  // too small for the text box: no negative size
  QApplication::processEvents();
  // At 80 pixels the height formula gives (1200 - 1755) / 15 = -37, which has to be held at 0.
  EXPECT_EQ(form.m_TextBox_bodyDefine->height(), 0);
  EXPECT_TRUE(form.m_TextBox_bodyDefine->font().fixedPitch());

  // a model of short lines exactly as long as the box takes, and one more
  std::string body;
  while (body.size() < static_cast<size_t>(ZeltoModelDefineForm::kBodyCapacity)) body += "var x;\n";
  // The loop adds whole lines and may run past the limit by up to six bytes; this cuts the text to
  // exactly the capacity.
  body.resize(ZeltoModelDefineForm::kBodyCapacity);
  EXPECT_TRUE(form.setGUIData("大", body));
  EXPECT_TRUE(messages.empty());
  // One byte over the limit is refused with a message that names the model, where the exact length
  // passed silently.
  EXPECT_FALSE(form.setGUIData("大", body + "a"));
  EXPECT_EQ(messages, std::vector<std::string>{"Sabrelモデル 大 の定義は大きすぎて処理できません。"});
  EXPECT_FALSE(form.formRun());
}

TEST_F(ZeltoModelFormTest, TheFlowTheTreeTheMainWindowAndTheNodeRunReachTheModule) {
  zelto::installZeltoForms();

  // the main menu's new model icon: the name, then the form for the icon
  const auto previous = platform::setModalResponder([](QDialog& d) {
    if (auto* box = dynamic_cast<QInputDialog*>(&d)) box->setTextValue(QStringLiteral("新モデル"));
    return static_cast<int>(QDialog::Accepted);
  });
  flow::prjFlowCommands().createIcon(*f, "ZeltoModel", 5000, 3000);
  platform::setModalResponder(previous);
  auto forms = shownForms();
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_TRUE(forms[0]->isCreatingIcon());
  EXPECT_EQ(forms[0]->m_TextBox_name->text(), "新モデル");
  forms[0]->m_TextBox_bodyDefine->setPlainText(QStringLiteral("var x;"));
  forms[0]->m_Button_OK->click();
  deleteLater();
  ASSERT_EQ(nodes().size(), 1u);
  qelNode* n = nodes()[0];
  EXPECT_EQ(n->captionN(), "新モデル");

  // the edit of the node, and of a file of the tree
  ASSERT_TRUE(iconNodeHooks().editZeltoModelNode(*n));
  // The form that created the icon was unloaded by "OK", so the single form found here is the one
  // opened for the edit.
  forms = shownForms();
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0]->m_TextBox_bodyDefine->toPlainText(), "var x;");
  EXPECT_EQ(forms[0]->getParentPrjFlow(), f);
  // A file that does not exist is refused without opening a second form; the one still counted
  // below belongs to the node.
  EXPECT_FALSE(workspace::services().editModelFile(root + "/none.sbm"));
  EXPECT_EQ(shownForms().size(), 1u);

  // The position set through the main window's hook is read back through ZeltoCommon, which shows
  // that the two are connected.
  shell::mainWindowHooks().setRunWindowPosition(10000, 1000);
  float left = 0, top = 0;
  ZeltoCommon::getRunWindowPosition(left, top);
  EXPECT_EQ(left, 10000);
  EXPECT_EQ(top, 1000);

  Module2::setAppTitle("ZELTO");
  // The answer follows the title in force at each call: changing the title is enough to turn it
  // from true to false.
  EXPECT_TRUE(execution::runServices().isZeltoGui());
  Module2::setAppTitle("Kobix Studio");
  EXPECT_FALSE(execution::runServices().isZeltoGui());
  // The title is global too, so it is emptied for the tests that follow.
  Module2::setAppTitle("");
}
