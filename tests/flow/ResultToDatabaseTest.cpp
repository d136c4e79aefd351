// A node's result written to a new table of an ODBC data source from the flow
// window's command, offscreen: the data-source dialog and the table name
// answered, the save run by the script engine in the node-run server program
// of the build through the progress window, on an SQLite data source of the
// test's own odbc.ini.  The table is read back; the password given reaches no
// file.
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/OdbcExec.h"
#include "tests/support/OdbcTestSources.h"
#include "FlowWindowTest.h"
#include "datasheet/SelectDBFrm.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/NodeRunConnection.h"
#include "execution/ResultSave.h"
#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "execution/gui/ExecutionGui.h"
#include "flow/FlowCommands.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "framework/ServerGlobals.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/qt/Modal.h"
#include "system/GUIConfig.h"
#include "system/Module1Outside.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/framework/ExtRunSupport.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

const char* const kPassword = "pw-Flow-Table-4417";


std::string query(const std::string& sql) { return testsupport::queryOdbc("kbxresult", sql); }

// Files under the folder that hold the text.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec))
    if (e.is_regular_file() && testsupport::readFile(e.path().string()).find(text) != std::string::npos)
      found.push_back(e.path().string());
  return found;
}

// The user's answers: the data source, user and password in the data-source
// dialog, the table name in the input box.  The progress window of the run
// is shown until the run hides it (within a minute).
class UserAnswers {
 public:
  UserAnswers(std::string source, std::string table) : source_(std::move(source)), table_(std::move(table)) {
    previous_ = platform::setModalResponder([this](QDialog& d) {
      if (auto* s = dynamic_cast<SelectDBFrm*>(&d)) {
        ++sourceAsked;
        s->Combo1->setCurrentText(QString::fromStdString(source_));
        s->Text1->setText(QString::fromStdString(source_));
        s->Text2->setText("ann");
        s->Text3->setText(kPassword);
        s->Command1->click();
        return int(QDialog::Accepted);
      }
      if (auto* in = dynamic_cast<QInputDialog*>(&d)) {
        tableTitles.push_back(in->windowTitle().toStdString());
        in->setTextValue(QString::fromStdString(table_));
        return int(QDialog::Accepted);
      }
      ++runs;
      d.show();
      if (!extrun::spinUntil([&] { return !d.isVisible(); }, 60000)) {
        timedOut = true;
        d.hide();
      }
      return 0;
    });
  }
  ~UserAnswers() { platform::setModalResponder(previous_); }

  int sourceAsked = 0, runs = 0;
  bool timedOut = false;
  std::vector<std::string> tableTitles;

 private:
  std::string source_, table_;
  platform::ModalResponder previous_;
};

class ResultToDatabaseTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    // Library runs go to the node-run server program of the build, through
    // the progress window, as in the workbench.
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    setTheGUIConfig(std::make_unique<GUIConfig>(std::string(KBX_BUILD_ROOT)));  // the progress window's icon
    serverGlobals::systemTemp = initGS::systemTemp;
    Module1::maxWorkMemory = 300;
    fs::create_directories(initGS::systemTemp + "/ds");
    automation::unregisterClass(Module1::dllRunNodeProgId());
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    execution::runServices() = execution::RunServices{};
    execution::connection::install();
    execution::installExecutionGui();
    platform::dbcred::setCredentialsFilePath(root + "/config/dbcredentials");
    platform::dbcred::forgetSession();
    testsupport::OdbcSources odbc(root + "/odbc");
    odbc.addSqlite("kbxresult", root + "/export.sqlite");
    odbc.write();
  }
  void TearDown() override {
    execution::connection::disconnectDllRunNode();
    automation::setRegistrationFolder("");
    execution::runServices() = execution::RunServices{};
    execution::resultSave::services() = {};
    platform::dbcred::setCredentialsFilePath("");
    platform::dbcred::forgetSession();
    FlowWindowTest::TearDown();
  }

  // The node's first output as a data-sheet file the engine writes from the
  // CSV text.
  void giveResult(qelNode& nd, const std::string& csvText) {
    const std::string csv = root + "/source.csv";
    std::ofstream(csv, std::ios::binary) << csvText;
    const std::string qdt = nd.myNodeQdtPathName(nd.myIoMatchInfo->getMyOutputName(1));
    ASSERT_TRUE(execution::connection::connectDllRunNode());
    ASSERT_TRUE(execution::scriptRun::runExprEvalOnText(
        "a=read_file(\"" + csv + "\");\r\ndump_to_file(a,\"" + qdt + "\");\r\n", "a", "CsvToBinary"));
    execution::connection::disconnectDllRunNode();
    ASSERT_TRUE(fs::is_regular_file(qdt));
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    nd.setResultFromArray(1, {r});
  }
};

}  // namespace

TEST_F(ResultToDatabaseTest, TheResultBecomesANewTableAndThePasswordStaysOutOfEveryFile) {
  PrjFlow* f = newFlow(1);
  qelNode* nd = f->getQelNode(1);
  f->setCurIcon(1);
  platform::ScriptedMsgBox boxes;
  {
    UserAnswers user("", "");
    giveResult(*nd, "region,amount\r\neast,1.5\r\n東京,2.25\r\n");
    ASSERT_FALSE(user.timedOut);
  }
  {
    UserAnswers user("kbxresult", "売上 結果");
    flowCommands().menuCommand(*f, "mnuPrjIconFuncResultAsDBODBC", 51);
    EXPECT_FALSE(user.timedOut);
    EXPECT_EQ(user.sourceAsked, 1);
    EXPECT_EQ(user.tableTitles, std::vector<std::string>{"結果をデータベースに保存"});
    EXPECT_GE(user.runs, 1);
  }
  EXPECT_TRUE(boxes.texts().empty()) << testing::PrintToString(boxes.texts());
  EXPECT_EQ(query("SELECT region, amount FROM \"売上 結果\" ORDER BY amount"), "east|1.5\n東京|2.25\n");

  // The table exists now: the engine refuses a second save under its name
  // and the command says so once, by the data source and table and the
  // driver's reason; the table keeps its rows.
  {
    UserAnswers user("kbxresult", "売上 結果");
    flowCommands().menuCommand(*f, "mnuPrjIconFuncResultAsDBODBC", 51);
    EXPECT_FALSE(user.timedOut);
  }
  ASSERT_EQ(boxes.texts().size(), 1u) << testing::PrintToString(boxes.texts());
  const std::string told = boxes.texts()[0];
  EXPECT_EQ(told.rfind("結果を保存できませんでした。\r\nデータソース「kbxresult」のテーブル「売上 結果」に書き込めません(", 0), 0u)
      << told;
  EXPECT_NE(told.find("already exists"), std::string::npos) << told;
  EXPECT_EQ(told.substr(told.size() - 4), ")。") << told;
  EXPECT_EQ(query("SELECT COUNT(*) FROM \"売上 結果\""), "2\n");

  // No project, info, log, scratch or credentials file holds the password,
  // nor any line of the message window.
  ASSERT_TRUE(f->mnuPrjFlowSave(false));
  EXPECT_EQ(filesHolding(root, kPassword), std::vector<std::string>{});
  for (const auto& line : messages) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}
