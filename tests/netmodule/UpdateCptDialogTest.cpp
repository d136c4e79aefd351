// The CPT-update dialog and its twin, the EM dialog, driven through their
// controls: the method choice, the checks of "実行"/"OK" with their
// messages, restoring from a node's info file, the result view, the
// missing-value list and the settings they write into an info file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include "model/InfoReaderAutomation.h"
#include "netmodule/nodes/gui/frmUpdateCPT.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/windows/frmEM.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/qt/Help.h"
#include "tests/netmodule/OptionsTestKit.h"
#include "tests/support/ScratchFiles.h"

using automation::Variant;
using cvmodule::frmEM;
using netnodes::frmUpdateCPT;
using optionstest::app;
using optionstest::child;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// These four stand in the order in which the dialog checks its fields. One press of the button
// shows only the first that applies.
const std::string kValueMessage = "Valueには1以上の整数を入力してください.";
const std::string kEpsMessage = "Epsironには実数を入力してください.";
const std::string kItrMessage = "Iterationには1以上の整数を入力してください.";
const std::string kSeedMessage = "Seedには0以上の整数を入力してください.";

std::string text(QWidget& d, const char* name) { return child<QLineEdit>(d, name)->text().toStdString(); }
// setText works on disabled fields too and does not emit textEdited, so the tests can fill in any
// box whatever the dialog's state.
void type(QWidget& d, const char* name, const char* value) { child<QLineEdit>(d, name)->setText(QString::fromUtf8(value)); }
// click() does nothing on a disabled button, but it needs no visible window, so a dialog can be
// driven without being shown.
void press(QWidget& d, const char* name) { child<QPushButton>(d, name)->click(); }

std::vector<std::string> hidden(QWidget& d) {
  std::vector<std::string> items;
  auto* list = child<QListWidget>(d, "lstHidden");
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
  return items;
}

// The dialogs speak to the rest of the program through two globals, the info reader and the cancel
// flag. Both are set anew for each test, as is the folder.
class UpdateCptDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made, so this comes ahead of
    // everything else.
    app();
    dir_ = testsupport::freshFolder("updatecptdialog");
    cvmodule::g_infoReader = infoReaderAutomation::newReaderObject();
    // Starts lowered, so a raised flag seen later must have been raised by the dialog.
    cvmodule::g_isUpdateDlgCanceled = false;
  }
  void TearDown() override { cvmodule::g_infoReader = nullptr; }

  // These are only paths. A file exists behind one of them only if the test writes it, and both
  // the saved settings and the result view depend on that.
  std::string input() const { return dir_ + "/table.revise.csv"; }
  std::string output() const { return dir_ + "/updated.xml"; }
  std::string info() const { return dir_ + "/node.ifo"; }
  std::string model() const { return dir_ + "/model.xml"; }

  // loadFile tells whether settings were restored from the info file. Start type 2 selects
  // complete data; 0, 1 and 4 select missing data.
  std::unique_ptr<frmUpdateCPT> open(int32_t startType, bool* restored = nullptr) {
    auto d = std::make_unique<frmUpdateCPT>();
    const bool r = d->loadFile(input(), output(), info(), model(), startType);
    if (restored) *restored = r;
    return d;
  }

  // What makeInfoFile writes into a fresh file.
  template <class Dialog>
  std::string infoLines(Dialog& d, bool withSection) {
    const std::string path = dir_ + "/written.ifo";
    const int16_t fn = automation::call(cvmodule::g_infoReader, "open_output_info_file", {Variant(path)}).toInt();
    EXPECT_TRUE(d.makeInfoFile(fn, withSection));
    // The file has to be closed before it is read back, or lines still held in a buffer could be
    // absent.
    automation::call(cvmodule::g_infoReader, "close_info_file", {Variant(fn)});
    return readFile(path);
  }

  // The lines for untouched defaults. Type 1 is "Sample" in the combo box and 2 is "Precision";
  // lines for epsilon and seed come only when those are switched on.
  std::string sevenLines() const {
    return "input file=" + input() + "\r\noutput file=" + output() + "\r\nmodel file=" + model() +
           "\r\ninference type=1\r\ninference value=1000\r\nmissing value=NULL,NA\r\niteration=100\r\n";
  }

  // An info file the node wrote for an EM run.
  void writeSavedInfo(const std::string& entries) {
    writeFile(info(), "##CPT更新\r\nfunction=CVModule.clsKBXIUpdateCPT\r\nkey=1\r\nicon_name=CPT更新\r\n"
                      "memo=CPT更新\r\nStartType=em algorithm\r\n" +
                          entries);
  }

  std::string dir_;
};

