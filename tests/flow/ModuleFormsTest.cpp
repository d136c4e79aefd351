// The module dialogs offscreen: the input/output name definition with its
// refusals and what it makes both flows do, and the module property dialog
// with the data-folder rule, reordering and the feedback refusals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "tests/support/ScratchUserRoot.h"
#include "execution/RunServices.h"
#include "flow/IconCreation.h"
#include "flow/ModuleIODefineForm.h"
#include "flow/ModuleParameterForm.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "system/OpenPrjFlows.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// Runs the module dialogs against a real flow holding one module, whose sub flow has one input
// node and one output node. A test loads a form from a node or a file, fills its grid or list,
// presses OK, and then checks the bytes on disk and the names both flows now hold. The fixture
// builds the flows and routes messages and boxes to itself, so refusals can be read as text. The
// derived fixture adds two named inputs for the loop parameter tests. The application object has
// to exist before any form or flow window is built.
void app() {
  // QApplication keeps references to argc and argv, so they are static and outlive this call.
  static int argc = 1;
  static char name[] = "flow_module_form_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

std::string bytesOf(const std::string& path) {
  // Binary mode keeps the \r\n pairs that the expected strings spell out. A file that cannot be
  // opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shared ground for the dialog tests: the outer flow f, its module, and the module's sub flow with
// its nodes in and out. The flows are closed again in TearDown.
class ModuleFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    testsupport::freshUserRootForTest();
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    // The services are emptied before installFlowHost; the other way round, the reset would wipe
    // whatever the installation had put there.
    execution::runServices() = execution::RunServices{};
    flow::installFlowHost();
    f = Module1::newPrjFlow();
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
    ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 3000, 3000, "Module", nodekind::Module, module));
    // The cast gives null if the module has no sub flow of this type, and the assertion then stops
    // the set-up before sub is used.
    sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*module));
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(iconcreate::makeNewIconOfKind(*sub, 1000, 1000, "外部からの入力", nodekind::ModuleInput, in));
    ASSERT_TRUE(iconcreate::makeNewIconOfKind(*sub, 1000, 4000, "外部への出力", nodekind::ModuleOutput, out));
  }
  void TearDown() override {
    execution::runServices() = execution::RunServices{};
    // The callback captured this fixture, so it has to go before the fixture is destroyed.
    nodeServices().prtMessage = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      // Set before the close so that the changed flow is dropped without being saved.
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    QApplication::processEvents();
  }
  // The grid of the dialog holds exactly these rows (then the empty one).
  static void fill(ModuleIODefineForm& form, const Names& rows) {
    platform::FlexGrid* g = form.grid();
    // Row 0 is the header and the last row stays empty: two names give 4 rows, with the names in
    // rows 1 and 2.
    g->setRows(static_cast<int>(rows.size()) + 2);
    for (size_t i = 0; i < rows.size(); ++i) g->setText(static_cast<int>(i) + 1, 1, rows[i]);
    // The last row may still hold a name from the earlier content, so it is emptied explicitly.
    g->setText(g->Rows() - 1, 1, "");
  }
  // A key typed on the widget, from a keyboard of the test's own.
  static void type(QWidget* w, Qt::Key key, const QString& text = {}) {
    // The device can be a local because sendEvent delivers before it returns, so no event outlives
    // it.
    QInputDevice keyboard("test keyboard", 2, QInputDevice::DeviceType::Keyboard);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 0, 0, 0, text, false, 1, &keyboard);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, 0, 0, 0, text, false, 1, &keyboard);
    QApplication::sendEvent(w, &release);
  }
  Names inputsOf(qelNode* n) {
    Names v;
    // Input numbers start at 1, so the loop runs up to and including m_nInput.
    for (int i = 1; i <= n->myIoMatchInfo->m_nInput; ++i) v.push_back(n->myIoMatchInfo->getMyInputName(i));
    return v;
  }
  // A data folder feeding the module's input of that number.
  qelNode* folderInto(int input) {
    qelNode* folder = f->getProject()->newNode("folder", f->getWorkPath());
    folder->capType = nodekind::DataFolder;
    folder->setCaptionN("folder");
    folder->setPrjFlow(f);
    // The folder gets its output name before it is linked to the module's input.
    folder->myIoMatchInfo->setIOInfoOutput({"table"});
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a pointer.
    EXPECT_TRUE(module->putMe(folder, qelNode::emptyNode(), false));
    module->myIoMatchInfo->bindInput(input, folder, module->nParent, 1);
    return folder;
  }

  PrjFlow* f = nullptr;
  PrjFlow* sub = nullptr;
  qelNode* module = nullptr;
  qelNode* in = nullptr;
  qelNode* out = nullptr;
  // Filled by the prtMessage callback installed in SetUp.
  std::vector<std::string> messages;
  // Collects the texts of message boxes, so a test can compare them with the refusal it expects.
  platform::ScriptedMsgBox boxes;
};

