// The editor's menu commands: the edit dialogs turned into commands, the
// View items over the tool windows, evidence and inference, options, help
// and the about window with its system-information button.
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Node.h"
#include "netmodule/commands/clsTableCmds.h"
#include "netmodule/gui/frmErrMsg.h"
#include "netmodule/gui/frmLogMonitor.h"
#include "netmodule/windows/frmCPTMonitor.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/windows/frmAbout.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmPrjBrowser.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "netmodule/windows/frmRemoveNodeDlg.h"
#include "netmodule/windows/frmStateMon.h"
#include "platform/Registry.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Help.h"
#include "tests/netmodule/WindowsTestKit.h"

using namespace cvmodule;
namespace fs = std::filesystem;

namespace {

// Drives the editor through its menu items and toolbar buttons and compares the commands that
// start, the dialogs that open and the messages shown. The fixture records each command's
// description when the system announces its start, so tests read the effect of a menu item from
// that list. Responders answer modal dialogs and scripted boxes collect messages, usually for one
// scope. A test calls open() first, because items are looked up in the main form. The about window
// tests add a scratch registry file and a replaceable program starter.
constexpr const char* kNoProject = "プロジェクトが選択されていません";
constexpr const char* kNoHelp =
    "ﾍﾙﾌﾟの目次を表示できません。 このﾌﾟﾛｼﾞｪｸﾄに関連付けられたﾍﾙﾌﾟが存在しません。";

class Commands : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    // The lambda captures the fixture and has no context object that would end the connection, so
    // the handle is kept for TearDown to cut.
    recorder_ = QObject::connect(&system(), &clsSystem::OnCommandStart,
                                 [this](const CommandPtr& cmd) { commands.push_back(cmd->Desc()); });
  }
  void TearDown() override {
    QObject::disconnect(recorder_);
    // A test that did not open the editor has no main form and nothing to exit.
    if (app_.mainForm()) {
      // The modified marks are cleared before ExitApp so that unsaved changes do not hold up
      // closing; the scripted box takes any message that still appears.
      for (const ProjectPtr& prj : manager().Projects()) prj->IsModified(false);
      platform::ScriptedMsgBox yes;
      app_.ExitApp();
    }
    WindowsFixture::TearDown();
  }
  // The editor on a network of two-state nodes, or on none.
  frmMain* open(const std::vector<std::string>& nodes = {}) {
    // Without names the editor starts with no project. Otherwise the network is saved first and
    // opened from its file, which is why tests address the project as "model".
    if (nodes.empty()) app_.StartApp("", "", "", "", 1000);
    else app_.StartAppFromFile(saveNetwork("model.xml", "model", nodes, {}), "", "", "", "", 1000);
    // Recording has been on since SetUp, so whatever the start itself ran is dropped here and
    // tests see their own commands.
    commands.clear();
    return app_.mainForm();
  }
  // An unknown name gives null, and callers use the result unchecked, so the name must match the
  // action's object name exactly.
  QAction* item(const char* name) { return app_.mainForm()->findChild<QAction*>(QString::fromLatin1(name)); }
  NodePtr node(const std::string& name) { return cvapi::test::node(*manager().Project("model")->Network(), name); }
  bool hasEvidence(const std::string& name) {
    bool is = false;
    node(name)->get_IsEvidence(&is);
    return is;
  }
  // Answers the node dialog with a name and OK.
  static wintest::Responder nodeDialog(const std::string& name) {
    // The name is captured by value because the responder outlives this call and its reference
    // parameter.
    return wintest::Responder([name](QDialog& d) {
      d.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QString::fromStdString(name));
      d.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
      return d.result();
    });
  }

  clsCVProApp app_;
  wintest::Responder dialogs_;
  std::vector<std::string> commands;

 private:
  QMetaObject::Connection recorder_;
};

// Searching backwards from position 0 can match at the very start alone, so this is a prefix test
// that does not scan the text.
bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