// With complete data the EM settings play no part, so wrong entries in them must not keep the
// dialog from closing.
TEST_F(UpdateCptDialogTest, CompleteDataDisablesTheTabsAndRunsWithoutChecks) {
  platform::ScriptedMsgBox boxes;
  // Starts as true so that the false below can only come from loadFile.
  bool restored = true;
  auto d = open(2, &restored);
  EXPECT_FALSE(restored);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("CPT更新"));
  EXPECT_EQ(child<QGroupBox>(*d, "fraSelect")->title(), QStringLiteral("CPT更新方法"));
  EXPECT_TRUE(child<QRadioButton>(*d, "opComplete")->isChecked());
  EXPECT_FALSE(child<QTabWidget>(*d, "SSTab1")->isEnabled());
  // Opening raises the flag and only a successful run lowers it, so a dialog closed in any other
  // way counts as cancelled.
  EXPECT_TRUE(cvmodule::g_isUpdateDlgCanceled);
  // Both values would be refused with missing data, as the next test shows.
  type(*d, "txtValue", "0");
  type(*d, "txtSeed", "-1");

  d->show();
  press(*d, "cmdOK");
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->startType(), 2);
  EXPECT_FALSE(cvmodule::g_isUpdateDlgCanceled);

  // Choosing the method switches the tab control.
  child<QRadioButton>(*d, "opMissing")->click();
  EXPECT_TRUE(child<QTabWidget>(*d, "SSTab1")->isEnabled());
  child<QRadioButton>(*d, "opComplete")->click();
  EXPECT_FALSE(child<QTabWidget>(*d, "SSTab1")->isEnabled());
}

TEST_F(UpdateCptDialogTest, MissingDataShowsEachCheckInTurnAndStaysOpen) {
  // Besides 4, the start types 0 and 1 must also lead to the missing-data method.
  for (int32_t startType : {4, 0, 1}) {
    auto d = open(startType);
    EXPECT_TRUE(child<QRadioButton>(*d, "opMissing")->isChecked()) << startType;
    EXPECT_TRUE(child<QTabWidget>(*d, "SSTab1")->isEnabled()) << startType;
  }
  platform::ScriptedMsgBox boxes;
  auto d = open(4);
  // All four fields are wrong at once, so the order of the messages shows the order of the checks.
  // Epsilon and seed are checked even though their boxes are disabled by default.
  type(*d, "txtValue", "0");
  type(*d, "txtEps", "x");
  type(*d, "txtItr", "1.5");
  type(*d, "txtSeed", "-1");
  d->show();
  // The repairs use the smallest allowed value where zero is valid, for epsilon and seed. Value
  // and iteration must be at least 1.
  const std::pair<const char*, const char*> fixes[] = {
      {"txtValue", "1000"}, {"txtEps", "0"}, {"txtItr", "100"}, {"txtSeed", "0"}};
  const std::string messages[] = {kValueMessage, kEpsMessage, kItrMessage, kSeedMessage};
  for (size_t i = 0; i < 4; ++i) {
    // Cleared on each round, so the count of one applies to a single press.
    boxes.clear();
    press(*d, "cmdOK");
    ASSERT_EQ(boxes.shown().size(), 1u) << i;
    EXPECT_EQ(boxes.shown()[0].text, messages[i]);
    EXPECT_EQ(boxes.shown()[0].title, cvmodule::modCVError::kTitle);
    EXPECT_EQ(boxes.shown()[0].style, platform::vbOKOnly);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(cvmodule::g_isUpdateDlgCanceled);
    // Mending just the field complained about lets the next press get as far as the following
    // check.
    type(*d, fixes[i].first, fixes[i].second);
  }
  boxes.clear();
  press(*d, "cmdOK");
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->startType(), 4);
  EXPECT_FALSE(cvmodule::g_isUpdateDlgCanceled);
}

