// The editor's main window: the menu and button state of the start modes,
// its stored place, the node's output tables and input table, Save and Save
// As, and the add-node button.
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/System.h"
#include "netmodule/commands/clsProjectFileCmds.h"
#include "netmodule/commands/clsTableCmds.h"
#include "netmodule/gui/frmErrMsg.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "platform/Profile.h"
#include "tests/bnengine/learning/LearningTestSupport.h"
#include "tests/netmodule/WindowsTestKit.h"

using namespace cvmodule;
namespace fs = std::filesystem;

namespace {

// Answers a file dialog with a typed name in a folder.
platform::ModalResponder typeFileName(const std::string& folder, const std::string& typed) {
  // Both strings are captured by copy, because the dialog is answered after this function has
  // returned.
  return [folder, typed](QDialog& d) {
    // The cast to a reference throws std::bad_cast for any other kind of dialog, so a test can't
    // answer the wrong one unnoticed.
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    dialog.setDirectory(QString::fromStdString(folder));
    // This is the object name Qt gives the name field in its own file dialog. Without that field
    // the dialog counts as cancelled.
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return int(QDialog::Rejected);
    dialog.selectFile(QString::fromStdString(typed));
    // Set after selectFile, so the field ends up with exactly the typed text, extension or not.
    edit->setText(QString::fromStdString(typed));
    return int(QDialog::Accepted);
  };
}

// Callers keep the returned object in a local variable while they trigger the menu item that opens
// the dialog.
wintest::Responder choose(const std::string& folder, const std::string& typed) {
  return wintest::Responder(typeFileName(folder, typed));
}

TEST(NodeOutputPaths, OnlyTheTableExtensionBecomesCsv) {
  // The extension is matched without regard to case, so cpt.QDT gives cpt.csv. A "qdt" in a folder
  // name or in the stem stays as it is, and a name with another extension or none has .csv
  // appended: result.dat becomes result.dat.csv.
  const struct {
    const char* table;
    const char* csv;
  } cases[] = {{"/w/qdtwork/result.qdt", "/w/qdtwork/result.csv"},
               {"/w/qdt/cpt.QDT", "/w/qdt/cpt.csv"},
               {"/w/a.qdt/result", "/w/a.qdt/result.csv"},
               {"/w/result.dat", "/w/result.dat.csv"},
               {"/w/myqdt.qdt", "/w/myqdt.csv"}};
  for (const auto& c : cases) EXPECT_EQ(outputCsvPath(c.table), c.csv) << c.table;
}

// Each test starts the application with open() and may do so several times, with close() in
// between. What a test leaves open, TearDown closes.
class MainWindow : public wintest::WindowsFixture {
 protected:
  // The application has to end before the base fixture is torn down; this also covers a test that
  // stops early at an ASSERT.
  void TearDown() override {
    close();
    WindowsFixture::TearDown();
  }
  // The argument order differs from that of the start calls: the input table comes last here but
  // ahead of the outputs there. An empty network name selects StartApp, which loads no network
  // file. The form belongs to app_, so fetch it again after each close().
  frmMain* open(int16_t mode, const std::string& network = "", const std::string& out = "",
                const std::string& cpt = "", const std::string& property = "", const std::string& input = "") {
    if (network.empty()) app_.StartApp(input, out, cpt, property, mode);
    else app_.StartAppFromFile(network, input, out, cpt, property, mode);
    // A fatal ASSERT is possible only in a function returning void, so the tests check the
    // returned pointer themselves.
    EXPECT_NE(app_.mainForm(), nullptr);
    return app_.mainForm();
  }
  // Does nothing without a main form, so a test may call it before TearDown does. The modified
  // flags are cleared first, so that no project counts as unsaved when ExitApp runs, and the
  // scripted box lives until ExitApp returns.
  void close() {
    if (!app_.mainForm()) return;
    for (const ProjectPtr& prj : manager().Projects()) prj->IsModified(false);
    platform::ScriptedMsgBox yes;
    app_.ExitApp();
  }
  // Searches all descendants of the form by object name, so a renamed action shows up here with
  // its name in the failure text.
  static QAction* item(frmMain* form, const char* name) {
    QAction* a = form->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  std::string posRect() const {
    return platform::profile::getString("main_form", "pos_rect", "<none>", dir_ + "/home/CVModule.ini");
  }
  // A table file's CSV text, through the script runner.
  std::string tableText(const std::string& qdt) {
    const std::string csv = dir_ + "/check.csv";
    // An old check.csv must go first, or a failed conversion would hand back the text of the
    // previous call.
    fs::remove(csv);
    modKBXUtil::convertTableFile(g_sysInfo, qdt, csv);
    return testsupport::readFile(csv);
  }

  clsCVProApp app_;
  // Present for the whole test, beside the answers a test sets up locally. Where a test sets none,
  // a file dialog ends as cancelled.
  wintest::Responder dialogs_;
  learningtest::ScratchTemp temp_{"mainwindow-temp"};
};

TEST_F(MainWindow, MenuAndButtonStateFollowTheStartMode) {
  // Each row lists eight states in the order in which the vector below collects them. Mode 1001
  // appears twice because the fixed structure changes the result: with it only the Print menu item
  // stays enabled out of the eight.
  const struct {
    int16_t mode;
    bool fixed;
    // File > Open, Save As, Print; buttons New, Open, Save, Print, add node
    std::vector<bool> enabled;
  } cases[] = {
      {1000, false, {true, true, true, true, true, true, false, true}},
      {1002, false, {false, false, true, false, false, true, false, true}},
      {1001, true, {false, false, true, false, false, false, false, false}},
      {1001, false, {true, true, true, false, false, true, false, true}},
  };
  for (const auto& c : cases) {
    // Set before open(), as the form takes its state from the flag while starting. The last row
    // leaves it false for the tests that follow.
    g_isStructureFixed = c.fixed;
    frmMain* form = open(c.mode);
    ASSERT_NE(form, nullptr);
    const std::vector<bool> enabled = {
        item(form, "mnuFileOpen")->isEnabled(), item(form, "mnuFileSaveAs")->isEnabled(),
        item(form, "mnuFilePrint")->isEnabled(), form->basicButton(0)->isEnabled(),
        form->basicButton(1)->isEnabled(),       form->basicButton(2)->isEnabled(),
        form->basicButton(4)->isEnabled(),       form->editButton(0)->isEnabled()};
    EXPECT_EQ(enabled, c.enabled) << c.mode << (c.fixed ? " fixed" : "");
    // The Save menu item is enabled in every row, even for 1001 with a fixed structure, where the
    // Save button is not.
    EXPECT_TRUE(item(form, "mnuFileSave")->isEnabled());
    // The texts come from the string table.
    EXPECT_EQ(item(form, "mnuFileOpen")->text().toStdString(), "開く(&O)...");
    EXPECT_EQ(form->basicButton(2)->toolTip().toStdString(), "上書き保存");
    // The separator takes index 3, which is why the Print button above is number 4.
    EXPECT_TRUE(form->basicButton(3)->isSeparator());
    close();
  }
}

TEST_F(MainWindow, PlaceComesFromTheSettingsAndGoesBackRestored) {
  // None stored: 1000, 1000, 13000 x 6500 twips.
  frmMain* form = open(1000);
  ASSERT_NE(form, nullptr);
  // The settings hold twips, 15 to a pixel, and the division drops the remainder: 1000 / 15 gives
  // 66, 13000 / 15 gives 866 and 6500 / 15 gives 433.
  EXPECT_EQ(form->pos(), QPoint(1000 / 15, 1000 / 15));
  EXPECT_EQ(form->size(), QSize(13000 / 15, 6500 / 15));
  close();
  // The stored numbers are whole pixels turned back into twips: 66 * 15 = 990, 866 * 15 = 12990,
  // 433 * 15 = 6495.
  EXPECT_EQ(posRect(), "990,990,12990,6495");

  // Multiples of 15 survive the way to pixels and back unchanged: 1500, 3000, 9000, 4500 become
  // 100, 200, 600, 300.
  platform::profile::writeString("main_form", "pos_rect", "1500,3000,9000,4500", dir_ + "/home/CVModule.ini");
  form = open(1000);
  EXPECT_EQ(form->pos(), QPoint(100, 200));
  EXPECT_EQ(form->size(), QSize(600, 300));
  // A maximised window stores its restored rectangle.
  form->showMaximized();
  // The window state changes through events, which have to be handled before it is read.
  QApplication::processEvents();
  ASSERT_TRUE(form->isMaximized());
  // If the maximised size equalled the restored one, the check of the stored rectangle would prove
  // nothing.
  EXPECT_NE(form->size(), QSize(600, 300));
  close();
  EXPECT_EQ(posRect(), "1500,3000,9000,4500");

  // A minimised one stores nothing.
  form = open(1000);
  // A stored move would show as 4500,4500 in the settings, so the old text further down proves
  // that nothing was written.
  form->move(300, 300);
  form->showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(form->isMinimized());
  close();
  EXPECT_EQ(posRect(), "1500,3000,9000,4500");
}

TEST_F(MainWindow, NodeTablesAreWrittenAtLoadingAndAfterSave) {
  const std::string folder = dir_ + "/qdtwork";
  fs::create_directories(folder);
  // The summary reads the criterion values the learning leaves on each CPT.
  auto model = cvapi::test::newNetwork("model");
  model->put_Attribute("info_type", "aic");
  for (const char* name : {"Smoker", "Cancer"}) {
    std::shared_ptr<cvapi::CNode> node;
    model->AddNode(name, 0, 0, &node);
    std::shared_ptr<cvapi::CCPTable> table;
    node->get_CPT(&table);
    table->put_Attribute("info_aic", "-2.5");
  }
  model->ConnectNodes(cvapi::test::node(*model, "Smoker"), cvapi::test::node(*model, "Cancer"));
  const std::string net = folder + "/model.xml";
  ASSERT_EQ(model->SaveToFile(0, automation::Variant(net)), cvapi::S_OK);
  const std::string result = folder + "/result.qdt", cpt = folder + "/cpt.qdt";

  // Without a property file: nothing.
  open(1001, net, result, cpt, dir_ + "/none.txt");
  // Both output paths were given, so it is the missing property file alone that holds the tables
  // back.
  EXPECT_FALSE(fs::exists(result));
  EXPECT_FALSE(fs::exists(cpt));
  close();

  const std::string property = writePropertyFile();
  frmMain* form = open(1001, net, result, cpt, property);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->outputs().outCsvFile(), folder + "/result.csv");
  EXPECT_TRUE(fs::exists(result));
  EXPECT_TRUE(fs::exists(cpt));
  // The CSV is only a step on the way to the table: outCsvFile() still names it, but the file
  // itself is gone once loading is done.
  EXPECT_FALSE(fs::exists(folder + "/result.csv"));
  EXPECT_FALSE(fs::exists(folder + "/cpt.csv"));
  // Makes sure the number isn't there beforehand, so that finding it later can only be due to the
  // command.
  EXPECT_EQ(tableText(cpt).find("0.123456"), std::string::npos);
  EXPECT_TRUE(g_resultInvalid);