TEST_F(Commands, AddNodeQueuesThreeCommandsAndKeepsTheNodeWhenTheSecondFails) {
  open({"A"});
  {
    // The inner scope ends the responder right after the trigger, so the second half can install
    // one with another name.
    auto answer = nodeDialog("N");
    item("mnuEditAddNode")->trigger();
  }
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_TRUE(startsWith(commands[0], "AddNode model N 0 ")) << commands[0];
  // This description ends in literal dots and can be compared whole; the other two carry further
  // values and are compared by prefix.
  EXPECT_EQ(commands[1], "SetNodeState model N ...");
  EXPECT_TRUE(startsWith(commands[2], "UpdateNodeProp model N ")) << commands[2];
  EXPECT_NE(node("N"), nullptr);

  // The added node is renamed under the command's feet: the state command
  // cannot find it, the error is shown and the node stays.
  commands.clear();
  // The handler runs while AddNode is still at work, so K is already called Moved when the next
  // command looks for K.
  const auto renamer = QObject::connect(&manager(), &clsPrjManager::OnAddNode,
                                        [](const ProjectPtr&, const NodePtr& n) { n->put_Name("Moved"); });
  platform::ScriptedMsgBox boxes;
  {
    auto answer = nodeDialog("K");
    item("mnuEditAddNode")->trigger();
  }
  QObject::disconnect(renamer);
  // AddNode alone is recorded: neither the failing state command nor the property command after it
  // gets as far as the start signal.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(startsWith(commands[0], "AddNode model K ")) << commands[0];
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(node("Moved"), nullptr);
}

TEST_F(Commands, NewProjectCreatesItAndSetsItsProperties) {
  frmMain* form = open();
  wintest::Responder answer([](QDialog& d) {
    d.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("fresh"));
    d.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    return d.result();
  });
  // Button 0 of the basic toolbar opens the new-project dialog, which the responder fills in and
  // confirms.
  form->basicButton(0)->trigger();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "CreatePrj fresh");
  EXPECT_TRUE(startsWith(commands[1], "UpdatePrjProp fresh fresh ")) << commands[1];
  EXPECT_EQ(form->projectWindows().size(), 1u);
  EXPECT_NE(form->prjBrowser()->projectItem("fresh"), nullptr);
}

TEST_F(Commands, RemoveNodeQueuesOneCommandPerChosenName) {
  open({"A", "B", "C"});
  wintest::Responder answer([](QDialog& d) {
    QListWidget* list = dynamic_cast<frmRemoveNodeDlg&>(d).lstNodes();
    // Selects A and C and explicitly deselects B, so two commands follow in list order.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(list->item(i)->text() != "B");
    d.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    return d.result();
  });
  item("mnuEditRemoveNode")->trigger();
  EXPECT_EQ(commands, (std::vector<std::string>{"RemoveNode model A", "RemoveNode model C"}));
  int32_t count = 0;
  manager().Project("model")->Network()->get_NumberOfNodes(&count);
  // Three nodes less the two removed: the recorded commands really ran.
  EXPECT_EQ(count, 1);
}

TEST_F(Commands, WithoutAnActiveProjectEachCommandShows103BeforeAnyDialog) {
  open();
  std::vector<std::string> dialogs;
  // Records any dialog and rejects it. The list staying empty after the loop shows that the
  // project check comes before the dialog.
  wintest::Responder seen([&](QDialog& d) {
    dialogs.push_back(d.objectName().toStdString());
    return int(QDialog::Rejected);
  });
  for (const char* name : {"mnuEditRemoveLink", "mnuEditAddLink", "mnuEditAddNode", "mnuEditRemoveNode",
                           "mnuPropagationClear", "mnuPropagationExecute", "mnuFilePrint", "mnuToolsReposCircular",
                           "mnuEditCPTComplete"}) {
    // A new box per item keeps one item's message from counting for the next.
    platform::ScriptedMsgBox boxes;
    item(name)->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{kNoProject}) << name;
  }
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(commands.empty());

  // Options still opens its dialog, then refreshes nothing.
  platform::ScriptedMsgBox boxes;
  item("mnuToolsOptions")->trigger();
  EXPECT_EQ(dialogs, std::vector<std::string>{"frmOptions"});
  // The options dialog was rejected, yet the refresh step still ran and reported the missing
  // project.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kNoProject});
}