// Both dialogs read the same file. The CPT dialog takes over every entry, while the EM dialog
// takes the iteration count but leaves epsilon and the start values at their defaults.
TEST_F(UpdateCptDialogTest, SavedEmSettingsAreRestoredInTheCptDialogButNotEpsilonInTheEmDialog) {
  // The entry initialization=5 sets two controls: the start values become "Random" and the seed
  // becomes 5. The one saved marker replaces the default list NULL, NA.
  writeSavedInfo("inference type=2\r\ninference value=300\r\nmissing value=?\r\niteration=20\r\nepsiron=0.001\r\n"
                 "initialization=5\r\n");
  bool restored = false;
  auto d = open(4, &restored);
  EXPECT_TRUE(restored);
  EXPECT_TRUE(child<QCheckBox>(*d, "chkEps")->isChecked());
  EXPECT_EQ(text(*d, "txtEps"), "0.001");
  EXPECT_TRUE(child<QLineEdit>(*d, "txtEps")->isEnabled());
  EXPECT_EQ(child<QComboBox>(*d, "cmbInit")->currentText(), QStringLiteral("Random"));
  EXPECT_EQ(text(*d, "txtSeed"), "5");
  EXPECT_TRUE(child<QLineEdit>(*d, "txtSeed")->isEnabled());
  EXPECT_EQ(child<QComboBox>(*d, "cmbType")->currentText(), QStringLiteral("Precision"));
  EXPECT_EQ(text(*d, "txtValue"), "300");
  EXPECT_EQ(text(*d, "txtItr"), "20");
  EXPECT_EQ(hidden(*d), (std::vector<std::string>{"?"}));

  frmEM em;
  EXPECT_TRUE(em.loadFile(input(), output(), info(), model()));
  EXPECT_FALSE(child<QCheckBox>(em, "chkEps")->isChecked());
  EXPECT_EQ(text(em, "txtEps"), "0");
  EXPECT_FALSE(child<QLineEdit>(em, "txtEps")->isEnabled());
  EXPECT_EQ(child<QComboBox>(em, "cmbInit")->currentText(), QStringLiteral("Present Value"));
  EXPECT_FALSE(child<QLineEdit>(em, "txtSeed")->isEnabled());
  EXPECT_EQ(text(em, "txtItr"), "20");
}

// Fixes the values a new dialog shows, then checks that the epsilon and seed boxes follow the
// controls that switch them.
TEST_F(UpdateCptDialogTest, DefaultsAndTheEpsilonAndSeedBoxes) {
  auto d = open(4);
  auto* algo = child<QComboBox>(*d, "cmbAlgo");
  EXPECT_EQ(algo->count(), 1);
  EXPECT_EQ(algo->currentText(), QStringLiteral("Modified Systemctic Sampling Method"));
  EXPECT_EQ(child<QComboBox>(*d, "cmbType")->currentText(), QStringLiteral("Sample"));
  EXPECT_EQ(text(*d, "txtValue"), "1000");
  EXPECT_EQ(hidden(*d), (std::vector<std::string>{"NULL", "NA"}));
  EXPECT_EQ(text(*d, "txtItr"), "100");
  EXPECT_EQ(text(*d, "txtSeed"), "0");
  EXPECT_EQ(text(*d, "txtEps"), "0");
  auto* tabs = child<QTabWidget>(*d, "SSTab1");
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("  EM   "));

  auto* eps = child<QLineEdit>(*d, "txtEps");
  auto* seed = child<QLineEdit>(*d, "txtSeed");
  EXPECT_FALSE(eps->isEnabled());
  EXPECT_FALSE(seed->isEnabled());
  child<QCheckBox>(*d, "chkEps")->click();
  EXPECT_TRUE(eps->isEnabled());
  // A disabled box takes the button colour as its background and gives it up again when enabled,
  // so both the state and the colour are checked.
  EXPECT_NE(eps->palette().color(QPalette::Base), QPalette().color(QPalette::Button));
  child<QCheckBox>(*d, "chkEps")->click();
  EXPECT_FALSE(eps->isEnabled());
  EXPECT_EQ(eps->palette().color(QPalette::Base), QPalette().color(QPalette::Button));
  // Entry 0 is "Random", which needs a seed; entry 1 is "Present Value", which does not.
  child<QComboBox>(*d, "cmbInit")->setCurrentIndex(0);
  EXPECT_TRUE(seed->isEnabled());
  child<QComboBox>(*d, "cmbInit")->setCurrentIndex(1);
  EXPECT_FALSE(seed->isEnabled());
}

