// The ODBC logon dialog over unixODBC with data sources of the test's own:
// the lists it fills and the connection strings it shows.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "netmodule/options/OdbcLogonText.h"
#include "netmodule/options/frmODBCLogon.h"
#include "tests/netmodule/OptionsTestKit.h"
#include "tests/support/OdbcTestSources.h"

using namespace cvmodule;
using namespace optionstest;

namespace {

// Keeps the display order, so comparing the result with a list checks order, count and text at
// once. An empty box gives an empty list.
QStringList itemsOf(const QComboBox* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
  return out;
}

class OdbcLogon : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is built, and every test here builds
  // its dialog after this.
  void SetUp() override { app(); }
  // Points unixODBC at a folder holding these data sources.
  void sources(const std::vector<std::pair<std::string, std::string>>& dsns) {
    // The running test's name goes into the folder name, so tests do not see each other's data
    // sources. Tests call this before building the dialog, because they expect the lists to be
    // filled on construction.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    testsupport::OdbcSources odbc(testsupport::freshFolder(std::string("odbc_") + info->name()));
    for (const auto& [name, driver] : dsns) odbc.addDsn(name, driver, {{"Database", "/tmp/none.sqlite"}});
    odbc.write();
  }
  // The statement that opens the ADO connection, from the shown message.
  static std::string adoLine(const std::string& message) {
    const std::string key = "gConnection.Open ";
    const size_t at = message.find(key);
    if (at == std::string::npos) return "";
    // The length runs from the end of the key to the line break. If no line break follows, find
    // gives npos, the length stays huge and substr stops at the end of the message.
    return message.substr(at + key.size(), message.find('\n', at) - at - key.size());
  }
  // Stands in for the message box during the whole test and keeps what was shown, in order, so
  // that no click waits for a user.
  platform::ScriptedMsgBox boxes_;
};

}  // namespace

TEST_F(OdbcLogon, DriverOfSeveralSourcesIsListedOnce) {
  // Two of the three sources share SQLite3, so the driver list has two entries, in the order in
  // which the drivers first occur.
  sources({{"alpha", "SQLite3"}, {"beta", "PostgreSQL"}, {"gamma", "SQLite3"}});
  frmODBCLogon dlg;
  const auto* dsns = child<QComboBox>(dlg, "cboDSNList");
  EXPECT_EQ(itemsOf(dsns), (QStringList{"(なし)", "alpha", "beta", "gamma"}));
  EXPECT_EQ(dsns->currentIndex(), 0);
  EXPECT_EQ(itemsOf(child<QComboBox>(dlg, "cboDrivers")), (QStringList{"SQLite3", "PostgreSQL"}));
}

TEST_F(OdbcLogon, ChoosingASourceDisablesDriverAndServer) {
  sources({{"alpha", "SQLite3"}});
  frmODBCLogon dlg;
  auto* dsns = child<QComboBox>(dlg, "cboDSNList");
  auto* server = child<QLineEdit>(dlg, "txtServer");
  auto* drivers = child<QComboBox>(dlg, "cboDrivers");
  EXPECT_TRUE(server->isEnabled());
  EXPECT_TRUE(drivers->isEnabled());
  // Entry 0 is the "none" entry, so index 1 is alpha. A source brings its own driver and server,
  // hence both boxes are locked until "none" is chosen again.
  dsns->setCurrentIndex(1);
  EXPECT_FALSE(server->isEnabled());
  EXPECT_FALSE(drivers->isEnabled());
  dsns->setCurrentIndex(0);
  EXPECT_TRUE(server->isEnabled());
  EXPECT_EQ(child<QLineEdit>(dlg, "txtPWD")->echoMode(), QLineEdit::Password);
}

TEST_F(OdbcLogon, WithoutSourcesOnlyNoneIsListed) {
  sources({});
  frmODBCLogon dlg;
  EXPECT_EQ(itemsOf(child<QComboBox>(dlg, "cboDSNList")), (QStringList{"(なし)"}));
  // The driver list is empty but still enabled, since its state follows the choice of source and
  // not the number of drivers.
  EXPECT_EQ(child<QComboBox>(dlg, "cboDrivers")->count(), 0);
  EXPECT_TRUE(child<QLineEdit>(dlg, "txtServer")->isEnabled());
  EXPECT_TRUE(child<QComboBox>(dlg, "cboDrivers")->isEnabled());
}