TEST_F(ModuleFormsTest, DefiningInputsWritesTheFileAndRenamesTheModuleInputs) {
  EXPECT_EQ(inputsOf(module), Names{"table"});
  const std::string lpr = module->myNodeLoopParameterPathName();
  ASSERT_FALSE(lpr.empty());
  // A marker file, so that its disappearance after the rename can be seen.
  std::ofstream(lpr) << "old";

  ModuleIODefineForm form;
  boxes.clear();  // a test tree has no application icon file
  ASSERT_TRUE(form.formLoad(in, ""));
  EXPECT_EQ(form.windowTitle().toStdString(), "モジュール入力名定義");
  EXPECT_EQ(form.grid()->text(0, 1), "入力名");
  EXPECT_EQ(form.dataGetNodeIoArg(), Names{"table"});
  EXPECT_EQ(form.grid()->Rows(), 3) << "header, one name, the empty row";
  // Two names replace the single one, so the count changes as well as the text.
  fill(form, {"行", "ファイル"});
  form.okButton()->click();
  EXPECT_TRUE(boxes.texts().empty());
  // The first value is the node type, 1 for an input, then the number of names, then one name per
  // line.
  EXPECT_EQ(bytesOf(in->myNodeModuleIODefPathName()), "nodeType = \r\n1\r\nargs = \r\n2\r\n行\r\nファイル\r\n");
  EXPECT_EQ(inputsOf(module), (Names{"行", "ファイル"}));
  // Names coming in from outside are outputs of the input node inside the sub flow, so both flows
  // see the same two.
  EXPECT_EQ(in->myIoMatchInfo->m_nOutput, 2);
  EXPECT_EQ(sub->input_from_outside, in);
  EXPECT_FALSE(fs::exists(lpr)) << "renaming the inputs drops the loop parameters";

  ModuleIODefineForm again;
  // This time the path is given, so the names come from the file just written.
  ASSERT_TRUE(again.formLoad(in, in->myNodeModuleIODefPathName()));
  EXPECT_EQ(again.dataGetNodeIoArg(), (Names{"行", "ファイル"}));
  EXPECT_TRUE(again.isInputType());

  // An output definition sets both sides of the module output and the
  // module's outputs.
  ModuleIODefineForm outputs;
  ASSERT_TRUE(outputs.formLoad(out, ""));
  EXPECT_EQ(outputs.windowTitle().toStdString(), "モジュール出力名定義");
  fill(outputs, {"結果", "モデル"});
  outputs.okButton()->click();
  EXPECT_EQ(module->myIoMatchInfo->m_nOutput, 2);
  EXPECT_EQ(module->myIoMatchInfo->getMyOutputName(2), "モデル");
  EXPECT_EQ(out->myIoMatchInfo->m_nInput, 2);
  EXPECT_EQ(sub->output_to_outside, out);

  ModuleIODefineForm none;
  // With neither a node nor an existing file there is nothing to define, and the load is refused.
  EXPECT_FALSE(none.formLoad(nullptr, f->getWorkPath() + "/none.mio"));
}

