// Database questions of the client/server package: the database driver asks
// the loopback server, which answers through unixODBC on SQLite into an
// answer file that comes back and is removed on both sides.
#include <set>

#include "ClientFixture.h"
#include "OdbcExec.h"
#include "OdbcTestSources.h"
#include "datasheet/DBDriver.h"

using namespace clienttest;

namespace {

std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path().string());
  return files;
}

}  // namespace

TEST_F(ClientFixture, DatabaseQuestionsGoToTheServerAndLeaveNoAnswerFiles) {
  testsupport::OdbcSources odbc(work_ + "/odbc");
  odbc.addSqlite("srvlite", work_ + "/lite.sqlite");
  odbc.write();
  testsupport::execOdbc("srvlite", "", "", {"CREATE TABLE sales (id INTEGER)", "CREATE TABLE stock (n INTEGER)"});
  connectAndEnter();  // the server starts with this ODBC set-up
  modClient::install();

  const std::string secret = "pw-Zq81x";
  datasheet::DBDriver d;
  int16_t n = 0;
  std::vector<std::string> list;
  ASSERT_TRUE(d.getTableListOnODBC("srvlite", "analyst", secret, n, list));
  EXPECT_EQ(std::set<std::string>(list.begin() + 1, list.begin() + 1 + n), (std::set<std::string>{"sales", "stock"}));
  ASSERT_TRUE(d.getSQLDataSourceList(n, list, datasheet::kDbOdbc));
  EXPECT_NE(std::find(list.begin() + 1, list.begin() + 1 + n, "srvlite"), list.begin() + 1 + n);
  EXPECT_TRUE(d.openCheckODBC("srvlite", "analyst", secret));
  EXPECT_FALSE(d.openCheckODBC("no-such-source", "analyst", secret));

  const auto calls = serverCalls();
  for (const char* op : {"srvGetTableListOnODBC", "srvGetSQLDataSourceList", "srvOpenCheckODBC", "getAttachFiles",
                         "removeFile"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), op), calls.end()) << op;
  // Answer files are gone on both sides, and the password is in no file.
  EXPECT_TRUE(filesBelow(initGS::systemTemp).empty());
  EXPECT_TRUE(filesBelow(clientFolder() + "/temp").empty());
  for (const auto& f : filesBelow(work_))
    EXPECT_EQ(testsupport::readFile(f).find(secret), std::string::npos) << f;
}