TEST_F(OdbcLogon, OkShowsTheConnectionStringsAndStaysOpen) {
  sources({{"alpha", "SQLite3"}, {"beta", "PostgreSQL"}});
  frmODBCLogon dlg;
  dlg.show();
  // No source is chosen yet, so the first message is built from driver and server; index 1 is
  // PostgreSQL. The database box is still empty and leaves no Database part.
  child<QComboBox>(dlg, "cboDrivers")->setCurrentIndex(1);
  child<QLineEdit>(dlg, "txtServer")->setText("db.example");
  child<QLineEdit>(dlg, "txtUID")->setText("kbx");
  child<QLineEdit>(dlg, "txtPWD")->setText("s3cret");
  child<QPushButton>(dlg, "cmdOK")->click();
  // The server text stays in its box, yet the second string has neither Driver nor Server once
  // alpha is chosen. User and password carry over from the first click.
  child<QComboBox>(dlg, "cboDSNList")->setCurrentIndex(1);
  child<QLineEdit>(dlg, "txtDatabase")->setText("sales");
  child<QPushButton>(dlg, "cmdOK")->click();
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(adoLine(boxes_.shown()[0].text),
            "\"PROVIDER=MSDASQL;Driver=PostgreSQL;Server=db.example;UID=kbx;PWD=s3cret;\"");
  EXPECT_EQ(adoLine(boxes_.shown()[1].text), "\"PROVIDER=MSDASQL;DSN=alpha;UID=kbx;PWD=s3cret;Database=sales;\"");
  const std::string& text = boxes_.shown()[0].text;
  // Searching backwards from position 0 can match only there, so this tests that the message
  // starts with the text.
  EXPECT_EQ(text.rfind("ADO 接続を開く場合は、以下のようにします:\nSet gConnection = New Connection\n", 0), 0u);
  EXPECT_NE(text.find("\n\nDAO ﾃﾞｰﾀﾍﾞｰｽ ｵﾌﾞｼﾞｪｸﾄを開く場合は、以下のようにします:\n"
                      "Set gDatabase = OpenDatabase(vbNullString, 0, 0, sDAOConnect)\n\n"
                      "または RDO 接続を開く場合は、以下のようにします:\n"
                      "Set gRDOConnection = rdoEnvironments(0).OpenConnection(sDSN, rdDriverNoPrompt, 0, sConnect)"),
            std::string::npos)
      << text;
  child<QPushButton>(dlg, "cmdCancel")->click();
  EXPECT_FALSE(dlg.isVisible());
}

TEST(OdbcLogonText, ConnectStringsForBothLibraries) {
  using namespace OdbcLogonText;
  // An empty first field means that no source is chosen, and the string is built from driver and
  // server. The two results differ only in their prefix.
  const ConnectStrings byDriver = buildConnectStrings({"", "SQLite3", "srv", "u", "p", ""});
  EXPECT_EQ(byDriver.ado, "PROVIDER=MSDASQL;Driver=SQLite3;Server=srv;UID=u;PWD=p;");
  EXPECT_EQ(byDriver.dao, "ODBC;Driver=SQLite3;Server=srv;UID=u;PWD=p;");
  // A given source makes driver and server ignored. The empty password still yields "PWD=;",
  // whereas the empty database of the case above left no part at all.
  const ConnectStrings bySource = buildConnectStrings({"alpha", "ignored", "ignored", "u", "", "db"});
  EXPECT_EQ(bySource.dsnPart, "DSN=alpha;");
  EXPECT_EQ(bySource.connectPart, "UID=u;PWD=;Database=db;");
  EXPECT_EQ(bySource.dao, "ODBC;DSN=alpha;UID=u;PWD=;Database=db;");
}

TEST(OdbcLogonText, EveryRepeatedDriverIsRemoved) {
  // The neighbouring A entries matter: a loop that erased one and then stepped on would skip the
  // other. What remains keeps the order of first occurrence.
  EXPECT_EQ(OdbcLogonText::removeRepeatedDrivers({"A", "B", "A", "A", "C", "B"}),
            (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(OdbcLogonText::removeRepeatedDrivers({}).empty());
}