TEST_F(Commands, ViewItemsFollowAndToggleTheWindows) {
  frmMain* form = open({"A"});
  QMenu* view = form->findChild<QMenu*>(QStringLiteral("mnuView"));
  const struct {
    const char* item;
    QWidget* window;
  } tools[] = {{"mnuViewPrjBrowser", form->prjBrowser()},
               {"mnuViewLogMonitor", form->logMonitor()},
               {"mnuViewCPTMonitor", form->cptMonitor()}};
  for (const auto& t : tools) {
    // The tool window sits inside a dock widget, and it is the dock that gets hidden, so
    // visibility is tested there.
    QWidget* dock = t.window->parentWidget();
    ASSERT_NE(qobject_cast<QDockWidget*>(dock), nullptr) << t.item;
    dock->hide();
    // The marks are brought up to date when the menu is about to show. Hiding the dock directly
    // bypasses the item, so the signal is emitted by hand to make the mark follow.
    emit view->aboutToShow();
    EXPECT_FALSE(item(t.item)->isChecked()) << t.item;
    // The first trigger shows the window and sets the mark, the second undoes both.
    item(t.item)->trigger();
    EXPECT_TRUE(item(t.item)->isChecked()) << t.item;
    EXPECT_TRUE(t.window->isVisible()) << t.item;
    item(t.item)->trigger();
    EXPECT_FALSE(item(t.item)->isChecked()) << t.item;
    EXPECT_FALSE(dock->isVisible()) << t.item;
  }
  // The browser's own close box hides it too; the View item shows it again.
  form->prjBrowser()->parentWidget()->show();
  form->prjBrowser()->parentWidget()->close();
  emit view->aboutToShow();
  EXPECT_FALSE(item("mnuViewPrjBrowser")->isChecked());
  item("mnuViewPrjBrowser")->trigger();
  EXPECT_TRUE(form->prjBrowser()->isVisible());

  // The first opening of the menu clears the state monitor's mark.
  EXPECT_FALSE(item("mnuViewStateMonitor")->isChecked());
  // State monitors are looked up by the key Node0, not by the node's name A. The first trigger
  // creates one and the second removes it, so the lookup gives null again.
  frmProjectWnd* wnd = form->projectWindows().at(0);
  item("mnuViewStateMonitor")->trigger();
  EXPECT_NE(wnd->stateMonitor(QStringLiteral("Node0")), nullptr);
  item("mnuViewStateMonitor")->trigger();
  EXPECT_EQ(wnd->stateMonitor(QStringLiteral("Node0")), nullptr);

  // One View item switches both toolbars together.
  QToolBar* bars[] = {form->findChild<QToolBar*>(QStringLiteral("m_tbBasic")),
                      form->findChild<QToolBar*>(QStringLiteral("m_tbEdit"))};
  item("mnuViewToolbar")->trigger();
  for (QToolBar* bar : bars) EXPECT_FALSE(bar->isVisible());
  item("mnuViewToolbar")->trigger();
  for (QToolBar* bar : bars) EXPECT_TRUE(bar->isVisible());
  item("mnuViewStatusBar")->trigger();
  EXPECT_FALSE(form->statusBar()->isVisible());
}

TEST_F(Commands, ClearEvidenceClearsEveryNode) {
  open({"A", "B"});
  for (const char* n : {"A", "B"}) {
    auto set = std::make_shared<clsSetEvidenceCmd>();
    set->SetArg("model", n, "state0");
    system().AddCommand(set);
  }
  // Evidence has to be present on both nodes first, or the checks after clearing would pass
  // without proving anything.
  ASSERT_TRUE(hasEvidence("A") && hasEvidence("B"));
  commands.clear();
  item("mnuPropagationClear")->trigger();
  // A single command with no node name covers the whole network, so its description ends in a
  // blank.
  EXPECT_EQ(commands, std::vector<std::string>{"UnsetEvidence model "});
  EXPECT_FALSE(hasEvidence("A"));
  EXPECT_FALSE(hasEvidence("B"));
}

TEST_F(Commands, ExecuteRunsInferenceOnlyWhenTheTablesAreAcceptedAndTheBrowserFollows) {
  modSingleton::getProperty().SetValue("algo", "Modified Systematic Sampling Method", "inference");
  modSingleton::getProperty().SetValue("param", "Sample,1000", "inference");
  frmMain* form = open({"A"});
  std::shared_ptr<cvapi::CCPTable> table;
  node("A")->get_CPT(&table);
  // The two entries add up to 0.4 instead of 1, which makes the execute command ask before it
  // runs.
  table->put_Data(0, 0, 0.2);
  table->put_Data(1, 0, 0.2);
  std::vector<std::string> asked;
  // Captured by reference, so the same responder declines on the first run and accepts once this
  // is set to true.
  bool accept = false;
  wintest::Responder answer([&](QDialog& d) {
    asked.push_back(d.objectName().toStdString());
    if (accept) dynamic_cast<frmErrMsg&>(d).cmdOK()->click();
    return d.result();
  });
  item("mnuPropagationExecute")->trigger();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(commands.empty()) << "declined: no inference";

  // Accepted from the edit toolbar's button: normalised, inferred, the add
  // node mode left.
  accept = true;
  // Button 0 enters the add node mode and button 2 executes, so the mode check below shows that
  // executing leaves it.
  form->editButton(0)->trigger();
  form->editButton(2)->trigger();
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_FALSE(commands.empty());
  // Accepting may queue table changes first, so the last command is the one compared.
  EXPECT_TRUE(startsWith(commands.back(), "Inference model")) << commands.back();
  EXPECT_EQ(form->EditMode(), 0);
  QTreeWidgetItem* a = form->prjBrowser()->nodeItem("model", "A");
  ASSERT_NE(a, nullptr);
  // Normalising turns 0.2 and 0.2 into 0.5 each, but a sampled belief need not be exactly that, so
  // the text is compared just up to the decimal point.
  EXPECT_TRUE(startsWith(a->child(0)->text(0).toStdString(), "state0: 0.")) << a->child(0)->text(0).toStdString();
}

