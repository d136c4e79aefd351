// The chooser's data and table modes offscreen: the data items of the tree
// handed to the change-object command, and the tables of an ODBC source
// (SQLite through unixODBC with the test's own configuration) handed to the
// import dialog; Cancel leaves the node run's cancel result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "tests/support/AppWindow.h"
#include "tests/support/OdbcExec.h"
#include "tests/support/OdbcTestSources.h"
#include "WorkspaceFixture.h"
#include "datasheet/DBDriver.h"
#include "datasheet/SelectDBFrm.h"
#include "dialogs/prep/CleaningFrm.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/ShellHooks.h"
#include "workspace/gui/SelPrjName.h"

using namespace workspace;
using wsfixture::Fixture;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> listed(const SelPrjName& chooser) {
  std::vector<std::string> out;
  for (int i = 0; i < chooser.List1->count(); ++i) out.push_back(chooser.List1->item(i)->text().toStdString());
  return out;
}

class Chooser : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    f = std::make_unique<Fixture>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    browser.setSettingsSource([this] { return f->settings(); });
    browser.makeTree();
    initGS::systemTemp = f->root + "/temp";
    fs::create_directories(initGS::systemTemp);
    keepHooks = shellHooks::hooks();
    shellHooks::hooks().prtMessage = [this](const std::string& text) { messages.push_back(text); };
  }
  void TearDown() override {
    platform::setModalResponder(nullptr);
    shellHooks::hooks() = keepHooks;
  }
  std::string cancelResult() const {
    auto text = platform::readTextFile(initGS::systemTemp + "/runDllResult.txt");
    return text ? *text : std::string();
  }

  std::unique_ptr<Fixture> f;
  ObjectBrowser browser;
  shellHooks::Hooks keepHooks;
  std::vector<std::string> messages;
};

// One SQLite data source with two tables for the whole program.
std::string g_odbcFolder;
void ensureSource() {
  if (!g_odbcFolder.empty()) return;
  g_odbcFolder = testsupport::freshFolder("chooser-odbc");
  testsupport::OdbcSources sources(g_odbcFolder + "/odbc");
  sources.addSqlite("kbxchooser", g_odbcFolder + "/lite.sqlite");
  sources.write();
  testsupport::execOdbc("kbxchooser", "", "",
                        {"CREATE TABLE sales (id INTEGER, amount DOUBLE)", "INSERT INTO sales VALUES (1, 2.5)",
                         "CREATE TABLE staff (id INTEGER, name VARCHAR(20), age INTEGER)",
                         "INSERT INTO staff VALUES (1, 'a', 30)"});
}

}  // namespace

TEST_F(Chooser, DataModeListsTheDataItemsAndHandsOnTheChosenOne) {
  std::vector<std::string> changed;
  SelPrjName chooser;
  chooser.selectData(browser, [&](const std::string& name) { changed.push_back(name); });
  EXPECT_EQ(chooser.windowTitle(), "データ選択");
  EXPECT_EQ(chooser.Label1->text(), "データ名");
  // The items directly in "データ", the folder "月別" left out.
  const auto items = listed(chooser);
  EXPECT_EQ(items, (std::vector<std::string>{"天気.csv", "売上リンク.csv"}));
  // A click copies the entry into the box; OK hands it on.
  chooser.List1->setCurrentRow(1);
  emit chooser.List1->itemClicked(chooser.List1->item(1));
  EXPECT_EQ(chooser.Text1->text(), "売上リンク.csv");
  EXPECT_TRUE(changed.empty());
  chooser.Command1->click();
  EXPECT_EQ(changed, (std::vector<std::string>{"売上リンク.csv"}));
  EXPECT_TRUE(chooser.projectIsOpened());
  EXPECT_EQ(chooser.result(), QDialog::Accepted);

  // A double click copies and presses OK at once.
  SelPrjName second;
  second.selectData(browser, [&](const std::string& name) { changed.push_back(name); });
  emit second.List1->itemDoubleClicked(second.List1->item(0));
  EXPECT_EQ(changed.back(), "天気.csv");

  // OK on an empty box only closes; Cancel hands nothing on.
  for (bool ok : {true, false}) {
    SelPrjName empty;
    empty.selectData(browser, [&](const std::string& name) { changed.push_back(name); });
    (ok ? empty.Command1 : empty.Command2)->click();
    EXPECT_FALSE(empty.projectIsOpened());
    EXPECT_EQ(empty.result(), ok ? QDialog::Accepted : QDialog::Rejected);
  }
  EXPECT_EQ(changed.size(), 2u);
  EXPECT_TRUE(cancelResult().empty());  // only the table mode leaves a cancel result
}