TEST_F(UpdateCptDialogTest, ResultViewNeedsTheOutputFileAndGivesStartTypeZero) {
  // The output file does not exist yet. Whether the button is enabled is settled on opening, so a
  // second dialog is made once the file is there.
  EXPECT_FALSE(child<QPushButton>(*open(4), "cmdEdit")->isEnabled());
  writeFile(output(), "<BIF/>");
  auto d = open(4);
  auto* edit = child<QPushButton>(*d, "cmdEdit");
  EXPECT_EQ(edit->text(), QStringLiteral("結果閲覧"));
  ASSERT_TRUE(edit->isEnabled());
  d->show();
  edit->click();
  EXPECT_FALSE(d->isVisible());
  // The dialog was opened with 4. Zero tells the caller to show the existing result and not to
  // start a run, yet it does not count as a cancel.
  EXPECT_EQ(d->startType(), 0);
  EXPECT_FALSE(cvmodule::g_isUpdateDlgCanceled);

  // Cancel keeps the flag up.
  auto cancelled = open(4);
  cancelled->show();
  press(*cancelled, "cmdCancel");
  EXPECT_FALSE(cancelled->isVisible());
  EXPECT_TRUE(cvmodule::g_isUpdateDlgCanceled);
}

TEST_F(UpdateCptDialogTest, MissingValueMarkersAreAddedOnceAndDeletedWhenSelected) {
  auto d = open(4);
  // A marker already in the list and an empty text are both passed over without a message, and the
  // entry box is emptied either way.
  for (const char* again : {"NULL", ""}) {
    type(*d, "txtHidden", again);
    press(*d, "cmdAdd");
    EXPECT_EQ(hidden(*d), (std::vector<std::string>{"NULL", "NA"})) << again;
    EXPECT_EQ(text(*d, "txtHidden"), "");
  }
  type(*d, "txtHidden", "?");
  press(*d, "cmdAdd");
  EXPECT_EQ(hidden(*d), (std::vector<std::string>{"NULL", "NA", "?"}));
  EXPECT_EQ(text(*d, "txtHidden"), "");

  auto* list = child<QListWidget>(*d, "lstHidden");
  // The selection and the current row are separate in Qt, so both are cleared to make sure that
  // nothing is chosen when the delete button is pressed.
  list->clearSelection();
  list->setCurrentRow(-1);
  press(*d, "cmdDel");
  EXPECT_EQ(hidden(*d).size(), 3u);
  list->setCurrentRow(1);
  press(*d, "cmdDel");
  EXPECT_EQ(hidden(*d), (std::vector<std::string>{"NULL", "?"}));
  // Run makes the checks and takes over the settings without a click on the button; here it comes
  // before the lines are written.
  ASSERT_TRUE(d->Run());
  EXPECT_NE(infoLines(*d, false).find("missing value=NULL,?\r\n"), std::string::npos);
}