TEST_F(Commands, OptionsRefreshesTheBrowserAndTheStateMonitors) {
  frmMain* form = open({"A"});
  // Beliefs are written by hand and the signal is emitted directly, which gives the browser known
  // figures without running an inference.
  node("A")->put_Belief(0, 0.123456);
  node("A")->put_Belief(1, 0.876544);
  emit manager().Project("model")->OnInference();
  frmProjectWnd* wnd = form->projectWindows().at(0);
  wnd->showStateMonitor(QStringLiteral("Node0"));
  // This pointer is read again after the refresh, so the browser must change the item's text in
  // place; rebuilding the tree would leave it dangling.
  QTreeWidgetItem* state = form->prjBrowser()->nodeItem("model", "A")->child(0);
  // Four decimals apply before the option changes: 0.123456 is rounded to 0.1235.
  EXPECT_EQ(state->text(0).toStdString(), "state0: 0.1235");
  // The user sets two decimals in the options dialog.
  wintest::Responder answer([](QDialog&) {
    // The setting is written straight to the store while the dialog is open, standing in for the
    // user's input. Afterwards 0.123456 shows as 0.12 in both the browser and the monitor.
    modSingleton::getProperty().SetValue("num_prec", "2", "misc");
    return int(QDialog::Accepted);
  });
  item("mnuToolsOptions")->trigger();
  EXPECT_EQ(state->text(0).toStdString(), "state0: 0.12");
  frmStateMon* monitor = wnd->stateMonitor(QStringLiteral("Node0"));
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->grid()->text(1, 2), "0.12");
}

TEST_F(Commands, HelpReachesTheHelpServiceOnlyForAnExistingFile) {
  frmMain* form = open();
  appHelpFile() = "";  // the start named the program's own help file
  std::vector<platform::HelpCommand> requests;
  // The opener is replaced for the whole program, so the old one is kept and put back before the
  // final comparison.
  const auto previous = platform::setDocumentOpener([&](const platform::OpenRequest& r) {
    requests.push_back(r.command);
    return true;
  });
  {
    platform::ScriptedMsgBox boxes;
    item("mnuHelpContents")->trigger();
    item("mnuHelpSearch")->trigger();
    // Contents and search each show the message once.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, kNoHelp));
    EXPECT_EQ(boxes.shown()[0].style, platform::vbInformation);
    EXPECT_EQ(boxes.shown()[0].title, form->windowTitle().toStdString());
  }
  // Named but missing: nothing opens and nothing is shown.
  appHelpFile() = dir_ + "/CVPRO.HLP";
  {
    platform::ScriptedMsgBox boxes;
    item("mnuHelpContents")->trigger();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(requests.empty());
  }
  // The content does not matter; the file merely has to exist for the same items to reach the
  // opener.
  testsupport::writeFile(appHelpFile(), "help");
  item("mnuHelpContents")->trigger();
  item("mnuHelpSearch")->trigger();
  platform::setDocumentOpener(previous);
  // The three triggers without a file added nothing, so exactly two requests remain, and the
  // search item asks for the index.
  EXPECT_EQ(requests, (std::vector<platform::HelpCommand>{platform::HelpCommand::Contents,
                                                           platform::HelpCommand::Index}));
}

// ---- the about window