TEST_F(ModuleFormsTest, BadNamesAreRefusedAndNothingIsWritten) {
  // Each set of rows breaks one rule: a repeated name, no name at all, a space, a comma. The last
  // two messages quote the offending name.
  struct Case {
    Names rows;
    const char* message;
  } cases[] = {
      {{"a", "b", "a"}, "入力名がユニークではありません。"},
      {{"", ""}, "入力名は1つ以上必要です。"},
      {{"a", "b c"}, "'b c' にスペース，またはカンマが含まれています。"},
      {{"x,y"}, "'x,y' にスペース，またはカンマが含まれています。"},
  };
  // Taken before the first case, so each refusal is compared with the same starting bytes,
  // including the empty string of an absent file.
  const std::string before = bytesOf(in->myNodeModuleIODefPathName());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ModuleIODefineForm form;
    // Cleared after the form is built, since building it can itself post a box; what remains must
    // be the one refusal.
    boxes.clear();
    ASSERT_TRUE(form.formLoad(in, ""));
    fill(form, c.rows);
    form.okClicked();
    EXPECT_EQ(boxes.texts(), Names{c.message});
    EXPECT_EQ(bytesOf(in->myNodeModuleIODefPathName()), before);
    // A QDialog result is 0 until the dialog is accepted, so an OK that went through would show
    // here.
    EXPECT_EQ(form.result(), 0) << "the dialog stays open";
  }
}

TEST_F(ModuleFormsTest, TypingAddsARowAndDeleteDropsAName) {
  ModuleIODefineForm form;
  ASSERT_TRUE(form.formLoad(in, ""));
  // isVisible is true only when the parent is shown too, so the edit box check below needs the
  // form on screen.
  form.show();
  QApplication::processEvents();
  platform::FlexGrid* g = form.grid();
  // a character typed on the last (empty) row starts a new name below
  g->setRow(2);
  g->setCol(1);
  g->setFocus();
  type(g, Qt::Key_Z, "z");
  // The row is added by the first key, before anything is committed.
  EXPECT_EQ(g->Rows(), 4);
  EXPECT_TRUE(form.editBox()->isVisible());
  type(form.editBox(), Qt::Key_2, "2");
  type(form.editBox(), Qt::Key_Return, "\r");
  EXPECT_EQ(form.dataGetNodeIoArg(), (Names{"table", "z2"}));
  // Delete empties the first name; OK keeps the rest in order
  g->setRow(1);
  g->setCol(1);
  // The emptied cell stays in the grid, but OK skips it, so the module is left with one input.
  type(g, Qt::Key_Delete);
  form.okButton()->click();
  EXPECT_EQ(inputsOf(module), Names{"z2"});
}

TEST_F(ModuleFormsTest, InitialFilesOnlyForInputAndOutputTypes) {
  const std::string path = f->getWorkPath() + "/type3.mio";
  // Type 3 is neither input nor output, so no file may appear.
  EXPECT_FALSE(ModuleIODefineForm::createInitIOFile(path, 3));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(ModuleIODefineForm::createInitIOFile(path, 2));
  EXPECT_EQ(bytesOf(path), "nodeType = \r\n2\r\nargs = \r\n1\r\nresult\r\n");
}