// The section flag adds only the heading; the seven lines below it stay the same.
TEST_F(UpdateCptDialogTest, InfoLinesOfTheCptDialog) {
  auto d = open(4);
  ASSERT_TRUE(d->Run());
  EXPECT_EQ(infoLines(*d, true), "[em algorithm]\r\n" + sevenLines());
  EXPECT_EQ(infoLines(*d, false), sevenLines());

  // With epsilon ticked and "Random" chosen, two more lines follow the seven. Run is called again
  // so that the changed controls count.
  child<QCheckBox>(*d, "chkEps")->click();
  type(*d, "txtEps", "0.001");
  child<QComboBox>(*d, "cmbInit")->setCurrentIndex(0);
  type(*d, "txtSeed", "9");
  ASSERT_TRUE(d->Run());
  EXPECT_EQ(infoLines(*d, true), "[em algorithm]\r\n" + sevenLines() + "epsiron=0.001\r\ninitialization=9\r\n");
}

// The EM dialog has no choice of method, so its checks apply on every OK. A refused press leaves
// it open with the flag still raised.
TEST_F(UpdateCptDialogTest, EmDialogChecksOnOkAndWritesTheListAsItIsAtWriting) {
  platform::ScriptedMsgBox boxes;
  frmEM em;
  EXPECT_FALSE(em.loadFile(input(), output(), info(), model()));
  EXPECT_EQ(em.windowTitle(), QStringLiteral("EM Algorithm"));
  EXPECT_TRUE(cvmodule::g_isUpdateDlgCanceled);
  type(em, "txtValue", "0");
  em.show();
  press(em, "cmdOK");
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{kValueMessage}));
  EXPECT_TRUE(em.isVisible());
  EXPECT_TRUE(cvmodule::g_isUpdateDlgCanceled);

  type(em, "txtValue", "1000");
  press(em, "cmdOK");
  EXPECT_FALSE(em.isVisible());
  EXPECT_FALSE(cvmodule::g_isUpdateDlgCanceled);
  EXPECT_EQ(infoLines(em, true), "[em algorithm]\r\n" + sevenLines());

  // The dialog is already closed and OK is not pressed again, yet the new marker is written: the
  // list is read when the lines are made.
  type(em, "txtHidden", "?");
  press(em, "cmdAdd");
  EXPECT_NE(infoLines(em, true).find("missing value=NULL,NA,?\r\n"), std::string::npos);
}

TEST_F(UpdateCptDialogTest, ShownModallyThroughTheFactoryAndHelpOpensTopic3000) {
  // Registers the real dialog with the factory that makeUpdateCptDialog asks. The factory is
  // emptied again below so that it does not carry over into other tests.
  netnodes::installUpdateCptDialog();
  auto made = netnodes::makeUpdateCptDialog();
  ASSERT_NE(dynamic_cast<frmUpdateCPT*>(made.get()), nullptr);
  netnodes::setUpdateCptDialogFactory({});
  made->loadFile(input(), output(), info(), model(), 2);
  // showModal does not return until the dialog closes, so the answer has to be prepared
  // beforehand. It presses the button from inside the modal loop.
  optionstest::Responder responder([](QDialog& dialog) {
    child<QPushButton>(dialog, "cmdOK")->click();
    return dialog.result();
  });
  made->showModal();
  EXPECT_FALSE(cvmodule::g_isUpdateDlgCanceled);
  EXPECT_EQ(made->startType(), 2);

  std::vector<platform::OpenRequest> opened;
  // Catches the request so that no help viewer starts. The replacement refers to the local list,
  // so the previous opener must be put back before the test ends.
  auto previous = platform::setDocumentOpener([&](const platform::OpenRequest& r) {
    opened.push_back(r);
    return true;
  });
  cvmodule::appHelpFile() = dir_ + "/CVModule.chm";
  writeFile(cvmodule::appHelpFile(), "help");
  // Neither dialog is loaded or shown first: the help button works without any node data.
  frmUpdateCPT d;
  press(d, "cmdHelp");
  frmEM em;
  press(em, "cmdHelp");
  ASSERT_EQ(opened.size(), 2u);
  // Both dialogs lead to the same help file and the same topic number.
  for (const auto& r : opened) {
    EXPECT_EQ(r.path, dir_ + "/CVModule.chm");
    EXPECT_EQ(r.command, platform::HelpCommand::Topic);
    EXPECT_EQ(r.context, 3000);
  }
  cvmodule::appHelpFile() = "";
  platform::setDocumentOpener(previous);
}

}  // namespace
