// The S object chooser over the scripted S-PLUS, and the consistency check
// dialog running a stand-in for its outside program, offscreen.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <filesystem>

#include "ExtRunSupport.h"
#include "FakeSplus.h"
#include "execution/gui/MaintenanceFrm.h"
#include "execution/gui/frmSObjSelection.h"
#include "model/NodeServices.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using testsupport::FakeSplus;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Drives two dialogs without a user: the chooser for S objects, fed by a scripted S-PLUS, and the
// consistency check, which runs a small probe program in place of the real one. The fixture points
// the temp and command folders into a scratch folder and collects messages, then puts the shared
// settings back. Modal dialogs are operated by a driver that must exist before the dialog opens,
// because the opening call blocks. Results are judged by return values and by the files left
// behind.
class OutsideWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is built, so this precedes the test
    // bodies.
    extrun::ensureApp();
    root = testsupport::freshFolder("windows");
    savedTemp = initGS::systemTemp;
    savedCmd = initGS::systemCmd;
    initGS::systemTemp = root + "/temp";
    initGS::systemCmd = root + "/Cmd";
    fs::create_directories(initGS::systemTemp);
    fs::create_directories(initGS::systemCmd);
    savedHooks = shellHooks::hooks();
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override {
    FakeSplus::uninstall();
    // The handler refers to this fixture and must not outlive it.
    nodeServices().prtMessage = nullptr;
    shellHooks::hooks() = savedHooks;
    initGS::systemTemp = savedTemp;
    initGS::systemCmd = savedCmd;
  }
  static std::vector<std::string> listed(const frmSObjSelection& chooser) {
    std::vector<std::string> names;
    for (int i = 0; i < chooser.List1->count(); ++i) names.push_back(chooser.List1->item(i)->text().toStdString());
    return names;
  }

  std::string root, savedTemp, savedCmd;
  shellHooks::Hooks savedHooks;
  std::vector<std::string> messages;
};

TEST_F(OutsideWindowsTest, TheChooserOffersOnlyObjectsWithACountAboveZero) {
  frmSObjSelection chooser;
  EXPECT_EQ(chooser.windowTitle().toStdString(), "S-オブジェクトインポート");
  EXPECT_FALSE(chooser.loadObject());  // as shipped: no S-PLUS

  auto splus = FakeSplus::install();
  splus->dataList = FakeSplus::Array{{"a", "0"}, {"b", "0"}};
  EXPECT_FALSE(chooser.loadObject());
  // With no count above zero, loading reports failure and the list stays empty.
  EXPECT_EQ(chooser.List1->count(), 0);

  // Each pair is a name and its count as text. Only "2" and "1" qualify: 0 and -1 are not above
  // zero, and "x" is no number, which leaves a and c.
  splus->dataList = FakeSplus::Array{{"a", "2"}, {"b", "0"}, {"c", "1"}, {"d", "-1"}, {"e", "x"}};
  ASSERT_TRUE(chooser.loadObject());
  EXPECT_EQ(listed(chooser), (std::vector<std::string>{"a", "c"}));
  // The working list object is removed from S-PLUS again.
  EXPECT_FALSE(splus->frames.count("qelTempTempVectorDataFunList"));
}

TEST_F(OutsideWindowsTest, ADoubleClickChoosesAndClosingChoosesNothing) {
  auto splus = FakeSplus::install();
  splus->dataList = FakeSplus::Array{{"sales", "1"}, {"stock", "3"}};
  frmSObjSelection chooser;
  ASSERT_TRUE(chooser.loadObject());
  {
    // Set up before showForm, which does not return until the dialog has closed; the callback runs
    // in between.
    extrun::ModalDriver driver([&](QDialog&, int) {
      QListWidgetItem* item = chooser.List1->item(1);
      chooser.List1->setCurrentItem(item);
      // The signal is emitted directly instead of simulating mouse events. Item 1 is the second
      // row, "stock".
      emit chooser.List1->itemDoubleClicked(item);
    });
    EXPECT_EQ(chooser.showForm(), "stock");
    EXPECT_FALSE(driver.timedOut);
  }
  ASSERT_TRUE(chooser.loadObject());
  {
    extrun::ModalDriver driver([&](QDialog& d, int) { d.close(); });
    // The earlier choice of "stock" must not show through when the dialog is merely closed.
    EXPECT_EQ(chooser.showForm(), "");
    EXPECT_FALSE(driver.timedOut);
  }
}