// Gives the module two inputs and one output, so that loop order, check marks and feedback have
// something to act on.
class ModuleParameterFormTest : public ModuleFormsTest {
 protected:
  void SetUp() override {
    // The base has to run first: in and module are created there.
    ModuleFormsTest::SetUp();
    // The sub flow's input node and the module carry the same names, as they would after an input
    // definition.
    in->myIoMatchInfo->setIOInfoOutput({"行", "ファイル"});
    module->myIoMatchInfo->setIOInfoInput({"行", "ファイル"});
    module->myIoMatchInfo->setIOInfoOutput({"result"});
  }
  // A press on one entry and the release over another, from a mouse of the
  // test's own (the program's shared one outlives the application).
  void press(QListWidget* list, int from, int to) {
    // One touch point and three buttons; being a local, the device is gone before the application
    // ends.
    QPointingDevice mouse("test mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                          QInputDevice::Capability::Position, 1, 3);
    QWidget* vp = list->viewport();
    // Both points are worked out before the press, while the entries are still in their old
    // places. They are viewport coordinates, hence the events go to the viewport.
    const QPointF a = list->visualItemRect(list->item(from)).center();
    const QPointF b = list->visualItemRect(list->item(to)).center();
    QMouseEvent down(QEvent::MouseButtonPress, a, vp->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, {}, &mouse);
    QApplication::sendEvent(vp, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, b, vp->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, {}, &mouse);
    QApplication::sendEvent(vp, &up);
  }
};

TEST_F(ModuleParameterFormTest, DefaultsFollowTheDataFolderAndReorderingSetsTheLoopOrder) {
  // Input 2 is "ファイル", the one the data-folder rule applies to.
  folderInto(2);
  ASSERT_TRUE(execution::runServices().runModuleParameterForm);
  // Not shown: the defaults are written at once.
  EXPECT_FALSE(execution::runServices().runModuleParameterForm(*module, false));
  const std::string lpr = module->myNodeLoopParameterPathName();
  // Only the input fed by the folder starts out checked. Each feedback pair is an input followed
  // by an output, which is empty here because none is chosen.
  EXPECT_EQ(bytesOf(lpr), "nInputName = \r\n2\r\ninputName = \r\n行\r\nファイル\r\nisCheck = \r\nFalse\r\nTrue\r\n"
                          "corInput/OutputName = \r\n行\r\n\r\nファイル\r\n\r\nruisekiResult = \r\nTrue\r\n");

  ModuleParameterForm form;
  form.myQelnode = module;
  ASSERT_TRUE(form.loadFromFile(lpr, module->myIoMatchInfo.get()));
  EXPECT_EQ(form.windowTitle().toStdString(), "モジュールプロパティ");
  form.show();
  QApplication::processEvents();
  QListWidget* list = form.loopList();
  // "行" is checked by hand, so both entries are checked when the order changes.
  list->item(0)->setCheckState(Qt::Checked);
  press(list, 1, 0);  // the second entry dragged to the top
  ASSERT_EQ(list->item(0)->text().toStdString(), "ファイル");
  EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
  // OK only marks the form as accepted; writing the file is the separate saveToFile call below.
  form.okButton()->click();
  EXPECT_TRUE(form.pushedOKButton());
  ASSERT_TRUE(form.saveToFile(lpr));
  moduledef::LoopParameters p;
  ASSERT_TRUE(moduledef::readLoopParameterFile(lpr, p));
  // The order in the list becomes the order in the file, and the check marks move with their
  // names.
  EXPECT_EQ(p.inputName, (Names{"ファイル", "行"}));
  EXPECT_EQ(p.isCheck, (std::vector<bool>{true, true}));

  // The file says otherwise for the folder input: it is checked anyway and
  // loses its feedback; an output the module lacks is dropped.
  moduledef::LoopParameters q{{"行", "ファイル"}, {false, false}, {"行", "ファイル"}, {"消えた", "result"}, false};
  moduledef::writeLoopParameterFile(lpr, q);
  ModuleParameterForm reread;
  reread.myQelnode = module;
  ASSERT_TRUE(reread.loadFromFile(lpr, module->myIoMatchInfo.get()));
  const moduledef::LoopParameters r = reread.getData();
  EXPECT_EQ(r.isCheck, (std::vector<bool>{false, true}));
  // The first pair named an output the module does not have; the second belongs to the folder
  // input, which is now a loop variable. Both end up empty.
  EXPECT_EQ(r.corOutputName, (Names{"", ""}));
  // The default is True, so False here shows that the value came from the file.
  EXPECT_FALSE(r.ruisekiResult);
}

TEST_F(ModuleParameterFormTest, FeedbackIsRefusedIntoALoopVariableAndWithoutAny) {
  // Output "result" feeds "行" in each case; only the check marks differ. Looping over "行" is
  // refused, looping over nothing is refused, and looping over "ファイル" alone is accepted.
  struct Case {
    std::vector<bool> checks;
    const char* message;
  } cases[] = {
      {{true, false}, "ループ変数(行)を「結果の再適用変数」として指定できません"},
      {{false, false}, "ループ変数を指定していないので、「結果の再適用変数」を指定できません"},
      {{false, true}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "accepted");
    ModuleParameterForm form;
    boxes.clear();
    form.myQelnode = module;
    // The last argument lists the outputs the module offers, so "result" is a valid choice and
    // only the loop rules can refuse.
    form.setData({{"行", "ファイル"}, c.checks, {"行", "ファイル"}, {"result", ""}, true}, {"result"});
    form.okClicked();
    EXPECT_EQ(boxes.texts(), c.message ? Names{c.message} : Names{});
    // A refusal leaves the OK mark unset, so the caller can tell it from an accepted form.
    EXPECT_EQ(form.pushedOKButton(), c.message == nullptr);
  }
}

}  // namespace