class About : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    // Points the machine hive at a file in the test's folder, so values written here stay out of
    // any real registry.
    platform::registry::setHiveFile(platform::registry::Hive::LocalMachine, dir_ + "/HKEY_LOCAL_MACHINE.reg");
    // The setter hands back the starter it replaces, which TearDown restores. Returning true
    // reports a successful start, so no program runs.
    previous_ = frmAbout::setProgramStarter([this](const std::string& path) {
      started.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    // The starter captures this fixture, so it is taken out before the fixture goes away.
    frmAbout::setProgramStarter(previous_);
    platform::registry::setHiveFile(platform::registry::Hive::LocalMachine, "");
    Commands::TearDown();
  }
  static void setValue(const char* key, const char* name, const std::string& value) {
    platform::registry::Key::create(platform::registry::Hive::LocalMachine, key)->setString(name, value);
  }
  std::vector<std::string> started;

 private:
  frmAbout::ProgramStarter previous_;
};

// Two places are tried in turn: PATH under the first key names the program itself, MSINFO under
// the second names a folder in which MSINFO32.EXE is expected.
constexpr const char* kInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr const char* kNoSysInfo = "現時点ではｼｽﾃﾑ情報を使用できません";

TEST_F(About, ShowsTheCaptionTitleAndVersion) {
  open();
  std::vector<std::string> seen;
  // The texts are gathered while the modal dialog is open, since the test holds no pointer to it
  // once the trigger returns.
  wintest::Responder answer([&](QDialog& d) {
    seen.push_back(d.windowTitle().toStdString());
    for (const char* name : {"lblTitle", "lblVersion", "lblDescription"})
      seen.push_back(d.findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString());
    seen.push_back(d.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->text().toStdString());
    return int(QDialog::Accepted);
  });
  item("mnuHelpAbout")->trigger();
  EXPECT_EQ(seen, (std::vector<std::string>{"バージョン情報 corvane module", "corvane module",
                                            "ﾊﾞｰｼﾞｮﾝ " + frmAbout::programVersion(),
                                            "ベイジアンネット構築支援アプリケーション", "システム情報(&S)..."}));
  EXPECT_EQ(frmAbout::programVersion(), "1.0.0");
}

TEST_F(About, SystemInformationStartsTheProgramTheRegistryNames) {
  const std::string folder = dir_ + "/tools";
  fs::create_directories(folder);
  // In the first row both values are present and the first wins. In the third the folder is named
  // but holds no program, so nothing starts and the message appears, just as with no values at
  // all.
  const struct {
    const char* what;
    std::string path;    // the first value, or none
    std::string folder;  // the second value, or none
    bool programThere;   // MSINFO32.EXE in that folder
    std::vector<std::string> started;
  } cases[] = {
      {"first value", "/opt/msinfo/msinfo", folder, true, {"/opt/msinfo/msinfo"}},
      {"second value", "", folder, true, {folder + "/MSINFO32.EXE"}},
      {"second value, no program", "", folder, false, {}},
      {"none", "", "", false, {}},
  };
  for (const auto& c : cases) {
    // Removing the hive file and the program wipes the previous row, whose values would otherwise
    // still be found.
    fs::remove(dir_ + "/HKEY_LOCAL_MACHINE.reg");
    fs::remove(folder + "/MSINFO32.EXE");
    if (!c.path.empty()) setValue(kInfoKey, "PATH", c.path);
    if (!c.folder.empty()) setValue(kFolderKey, "MSINFO", c.folder);
    if (c.programThere) testsupport::writeFile(folder + "/MSINFO32.EXE", "");
    started.clear();
    platform::ScriptedMsgBox boxes;
    frmAbout about;
    about.load();
    about.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->click();
    EXPECT_EQ(started, c.started) << c.what;
    // Each row ends in one of two ways: a program is started and no box appears, or nothing starts
    // and one box does.
    EXPECT_EQ(boxes.texts(), c.started.empty() ? std::vector<std::string>{kNoSysInfo} : std::vector<std::string>{})
        << c.what;
  }
}

TEST_F(About, SystemInformationStartsARealProgramOrTellsItFailed) {
  // An empty starter makes the dialog launch the program itself, so /bin/true really runs;
  // TearDown still restores the earlier starter.
  frmAbout::setProgramStarter({});
  const struct {
    const char* program;
    bool message;
  } cases[] = {{"/bin/true", false}, {"/nonexistent/msinfo", true}};
  for (const auto& c : cases) {
    // Each row overwrites the same value, so nothing has to be removed in between.
    setValue(kInfoKey, "PATH", c.program);
    platform::ScriptedMsgBox boxes;
    frmAbout about;
    about.StartSysInfo();
    // The box appears only for the path that cannot be started; a successful start stays silent.
    EXPECT_EQ(boxes.shown().size(), c.message ? 1u : 0u) << c.program;
  }
}

}  // namespace
