// The automation entry in this process: the start modes of the editor, its
// start on a network file and its exit, and the batch jobs.
#include <QPushButton>
#include <filesystem>

#include "bnengine/com/Node.h"
#include "bnengine/com/ParamLearning.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "tests/bnengine/learning/LearningTestSupport.h"
#include "tests/netmodule/WindowsTestKit.h"

using namespace cvmodule;
using automation::Variant;
namespace fs = std::filesystem;

namespace {

// Exercises clsCVProApp directly in the test process, both as the editor's entry and as a runner
// of batch jobs. Editor tests start it in a mode or on a file, answer its message boxes from a
// script, and check the main form, the projects in the manager and the recorded start and end
// signals. Batch tests call the learning, inference and update jobs and judge them by their return
// value, 0 or -1, and by the files left in the scratch folder. Each test must end with the editor
// closed, which TearDown enforces through closeEditor.
class CVProApp : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    QObject::connect(&app_, &clsCVProApp::OnAppStart, [this] { events_.push_back("OnAppStart"); });
    QObject::connect(&app_, &clsCVProApp::OnAppEnd, [this] { events_.push_back("OnAppEnd"); });
  }
  void TearDown() override {
    closeEditor();
    WindowsFixture::TearDown();
  }
  // Closes an open editor without saving anything.
  void closeEditor() {
    // Makes the call harmless when no editor is open, so tests may close it themselves and
    // TearDown can still call this.
    if (!app_.mainForm()) return;
    // Clearing the flags first keeps the save question from appearing, so the exit question is the
    // one left to confirm.
    for (const ProjectPtr& prj : manager().Projects()) prj->IsModified(false);
    platform::ScriptedMsgBox yes;
    app_.ExitApp();
    ASSERT_EQ(app_.mainForm(), nullptr);
  }
  // Rows sampled from a standard network.
  std::string sample(const char* network, int rows, const std::string& name) {
    auto truth = learningtest::readNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/" + network);
    const std::string path = dir_ + "/" + name;
    learningtest::sampleRows(*truth, rows, 5, path);
    return path;
  }
  static std::string networkName(const std::string& file) {
    std::string name;
    // Reads the name back from the written file, so the check covers what was saved and not some
    // object in memory.
    cvapi::test::loadNetwork(file)->get_Name(&name);
    return name;
  }

  clsCVProApp app_;
  std::vector<std::string> events_;
  wintest::Responder dialogs_;
  learningtest::ScratchTemp temp_{"cvproapp-temp"};
};

TEST_F(CVProApp, StartModesCheckTheModeAndNameTheHelpFile) {
  const std::string hlp = platform::programFolder() + "/CVPRO.HLP";
  // 999 and 1003 lie just outside the accepted range 1000 to 1002. Mode 1000 is the one that
  // switches the help file to CVPRO.HLP.
  const struct {
    int16_t mode;
    bool opens;
    std::string help;
  } cases[] = {{999, false, "node.chm"},  {1003, false, "node.chm"}, {1000, true, hlp},
               {1001, true, "node.chm"}, {1002, true, "node.chm"}};
  for (const auto& c : cases) {
    // Set anew on each pass because mode 1000 changes it: without this, the pass for 1001 would
    // begin with CVPRO.HLP left over from the pass before.
    appHelpFile() = "node.chm";
    // Also drops the OnAppEnd that closeEditor caused at the end of the previous pass; otherwise
    // the check for a single OnAppStart would fail.
    events_.clear();
    platform::ScriptedMsgBox boxes;
    app_.StartApp("", "", "", "", c.mode);
    EXPECT_EQ(app_.mainForm() != nullptr, c.opens) << c.mode;
    EXPECT_EQ(appHelpFile(), c.help) << c.mode;
    if (c.opens) {
      EXPECT_TRUE(boxes.shown().empty()) << c.mode;
      EXPECT_EQ(system().AppMode(), c.mode);
      EXPECT_TRUE(app_.mainForm()->isVisible());
      EXPECT_EQ(app_.mainForm()->windowTitle().toStdString(), "corvane module");
      EXPECT_EQ(events_, std::vector<std::string>{"OnAppStart"});
      // The next mode needs a closed editor, or mainForm() would still show the form of this pass.
      closeEditor();
    } else {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"不正なパラメータが指定されました"}) << c.mode;
      EXPECT_TRUE(events_.empty());
    }
  }
}