  // A CPT value changed by a command, then File > Save.
  auto set = std::make_shared<clsSetCPTValueCmd>();
  // The arguments are network, node, state, parent configuration and value. The value is odd
  // enough for a plain text search to find nothing else.
  set->SetArg("model", "Smoker", 0, 0, 0.123456);
  system().AddCommand(set);
  item(form, "mnuFileSave")->trigger();
  EXPECT_FALSE(g_resultInvalid);
  EXPECT_NE(tableText(cpt).find("Smoker,"), std::string::npos);
  EXPECT_NE(tableText(cpt).find("0.123456"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder + "/cpt.csv"));
  EXPECT_NE(testsupport::readFile(net).find("0.123456"), std::string::npos) << "the network file is saved too";
}

TEST_F(MainWindow, InputTableIsConvertedOnceAndOnlyWhenItExists) {
  const std::string property = writePropertyFile();
  frmMain* form = open(1000, "", "", "", property, dir_ + "/missing.qdt");
  ASSERT_NE(form, nullptr);
  // Asked twice because the method remembers its conversion; a missing table has to give the empty
  // name both times.
  EXPECT_EQ(form->InputCSVFile(), "");
  EXPECT_EQ(form->InputCSVFile(), "");
  close();

  testsupport::writeFile(dir_ + "/in.csv", "x,y\r\n1,a\r\n2,b\r\n");
  // The conversion takes its settings from g_sysInfo, so the property file is read into it before
  // the test builds its own table. The file extensions decide the direction, here from CSV to
  // table.
  modKBXUtil::readNodePropertyFile(property, g_sysInfo);
  modKBXUtil::convertTableFile(g_sysInfo, dir_ + "/in.csv", dir_ + "/input.qdt");
  form = open(1000, "", "", "", property, dir_ + "/input.qdt");
  EXPECT_EQ(form->InputCSVFile(), dir_ + "/input.csv");
  ASSERT_TRUE(fs::exists(dir_ + "/input.csv"));
  // With the CSV deleted, a second conversion would bring it back, whereas a remembered name
  // leaves the folder as it is.
  fs::remove(dir_ + "/input.csv");
  EXPECT_EQ(form->InputCSVFile(), dir_ + "/input.csv");
  EXPECT_FALSE(fs::exists(dir_ + "/input.csv")) << "converted once";
}

TEST_F(MainWindow, SaveAsWritesACopyWithTheXmlExtension) {
  const std::string net = saveNetwork("model.xml", "model", {"A"}, {});
  frmMain* form = open(1000, net);
  ASSERT_NE(form, nullptr);
  ProjectPtr prj = manager().Project("model");
  // Only a lower-case .xml counts as the extension: "net.XML" is written as net.XML.xml, while
  // "copy.xml" stays as typed.
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {{"net.XML", "net.XML.xml"}, {"net", "net.xml"}, {"copy.xml", "copy.xml"}};
  for (const auto& c : cases) {
    auto answer = choose(dir_, c.typed);
    item(form, "mnuFileSaveAs")->trigger();
    EXPECT_TRUE(fs::exists(dir_ + "/" + c.written)) << c.typed;
    // The project keeps its own file, so each of the three copies comes from the same open
    // project.
    EXPECT_EQ(prj->fileName(), net) << c.typed;
  }
  // net.xml exists by now, so this check needs a file system that tells upper from lower case.
  EXPECT_FALSE(fs::exists(dir_ + "/net.XML"));
}

TEST_F(MainWindow, SaveWithoutAFileNameAsksAndStillClearsTheFlag) {
  frmMain* form = open(1000);
  ASSERT_NE(form, nullptr);
  // A project made by the command has no file name yet, which is what turns Save into a question
  // for one.
  auto create = std::make_shared<clsCreateProjectCmd>();
  create->SetArg("fresh");
  system().AddCommand(create);
  ASSERT_EQ(form->projectWindows().size(), 1u);
  EXPECT_TRUE(g_resultInvalid);
  item(form, "mnuFileSave")->trigger();  // the save dialog is cancelled
  EXPECT_FALSE(g_resultInvalid);
  EXPECT_FALSE(fs::exists(dir_ + "/fresh.xml"));

  // The cancelled dialog left the project without a file name, so the same Save asks once more.
  auto answer = choose(dir_, "fresh");
  item(form, "mnuFileSave")->trigger();
  EXPECT_TRUE(fs::exists(dir_ + "/fresh.xml"));
  EXPECT_EQ(manager().Project("fresh")->fileName(), "") << "Save As keeps the file name";
}

TEST_F(MainWindow, SavingRowsThatDoNotSumToOneAsksToNormaliseOrCancels) {
  const std::string net = saveNetwork("model.xml", "model", {"A", "B"}, {{"A", "B"}});
  frmMain* form = open(1000, net);
  ASSERT_NE(form, nullptr);
  ProjectPtr prj = manager().Project("model");
  // Only the rows that miss 1 are to be listed: A has 0.2 + 0.2 = 0.4, B has 0.5 + 0.5 = 1 in
  // configuration 0 and 0.7 + 0.4 = 1.1 in configuration 1. The message counts rows from one, so
  // the last appears as row 2.
  const struct {
    const char* node;
    int16_t state, config;
    double value;
  } cells[] = {{"A", 0, 0, 0.2}, {"A", 1, 0, 0.2}, {"B", 0, 0, 0.5}, {"B", 1, 0, 0.5},
               {"B", 0, 1, 0.7}, {"B", 1, 1, 0.4}};
  for (const auto& c : cells) {
    auto set = std::make_shared<clsSetCPTValueCmd>();
    set->SetArg("model", c.node, c.state, c.config, c.value);
    system().AddCommand(set);
  }
  // Read after the commands and before the first Save, so a later difference can only come from
  // saving.
  const std::string before = testsupport::readFile(net);
  const std::string copy = dir_ + "/copy.xml";
  std::vector<std::string> listed;
  // The responder sees this variable by reference, so the value at the time of the question
  // counts, not the one when it was made.
  bool accept = false;
  const platform::ModalResponder fileDialog = typeFileName(dir_, "copy.xml");
  // Makes a new responder for each block. The normalise question is recorded and answered by
  // accept; any other dialog goes on to the file name answer.
  auto answer = [&] {
    return wintest::Responder([&](QDialog& d) {
      if (auto* question = dynamic_cast<frmErrMsg*>(&d)) {
        listed.push_back(question->txtDetail()->toPlainText().toStdString());
        EXPECT_EQ(question->cmdOK()->text(), QStringLiteral("正規化"));
        if (accept) question->cmdOK()->click();
        // Without the click the result is still QDialog's initial 0, which equals Rejected.
        return d.result();
      }
      return fileDialog(d);
    });
  };

  // Declined: neither Save nor Save As writes, and the tables stay.
  {
    auto cancel = answer();
    item(form, "mnuFileSave")->trigger();
    item(form, "mnuFileSaveAs")->trigger();
  }
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], "A: 1 行目の合計 0.4\nB: 2 行目の合計 1.1\n");
  EXPECT_EQ(testsupport::readFile(net), before);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(prj->IsModified());
  // This is the table of the open project, not a copy, so the same pointer shows the normalised
  // value further down.
  cvapi::CNode& b = *cvapi::test::node(*prj->Network(), "B");
  std::shared_ptr<cvapi::CCPTable> table;
  b.get_CPT(&table);
  double cell = 0;
  table->get_Data(0, 1, &cell);
  EXPECT_EQ(cell, 0.7);

  // Accepted: normalised as the monitor does, then saved; the file opens.
  accept = true;
  {
    auto normalise = answer();
    item(form, "mnuFileSave")->trigger();
  }
  ASSERT_EQ(listed.size(), 3u);
  table->get_Data(0, 1, &cell);
  // The whole row is divided by its sum, 0.7 / 1.1 or about 0.636.
  EXPECT_NEAR(cell, 0.7 / 1.1, 1e-12);
  // A separate system loads the file, so the values come from disk and not from the open project.
  std::shared_ptr<cvapi::CSystem> sys;
  ASSERT_EQ(cvapi::makeObject(&sys), cvapi::S_OK);
  std::shared_ptr<cvapi::CNetwork> reopened;
  EXPECT_EQ(sys->LoadNetworkFromFile(net, 0, &reopened), cvapi::S_OK);
  ASSERT_NE(reopened, nullptr);
  std::shared_ptr<cvapi::CCPTable> saved;
  cvapi::test::node(*reopened, "A")->get_CPT(&saved);
  saved->get_Data(0, 0, &cell);
  // Row A had the sum 0.4, so 0.2 becomes 0.5.
  EXPECT_NEAR(cell, 0.5, 1e-12);

  // Nothing to normalise: no question.
  item(form, "mnuFileSave")->trigger();
  EXPECT_EQ(listed.size(), 3u);
}