TEST_F(Chooser, TableModeListsTheSourceTablesAndHandsTheChosenOneToTheImportDialog) {
  ensureSource();
  qelNode source, tableNode;
  source.name = "kbxchooser";
  source.m_DBUserName = "kbx";  // a stored login: no login dialog
  tableNode.setKey(3);
  const std::string infoPath = f->root + "/qelNode3.out.ifo";
  // The older parameter layout: two counted blocks, then the table chosen last.
  testsupport::writeFile(infoPath, "1\r\na\r\n2\r\nb\r\nc\r\nx\r\nstaff\r\n");
  int logins = 0;
  std::vector<std::string> imported;
  platform::setModalResponder([&](QDialog& d) {
    if (dynamic_cast<SelectDBFrm*>(&d)) ++logins;
    if (auto* form = dynamic_cast<CleaningFrm*>(&d)) {
      // The import dialog shows the chosen table's columns.
      for (int r = 0; r < form->MSFlexGrid1->rowCount(); ++r)
        if (auto* item = form->MSFlexGrid1->item(r, 0)) imported.push_back(item->text().toStdString());
    }
    d.reject();
    return static_cast<int>(QDialog::Rejected);
  });
  SelPrjName chooser;
  chooser.orgQelNode = &tableNode;
  ASSERT_TRUE(chooser.loadObject(&source, infoPath, datasheet::kDbOdbc, 0));
  EXPECT_EQ(logins, 0);
  EXPECT_EQ(chooser.windowTitle(), "データテーブル選択");
  EXPECT_EQ(chooser.Label1->text(), "テーブル名");
  EXPECT_EQ(listed(chooser), (std::vector<std::string>{"sales", "staff"}));
  EXPECT_EQ(chooser.Text1->text(), "staff");  // chosen last time
  emit chooser.List1->itemClicked(chooser.List1->item(0));
  chooser.Command1->click();
  // The import dialog took "sales"; the node remembers the table.
  EXPECT_EQ(imported, (std::vector<std::string>{"id", "amount"}));
  EXPECT_EQ(tableNode.memoN(), "sales");
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
  // Only the import dialog's own cancel is recorded, not the chooser's.
  EXPECT_EQ(cancelResult().find("データテーブル選択"), std::string::npos);
  fs::remove(initGS::systemTemp + "/runDllResult.txt");
  // The settings kept for "staff" do not fit the columns of "sales": dropped,
  // and told in one line.
  EXPECT_EQ(messages, (std::vector<std::string>{"入力データの列が変わったため、保存されていた設定を削除しました。"}));
  messages.clear();

  // An empty box is refused with a message and the dialog stays.
  SelPrjName again;
  again.orgQelNode = &tableNode;
  ASSERT_TRUE(again.loadObject(&source, f->root + "/none.ifo", datasheet::kDbOdbc, 0));
  EXPECT_TRUE(again.Text1->text().isEmpty());
  EXPECT_FALSE(again.runST(false));
  EXPECT_EQ(messages, (std::vector<std::string>{"テーブル名が選択されていません。"}));
  // Cancel: the node run finds the cancel result of this dialog.
  again.Command2->click();
  EXPECT_EQ(cancelResult(), "データテーブル選択,2\r\n");
}

TEST_F(Chooser, TableModeAsksTheLoginOnlyWithoutAStoredOneAndRefusesOtherKinds) {
  ensureSource();
  int logins = 0;
  bool confirm = false;
  platform::setModalResponder([&](QDialog& d) {
    if (auto* login = dynamic_cast<SelectDBFrm*>(&d)) {
      ++logins;
      EXPECT_EQ(login->Text1->text(), "kbxchooser");
      login->Text2->setText(QStringLiteral("someone"));
      (confirm ? login->Command1 : login->Command2)->click();
      return d.result();
    }
    d.reject();
    return static_cast<int>(QDialog::Rejected);
  });
  qelNode source;
  source.name = "kbxchooser";
  const std::string info = f->root + "/none.ifo";
  {
    SelPrjName chooser;
    EXPECT_FALSE(chooser.loadObject(&source, info, datasheet::kDbOdbc, 0));  // login cancelled
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(source.m_DBUserName.empty());
  }
  confirm = true;
  {
    SelPrjName chooser;
    EXPECT_TRUE(chooser.loadObject(&source, info, datasheet::kDbOdbc, 0));
    EXPECT_EQ(logins, 2);
    // The checked login is kept on the source node.
    EXPECT_EQ(source.m_DBUserName, "someone");
    EXPECT_EQ(source.m_DBDataSourceName, "kbxchooser");
    EXPECT_EQ(source.pathName, "kbxchooser");
    EXPECT_EQ(chooser.List1->count(), 2);
  }
  // A stored password alone (no user) also skips the login.
  qelNode withPassword;
  withPassword.name = "kbxchooser";
  withPassword.m_DBPassWord = "pw";
  {
    SelPrjName chooser;
    EXPECT_TRUE(chooser.loadObject(&withPassword, info, datasheet::kDbDb2, 0));
    EXPECT_EQ(logins, 2);
  }
  // Other database kinds build no list.
  SelPrjName chooser;
  EXPECT_FALSE(chooser.loadObject(&withPassword, info, datasheet::kDbOracle, 0));
  EXPECT_EQ(chooser.List1->count(), 0);
  EXPECT_EQ(logins, 2);
}