TEST_F(CVProApp, StartFromFileOpensTheProjectWindowAndExitAsksFirst) {
  const std::string file = saveNetwork("Model.xml", "", {"A", "B"}, {{"A", "B"}});
  wintest::LogLines log;
  app_.StartAppFromFile(file, "", "", "", "", 1000);
  frmMain* form = app_.mainForm();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->projectWindows().size(), 1u);
  // The file is Model.xml but the title is "model"; the lookup in the manager below uses the same
  // lower-case name.
  EXPECT_EQ(form->projectWindows()[0]->windowTitle().toStdString(), "model");
  EXPECT_EQ(form->ModelFile(), file);
  EXPECT_TRUE(log.has("corvane module GUI 起動"));
  EXPECT_EQ(events_, std::vector<std::string>{"OnAppStart"});
  EXPECT_TRUE(g_resultInvalid);

  // No at the exit question: every window stays, no end.
  ProjectPtr prj = manager().Project("model");
  // The flag survives the refused exit below, and so the second exit attempt leads to the save
  // question.
  prj->IsModified(true);
  {
    platform::ScriptedMsgBox boxes;
    // Answers are used up in the order in which the boxes appear. The No ends the exit at its
    // first question, so the save question is not reached and a single text is recorded.
    boxes.answer(platform::vbNo);
    app_.ExitApp();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"corvane moduleを終了してよろしいですか?"});
  }
  ASSERT_NE(app_.mainForm(), nullptr);
  EXPECT_EQ(form->projectWindows().size(), 1u);
  EXPECT_EQ(manager().Projects().size(), 1u);
  EXPECT_EQ(events_, std::vector<std::string>{"OnAppStart"});

  // Yes, then No at the save question of the modified project.
  const std::string before = testsupport::readFile(file);
  {
    platform::ScriptedMsgBox boxes;
    // The first answer confirms the exit, the second declines saving. Declining does not cancel
    // the exit: the project is closed and the file keeps its earlier content.
    boxes.answer(platform::vbYes);
    boxes.answer(platform::vbNo);
    app_.ExitApp();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "プロジェクト model の内容は変更されています。\r\n変更を保存しますか？");
    EXPECT_EQ(boxes.shown()[1].style, platform::vbYesNo | platform::vbExclamation);
    EXPECT_EQ(boxes.shown()[1].title, "model");
  }
  EXPECT_EQ(app_.mainForm(), nullptr);
  EXPECT_TRUE(manager().Projects().empty());
  EXPECT_TRUE(log.has("corvane module GUI 終了"));
  EXPECT_EQ(events_, (std::vector<std::string>{"OnAppStart", "OnAppEnd"}));
  EXPECT_EQ(testsupport::readFile(file), before) << "nothing saved";
  EXPECT_TRUE(g_resultInvalid);
  // Nothing further to close.
  app_.ExitApp();
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(CVProApp, ConfirmedSaveAtClosingWritesTheProjectAndValidatesTheResult) {
  const std::string file = saveNetwork("net.xml", "net", {"A", "B"}, {});
  app_.StartAppFromFile(file, "", "", "", "", 1001);
  ASSERT_NE(app_.mainForm(), nullptr);
  std::shared_ptr<cvapi::CNode> added;
  // The node is added to the engine's network directly and not through a command, so the next line
  // marks the project as modified by hand.
  manager().Project("net")->Network()->AddNode("C", 0, 0, &added);
  manager().Project("net")->IsModified(true);
  platform::ScriptedMsgBox boxes;
  // One Yes for the exit and one for saving; with a single answer scripted, the test would not
  // state what it expects at the save question.
  boxes.answer(platform::vbYes);
  boxes.answer(platform::vbYes);
  app_.ExitApp();
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(app_.mainForm(), nullptr);
  EXPECT_NE(testsupport::readFile(file).find("<NAME>C</NAME>"), std::string::npos);
  // Saving on exit clears the flag, whereas the exit without saving in the test above leaves it
  // set.
  EXPECT_FALSE(g_resultInvalid);
}

TEST_F(CVProApp, ClosingAFixedStructureProjectAsksNothing) {
  // Set before the start so that the project is opened under it. The project is marked modified
  // later, yet the exit question stays the sole box.
  g_isStructureFixed = true;
  const std::string file = saveNetwork("net.xml", "net", {"A"}, {});
  app_.StartAppFromFile(file, "", "", "", "", 1001);
  ASSERT_NE(app_.mainForm(), nullptr);
  manager().Project("net")->IsModified(true);
  platform::ScriptedMsgBox boxes;
  app_.ExitApp();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"corvane moduleを終了してよろしいですか?"});
  EXPECT_EQ(app_.mainForm(), nullptr);
}

TEST_F(CVProApp, StartFromAMissingFileShowsTheLoadErrorOnly) {
  platform::ScriptedMsgBox boxes;
  app_.StartAppFromFile(dir_ + "/missing.xml", "", "", "", "", 1000);
  EXPECT_EQ(app_.mainForm(), nullptr);
  // The load fails before a form is made: one box, no OnAppStart, and no half-opened project left
  // in the manager.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_FALSE(boxes.shown()[0].text.empty());
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(manager().Projects().empty());
}