TEST_F(MainWindow, SaveWithoutAProjectShowsMessage103) {
  frmMain* form = open(1000);
  ASSERT_NE(form, nullptr);
  platform::ScriptedMsgBox boxes;
  item(form, "mnuFileSave")->trigger();
  item(form, "mnuFileSaveAs")->trigger();
  // Two equal texts, one from Save and one from Save As.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, "プロジェクトが選択されていません"));
  EXPECT_EQ(boxes.shown()[0].style, platform::vbOKOnly | platform::vbExclamation);
}

TEST_F(MainWindow, OpenReplacesTheModelFileAfterTheQuestion) {
  const std::string model = saveNetwork("model.xml", "model", {"A"}, {});
  const std::string other = saveNetwork("other.xml", "other", {"X", "Y"}, {{"X", "Y"}});
  frmMain* form = open(1001, model);
  ASSERT_NE(form, nullptr);
  // An unsaved change would normally call for a save question; the count of one box below shows
  // that replacing skips it.
  manager().Project("model")->IsModified(true);
  {
    auto answer = choose(dir_, "other.xml");
    platform::ScriptedMsgBox boxes;
    boxes.answer(platform::vbNo);
    item(form, "mnuFileOpen")->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"読み込んだファイルを現在のモデルファイルに反映しますがよろしいですか?"});
    EXPECT_EQ(boxes.shown()[0].style, platform::vbYesNo);
  }
  // After No the old project is still open, which the second attempt needs.
  EXPECT_NE(manager().Project("model"), nullptr);
  {
    auto answer = choose(dir_, "other.xml");
    platform::ScriptedMsgBox boxes;
    boxes.answer(platform::vbYes);
    item(form, "mnuFileOpen")->trigger();
    EXPECT_EQ(boxes.shown().size(), 1u) << "no save question for the replaced project";
  }
  EXPECT_EQ(manager().Project("model"), nullptr);
  ASSERT_NE(manager().Project("other"), nullptr);
  // The new project carries the old model's path, and other.xml's content now stands in that file.
  EXPECT_EQ(manager().Project("other")->fileName(), model);
  EXPECT_EQ(testsupport::readFile(model), testsupport::readFile(other));
  ASSERT_EQ(form->projectWindows().size(), 1u);
  EXPECT_EQ(form->projectWindows()[0]->windowTitle().toStdString(), "other");
}

TEST_F(MainWindow, AddNodeButtonTogglesTheEditMode) {
  const std::string net = saveNetwork("model.xml", "model", {"A"}, {});
  frmMain* form = open(1000, net);
  ASSERT_NE(form, nullptr);
  QAction* addNode = form->editButton(0);
  addNode->trigger();
  EXPECT_EQ(form->EditMode(), 1);
  EXPECT_TRUE(addNode->isChecked());
  // The form hands its mode on to the open project window, so both have to agree.
  EXPECT_EQ(form->projectWindows()[0]->EditMode(), 1);
  addNode->trigger();
  EXPECT_EQ(form->EditMode(), 0);
  EXPECT_FALSE(addNode->isChecked());
  // Switches the mode on once more, so that the other button has something to end.
  addNode->trigger();
  form->editButton(2)->trigger();
  EXPECT_EQ(form->EditMode(), 0);
  EXPECT_FALSE(addNode->isChecked());
}

}  // namespace