class MaintenanceTest : public OutsideWindowsTest {
 protected:
  void SetUp() override {
    OutsideWindowsTest::SetUp();
    // The probe takes the name under which the dialog looks for its program in the command folder.
    // Without an overwrite option the copy throws if that file is already there.
    fs::copy_file(MAINTENANCE_PROBE, initGS::systemCmd + "/qelDataMaintenance.exe");
    data = root + "/d.qdt";
    writeFile(data, "data bytes");
    // With the column types in place, loading the data file does not have to ask for them.
    writeFile(root + "/d.atr", "3\r\n2,1\r\na,Numeric,1\r\nb,Numeric,なし\r\nc,Category,2\r\n");
  }
  std::string data;
};

TEST_F(MaintenanceTest, OkRunsTheProgramOnTheParameterFile) {
  // An old result with other content, so that the later comparison proves the run replaced it.
  writeFile(root + "/r.qdt", "old result");
  MaintenanceFrm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "整合性確認");
  ASSERT_TRUE(form.loadFile(data, root + "/r.qdt"));
  EXPECT_EQ(form.getKeyColumnList(), "1,,2");
  form.Text1->setText("|");
  extrun::ModalDriver driver;
  form.show();
  form.OKButton->click();
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(root + "/r.par"), data + "\r\n" + root + "/r.qdt\r\n1,,2\r\n|\r\n");
  // The probe answers 0 only if the parameter file has exactly four lines and the copy succeeded.
  EXPECT_EQ(readFile(root + "/r.ans"), "qelDataMaintenance,0\r\n");
  EXPECT_EQ(readFile(root + "/r.qdt"), "data bytes");
  EXPECT_EQ(readFile(root + "/r.atr"), readFile(root + "/d.atr"));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MaintenanceTest, CancelWritesTheCancelResult) {
  MaintenanceFrm form;
  ASSERT_TRUE(form.loadFile(data, root + "/r.qdt"));
  form.show();
  form.CancelButton->click();
  // Cancelling leaves a result too: the window title and the code 2. The missing parameter file
  // below shows that no run was prepared.
  EXPECT_EQ(readFile(initGS::systemTemp + "/runDllResult.txt"), "整合性確認,2\r\n");
  EXPECT_FALSE(fs::exists(root + "/r.par"));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MaintenanceTest, AnSObjectIsWrittenOutByNameOnly) {
  MaintenanceFrm form;
  // A reference file wins over the object.
  ASSERT_TRUE(form.loadSObject("ignored", root + "/r.qdt", data));
  // The object's name is not used when a reference file is given.
  EXPECT_EQ(form.files().dataFile, data);

  auto splus = FakeSplus::install();
  // S-PLUS "writes" the object: the test makes the file and its column types.
  splus->onExecute = [](const std::string&) { return true; };
  // Both files must appear while the command is being handled, since loadSObject goes on to bind
  // the data file and looks for its column types.
  splus->handler = [this](const std::string& text, bool) -> std::optional<FakeSplus::Reply> {
    if (text.rfind("write.table(", 0) == 0) {
      writeFile(initGS::systemTemp + "/sales.tmp", "a,b\r\n");
      writeFile(initGS::systemTemp + "/sales.atr", "1\r\n\r\na,Numeric,なし\r\n");
    }
    return std::nullopt;
  };
  ASSERT_TRUE(form.loadSObject("sales", root + "/r.qdt", ""));
  EXPECT_EQ(form.files().dataFile, initGS::systemTemp + "/sales.tmp");
  ASSERT_FALSE(splus->commands.empty());
  EXPECT_EQ(splus->commands.front(), "write.table(sales,\"" + initGS::systemTemp +
                                         "/sales.tmp\", dimnames=\"colnames\", sep=\",\");");

  // The name becomes part of the command text, so a name that is really an expression is refused.
  // The unchanged count proves that nothing was sent for it.
  const size_t sent = splus->commands.size();
  EXPECT_FALSE(form.loadSObject("a;rm(x)", root + "/r.qdt", ""));
  EXPECT_EQ(splus->commands.size(), sent);
  ASSERT_FALSE(messages.empty());
  // The message must quote the refused name.
  EXPECT_NE(messages.back().find("a;rm(x)"), std::string::npos);
}

}  // namespace