TEST_F(CVProApp, LearningStructureNamesTheNetworkAfterTheDataFile) {
  const std::string data = sample("cancer.xml", 1000, "Sales.CSV");
  const std::string out = dir_ + "/learned.xml";
  EXPECT_EQ(app_.LearningStructure(data, out), 0);
  EXPECT_EQ(networkName(out), "sales");
  EXPECT_TRUE(manager().Projects().empty()) << "no project is opened";

  // A failure: -1, the failure kept as the last error.
  modCVError::saveErrInfo(nullptr);
  // The kept error is reset just before this call, so a description found afterwards must come
  // from this failure and not from an earlier one.
  EXPECT_EQ(app_.LearningStructure(dir_ + "/none.csv", dir_ + "/none.xml"), -1);
  EXPECT_FALSE(modCVError::savedErrInfo().description.empty());
  EXPECT_FALSE(fs::exists(dir_ + "/none.xml"));
}

TEST_F(CVProApp, LearningStructureAsksTheWizardOnlyWithoutParameters) {
  const std::string data = sample("cancer.xml", 500, "wiz.csv");
  int asked = 0;
  bool confirm = false;
  setModelWizard([&](const std::string& file) -> std::optional<ModelWizardChoice> {
    ++asked;
    EXPECT_EQ(file, data);
    // An empty result means the user cancelled.
    if (!confirm) return std::nullopt;
    std::shared_ptr<cvapi::CParamLearning> p;
    cvapi::makeObject(&p);
    return ModelWizardChoice{file, p};
  });
  // Cancelling is no failure: the job returns 0, and the missing output file is what tells it
  // apart from a finished run.
  EXPECT_EQ(app_.LearningStructure(data, dir_ + "/cancelled.xml", nullptr, true), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(fs::exists(dir_ + "/cancelled.xml"));
  confirm = true;
  EXPECT_EQ(app_.LearningStructure(data, dir_ + "/wizard.xml", nullptr, true), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(networkName(dir_ + "/wizard.xml"), "wiz");
  std::shared_ptr<cvapi::CParamLearning> given;
  cvapi::makeObject(&given);
  // The last argument still requests the wizard, but the parameter object passed in takes
  // precedence, so the count stays at 2.
  EXPECT_EQ(app_.LearningStructure(data, dir_ + "/given.xml", given, true), 0);
  EXPECT_EQ(asked, 2) << "a given parameter object wins";
  // Without a wizard a wizard request fails.
  setModelWizard({});
  EXPECT_EQ(app_.LearningStructure(data, dir_ + "/nowizard.xml", nullptr, true), -1);
  EXPECT_FALSE(fs::exists(dir_ + "/nowizard.xml"));
}

TEST_F(CVProApp, InferenceWritesBeliefAndMapFilesAndACancelledDialogNothing) {
  const std::string net = KBX_TEST_DATA_DIR "/bn/asia.xml";
  testsupport::writeFile(dir_ + "/evidence.csv", "smoke,dysp\r\nyes,NA\r\nno,yes\r\n");
  // The marker "NA" matches the dysp cell in the first evidence row, "yes,NA"; the second row,
  // "no,yes", has no such cell.
  const Variant hidden(automation::makeArray(std::vector<std::string>{"NA"}));
  EXPECT_EQ(app_.ExecuteInference(net, dir_ + "/evidence.csv", dir_ + "/out.bel", dir_ + "/out.map", hidden, -1,
                                  Variant()),
            0);
  EXPECT_NE(testsupport::readFile(dir_ + "/out.bel"), "");
  EXPECT_NE(testsupport::readFile(dir_ + "/out.map"), "");
  EXPECT_EQ(app_.ExecuteInference(net, dir_ + "/none.csv", dir_ + "/bad.bel", "", hidden, -1, Variant()), -1);

  // The dialog: cancelled writes nothing; confirmed runs the inference.
  EXPECT_EQ(app_.ExecuteInferenceWithDlg(net, dir_ + "/evidence.csv", dir_ + "/dlg.bel", dir_ + "/dlg.map"), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/dlg.bel"));
  // Takes over from the fixture's responder for the rest of the test. It clicks the dialog's own
  // OK button, so the button's handler runs as it would for a user, and then passes on the result
  // the dialog has set.
  wintest::Responder ok([](QDialog& d) {
    if (auto* b = d.findChild<QPushButton*>(QStringLiteral("OKButton"))) b->click();
    return d.result();
  });
  EXPECT_EQ(app_.ExecuteInferenceWithDlg(net, dir_ + "/evidence.csv", dir_ + "/dlg.bel", dir_ + "/dlg.map"), 0);
  EXPECT_NE(testsupport::readFile(dir_ + "/dlg.bel"), "");
}

TEST_F(CVProApp, UpdateCptFindsTheTableTwinAndFailsQuietly) {
  const std::string net = KBX_TEST_DATA_DIR "/bn/cancer.xml";
  const std::string rows = sample("cancer.xml", 500, "rows.csv");
  // A missing "a.csv" is read as "a.qdt"; other missing tables fail.
  fs::copy_file(rows, dir_ + "/a.qdt");
  const struct {
    // With a.qdt in place, a.csv succeeds through its twin and rows.csv is read as it is. The name
    // a.txt fails although a.qdt exists, so the substitution does not apply to that extension, and
    // b.CSV fails because there is no b.qdt either.
    std::string data;
    int32_t result;
  } cases[] = {{dir_ + "/a.csv", 0}, {dir_ + "/rows.csv", 0}, {dir_ + "/a.txt", -1}, {dir_ + "/b.CSV", -1}};
  for (const auto& c : cases) {
    const std::string out = dir_ + "/updated.xml";
    // Both good cases come first and write the same output path; without the removal their file
    // would make the failing cases look as if they had written one.
    fs::remove(out);
    platform::ScriptedMsgBox boxes;
    EXPECT_EQ(app_.UpdateCPT(net, c.data, out), c.result) << c.data;
    EXPECT_EQ(fs::exists(out), c.result == 0) << c.data;
    EXPECT_TRUE(boxes.shown().empty()) << c.data;
  }
}

TEST_F(CVProApp, UpdateEmRefusesACycleAndNamesTheResultAfterTheData) {
  // No file holds a cycle: reading one is refused in the module's words.
  const std::string cyclic = dir_ + "/cyclic.xml";
  // Written as plain text and not built link by link, so the loop A to B to C and back to A is
  // first met when the file is read.
  testsupport::writeFile(cyclic, cvapi::test::networkText("cyc", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}, {"C", "A"}}));
  const std::string settings = dir_ + "/em.ini";
  testsupport::writeFile(settings, "model file=" + cyclic + "\r\noutput file=" + dir_ + "/em-out.xml\r\n");
  EXPECT_EQ(app_.UpdateEM(dir_ + "/Data.CSV", settings, cyclic, EM_TEST_LIBRARY), -1);
  EXPECT_EQ(modCVError::savedErrInfo().description, "ネットワークに巡回があります。");

  const std::string plain = saveNetwork("plain.xml", "plain", {"A", "B"}, {{"A", "B"}});
  // The settings still name the cyclic file as model, so success here shows that the network
  // passed as an argument is the one used. That same file receives the result, renamed after
  // Data.CSV in lower case.
  EXPECT_EQ(app_.UpdateEM(dir_ + "/Data.CSV", settings, plain, EM_TEST_LIBRARY), 0);
  EXPECT_EQ(networkName(plain), "data");
}

TEST_F(CVProApp, TheAutomationObjectAnswersByProgId) {
  // Registers a factory in this process, so the object runs here and its message boxes reach the
  // script below. The object is then requested with "cvmodule" in lower case: the lookup ignores
  // case.
  automation::registerClass("CVModule.clsCVProApp", newCVProAppObject);
  automation::ObjectPtr obj = automation::createObjectOrThrow("cvmodule.clsCVProApp");
  platform::ScriptedMsgBox boxes;
  // The mode is passed as a 16-bit integer, matching the type StartApp takes; 1003 is out of range
  // and gives the same message as a direct call.
  automation::call(obj, "StartApp", {Variant(""), Variant(""), Variant(""), Variant(""), Variant(int16_t{1003})});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"不正なパラメータが指定されました"});
  const std::string data = sample("cancer.xml", 300, "Shop.csv");
  automation::Args learn{Variant(data), Variant(dir_ + "/shop.xml")};
  EXPECT_EQ(automation::call(obj, "LearningStructure", learn).toLong(), 0);
  EXPECT_EQ(networkName(dir_ + "/shop.xml"), "shop");
  EXPECT_EQ(automation::call(obj, "UpdateCPT", {Variant(dir_ + "/shop.xml"), Variant(dir_ + "/x.txt"),
                                                 Variant(dir_ + "/o.xml")})
                .toLong(),
            -1);
  // Takes the factory out again, so that a later test in the same program does not find this
  // in-process object under the ProgID.
  automation::unregisterClass("CVModule.clsCVProApp");
}

}  // namespace
