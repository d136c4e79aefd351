/*
 * Lists data sources and tables, tests connections, reads the shape of a table, creates tables and
 * reads column remarks over ODBC. Lists and table information travel as text files: a getter takes
 * a temp name, handOver has the file written here or by the server, and the getter reads it back
 * and deletes it. The lists returned this way start at index 1, with a filler at 0. Creating
 * tables and reading remarks work only in the stand-alone package. ODBC errors end here as a false
 * result or an empty list, in some methods with a message.
 */
#include "datasheet/DBDriver.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/NodeServices.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/Odbc.h"
#include "system/ClientPackage.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
namespace odbc = platform::odbc;

namespace datasheet {
namespace {

// Connection and command time-outs of the list and information connections.
constexpr int kLoginSeconds = 300;
constexpr int kQuerySeconds = 3000;

bool isBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The type is compared in upper case, so "Table" passes as well; a type outside these four, such
// as "SYSTEM TABLE", is left out of the lists.
bool isListedTableType(const std::string& type) {
  std::string t = type;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
  return t == "TABLE" || t == "VIEW" || t == "ALIAS" || t == "PASS-THROUGH";
}

// The diagnostics are joined one to a line. An error without them falls back to what(), which is
// the case for the one getTableInfoOnODBCLocal throws itself.
std::string errorText(const odbc::Error& e) {
  std::string text;
  for (const auto& d : e.diagnostics()) text += (text.empty() ? "" : "\n") + d.text;
  return text.empty() ? e.what() : text;
}

using platform::removeQuietly;

// True in the client/server package; c is then its client (null when none is
// installed, which fails every server call).
bool clientMode(shell::ClientPackage*& c) {
  // c is set in both packages, so the return value tells the mode, not c. In client mode the
  // caller still has to test c for null.
  c = shell::clientPackage();
  return !Module2::isStandAlone();
}

// The server path of a file under the user root: the server root, "/" and
// the rest of the path; other paths stay as they are.
std::string toServerRootPath(shell::ClientPackage& c, const std::string& path) {
  const std::string& root = initGS::systemUserRoot;
  if (path.size() <= root.size()) return path;
  // The + 1 skips the separator after the root: with root "/u/a" and server root "/srv",
  // "/u/a/d/x.mdb" becomes "/srv/d/x.mdb".
  return c.serverRootDir() + "/" + path.substr(root.size() + 1);
}

// Steps 2 and 3 of the file hand-over: the list file written here or by the
// server (then fetched and removed there).
template <class LocalWriter>
bool handOver(const std::string& localFile, const std::string& operation, std::vector<std::string> args,
              LocalWriter writeLocal, bool fileFirst = false) {
  // In the stand-alone package the writer's own result is the result, and no server step runs.
  shell::ClientPackage* c = nullptr;
  if (!clientMode(c)) return writeLocal(localFile);
  if (!c) return false;
  const std::string serverFile = c->toServerPath(localFile);
  // The server's file name is the one argument the caller cannot know. It goes last unless
  // fileFirst is set, as for srvGetSQLDataSourceList, which takes the file before the type.
  args.insert(fileFirst ? args.begin() : args.end(), serverFile);
  if (!c->callDatabaseOperation(operation, args)) return false;
  if (!c->getFileFromServer(serverFile, localFile)) return false;
  // The server's copy is removed only after it has been fetched; a failed removal does not change
  // the result.
  if (c->serverFileExists(serverFile)) c->serverRemoveFile(serverFile);
  return true;
}

// Reads a list file into the 1-based list; the file is deleted.  False when
// it cannot be deleted.
bool readList(const std::string& file, int16_t& count, std::vector<std::string>& list) {
  // Both outputs are reset before the file is opened, so an unreadable file gives count 0 and a
  // list holding only the filler. Three lines give count 3 and names at 1 to 3.
  count = 0;
  list.assign(1, "");
  if (auto lines = platform::readTextLines(file)) {
    for (const auto& line : *lines) {
      list.push_back(line);
      ++count;
    }
  }
  removeQuietly(file);
  return !fs::exists(file);
}

bool writeList(const std::string& file, const std::vector<std::string>& names) {
  return platform::writeTextLines(file, names);
}

bool openConnection(odbc::Connection& db, const std::string& dsn, const std::string& user,
                    const std::string& password) {
  // The login time-out has to be set before connecting to take effect. The function has no false
  // result: a failure can reach the caller only as an exception, so calls stand inside a try
  // block.
  db.setTimeouts(kLoginSeconds, kQuerySeconds);
  db.connect(dsn, user, password);
  return true;
}

// An Access file is read only here: nothing is created in one.
bool isAccessSource(DBDriver& driver, const std::string& dsn) {
  // The driver's name decides, not the data source's; the lower-casing lets "MDBTools" match too.
  const std::string name = platform::lowerAscii(driver.getSQLDataSourceDriverName(dsn));
  return name.find("mdbtools") != std::string::npos;
}

}  // namespace

std::string odbcConnectionString(const std::string& dsn, const std::string& user, const std::string& password) {
  return "Provider=MSDASQL;DSN=" + dsn + ";User ID=" + user + ";Password=" + password;
}

std::string db2ConnectionString(const std::string& dsn, const std::string& user, const std::string& password) {
  return "Provider=IBMDADB2;DSN=" + dsn + ";User ID=" + user + ";Password=" + password;
}

std::string accessConnectionString(const std::string& file, const std::string& password, bool withPassword) {
  std::string s = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = " + file;
  // Without withPassword the clause is left out altogether, which differs from sending an empty
  // password; needPasswordOnAccessFile relies on that.
  if (withPassword) s += "; Jet OLEDB:Database Password =" + password;
  return s;
}

std::string createTableStatement(const std::string& quotedTable, const std::vector<std::string>& quotedColumns,
                                 const std::vector<int16_t>& colType, uint32_t maxLiteral) {
  // A maximum of 0 means that the driver knows no limit, so it gets 1024 like larger values: 255
  // stays 255, 4000 becomes 1024.
  const uint32_t length = maxLiteral == 0 || maxLiteral > 1024 ? 1024 : maxLiteral;
  std::string sql = "CREATE TABLE " + quotedTable + " (";
  for (size_t i = 0; i < quotedColumns.size(); ++i) {
    // A column without a type entry becomes VARCHAR, as type 1 does; 2 becomes INTEGER and other
    // numbers FLOAT.
    const int16_t type = i < colType.size() ? colType[i] : 1;
    sql += quotedColumns[i];
    if (type == 1) sql += " VARCHAR(" + std::to_string(length) + "), ";
    else if (type == 2) sql += " INTEGER, ";
    else sql += " FLOAT, ";
  }
  // Cuts the ", " after the last column. Without columns there is none, and the cut would take the
  // opening bracket instead.
  if (!quotedColumns.empty()) sql.resize(sql.size() - 2);
  return sql + " )";
}

// ---- Data sources -----------------------------------------------------------

std::string DBDriver::getSQLDataSourceDriverName(const std::string& dsnName) {
  return odbc::dataSourceDriver(dsnName);
}

bool DBDriver::writeSQLDataSourceList(const std::string& listFile, int16_t dtype) {
  std::vector<std::string> names;
  try {
    for (const auto& source : odbc::dataSources()) {
      if (isBlank(source.name)) continue;
      // kDbOdbc takes all named sources, kDbDb2 only those whose description is the DB2 driver's
      // name; another dtype gives an empty list.
      if (dtype == kDbOdbc || (dtype == kDbDb2 && source.description == kDb2DriverName))
        names.push_back(source.name);
    }
  } catch (const odbc::Error&) {
    // No ODBC environment: the list keeps the names found so far.
    platform::logCaught("listing the ODBC data sources");
  }
  // The list is written even after a caught error, so false means only that the file could not be
  // written.
  return writeList(listFile, names);
}

bool DBDriver::getSQLDataSourceList(int16_t& nDataSource, std::vector<std::string>& dataSource, int16_t dtype) {
  const std::string file = Module2::getTempFileName();
  if (file.empty()) return false;
  // The local writer and the server operation have the same task, so the reading below need not
  // know which of them ran.
  if (!handOver(file, "srvGetSQLDataSourceList", {std::to_string(dtype)},
                [&](const std::string& f) { return writeSQLDataSourceList(f, dtype); }, true)) {
    removeQuietly(file);
    return false;
  }
  // A list file that cannot be deleted makes the whole call fail, although the list is filled by
  // then.
  return readList(file, nDataSource, dataSource);
}

// ---- Table lists ------------------------------------------------------------

bool DBDriver::writeTableListOnODBC(const std::string& dataSourceName, const std::string& userName,
                                    const std::string& password, const std::string& listFile) {
  std::vector<std::string> names;
  try {
    odbc::Connection db;
    openConnection(db, dataSourceName, userName, password);
    for (const auto& t : db.tables()) {
      if (!isListedTableType(t.type)) continue;
      // The schema may be absent or empty, and then the bare name is listed, without a leading
      // dot; otherwise the entry reads "schema.table".
      const bool withSchema = t.schema && !t.schema->empty();
      names.push_back(withSchema ? *t.schema + "." + t.name : t.name);
    }
  } catch (const odbc::Error& e) {
    // The message is shown here and no list file is written, so the getter returns false.
    nodeservice::prtMessage("テーブル選択\n" + errorText(e));
    return false;
  }
  return writeList(listFile, names);
}

bool DBDriver::getTableListOnODBC(const std::string& dataSourceName, const std::string& userName,
                                  const std::string& password, int16_t& nTable, std::vector<std::string>& tableList) {
  const std::string file = Module2::getTempFileName();
  if (file.empty()) return false;
  if (!handOver(file, "srvGetTableListOnODBC", {dataSourceName, userName, password},
                [&](const std::string& f) { return writeTableListOnODBC(dataSourceName, userName, password, f); })) {
    removeQuietly(file);
    return false;
  }
  // Unlike in getSQLDataSourceList, a list file that cannot be deleted is no failure here.
  readList(file, nTable, tableList);
  return true;
}

bool DBDriver::getTableListOnDB2(const std::string& dataSourceName, const std::string& userName,
                                 const std::string& password, int16_t& nTable, std::vector<std::string>& tableList) {
  // The server's DB2 list is its ODBC list.
  return getTableListOnODBC(dataSourceName, userName, password, nTable, tableList);
}

bool DBDriver::writeTableListOnAccessFile(const std::string& fileName, const std::string& passwd,
                                          const std::string& listFile) {
  std::vector<std::string> names;
  try {
    odbc::Connection db;
    // The password clause is sent even when passwd is empty. Names are listed without a schema,
    // and an error gives false without a message.
    db.open(accessConnectionString(fileName, passwd, true));
    for (const auto& t : db.tables())
      if (isListedTableType(t.type)) names.push_back(t.name);
  } catch (const odbc::Error&) {
    return false;
  }
  return writeList(listFile, names);
}

bool DBDriver::getTableListOnAccessFile(const std::string& fileName, const std::string& passwd, int16_t& nTable,
                                        std::vector<std::string>& tableList) {
  const std::string file = Module2::getTempFileName();
  if (file.empty()) return false;
  shell::ClientPackage* c = nullptr;
  // Only the server gets the mapped path; the local writer below opens fileName as it was passed.
  const std::string source = clientMode(c) && c ? toServerRootPath(*c, fileName) : fileName;
  // A local writer that fails leaves the list empty; only a server call that
  // fails is a failure.
  bool ok = handOver(file, "srvGetTableListOnAccessFile", {source, passwd}, [&](const std::string& f) {
    writeTableListOnAccessFile(fileName, passwd, f);
    return true;
  });
  if (!ok) {
    removeQuietly(file);
    return false;
  }
  // When the local writer could not open the database, this reads no names: nTable is 0 and the
  // call still succeeds. A caller cannot tell that from a file without tables.
  readList(file, nTable, tableList);
  return true;
}

// ---- Connection checks ------------------------------------------------------

bool DBDriver::openCheckODBC(const std::string& dataSourceName, const std::string& userName,
                             const std::string& password) {
  // In client mode the server does the check, and a missing client counts as a failed one. No
  // message is shown from here in that case.
  if (shell::ClientPackage* c = nullptr; clientMode(c))
    return c && c->callDatabaseOperation("srvOpenCheckODBC", {dataSourceName, userName, password});
  try {
    odbc::Connection db;
    return openConnection(db, dataSourceName, userName, password);
  } catch (const odbc::Error& e) {
    // A data source the driver manager cannot find is named.
    nodeservice::prtMessage(e.sqlState() == odbc::kDataSourceNotFound
                                ? "データソース「" + dataSourceName + "」が見つかりません。"
                                : errorText(e));
    return false;
  }
}

bool DBDriver::openCheckDB2(const std::string& dataSourceName, const std::string& userName,
                            const std::string& password) {
  return openCheckODBC(dataSourceName, userName, password);
}

// Tries to open the file without a password clause. Only a refused login means that a password is
// needed; success and other errors, such as a file that cannot be opened, both give false. So
// false does not prove that the file is readable. In client mode a missing client or a failed call
// gives false too.
bool DBDriver::needPasswordOnAccessFile(const std::string& fileName) {
  if (shell::ClientPackage* c = nullptr; clientMode(c))
    return c && c->callDatabaseOperation("srvNeedPasswordOnAccessFile", {toServerRootPath(*c, fileName)});
  try {
    odbc::Connection db;
    db.open(accessConnectionString(fileName, "", false));
    return false;
  } catch (const odbc::Error& e) {
    return e.sqlState() == odbc::kLoginRefused;
  }
}

// ---- Table information ------------------------------------------------------

std::string DBDriver::columnListingSql(const std::string& quotedTable) {
  // A condition no row meets: the driver describes the columns and the
  // database reads no row.
  return "SELECT * FROM " + quotedTable + " WHERE 1 = 0";
}

// Runs two queries with different weight: a failed row count shows a message and ends the call,
// while a failed column query still writes the file with 0 columns. A connection that cannot be
// opened gives false without a message.
bool DBDriver::getTableInfoOnODBCLocal(const std::string& connectionStr, const std::string& tableName,
                                       const std::string& outputFilePath) {
  int64_t rows = 0;
  std::vector<std::string> names;
  std::vector<int16_t> types;
  try {
    odbc::Connection db;
    db.setTimeouts(kLoginSeconds, kQuerySeconds);
    db.open(connectionStr);
    std::string dbms;
    bool sqlServer = true;
    try {
      dbms = db.dbmsName();
      sqlServer = dbms == "Microsoft SQL Server";
    } catch (const odbc::Error&) {
      // A driver that cannot name its DBMS keeps the SQL Server query.
      sqlServer = true;
    }
    std::string countSql;
    if (sqlServer) {
      std::string literal;
      // A quote inside the name is doubled, so that a'b stays one literal, 'a''b'.
      for (char ch : tableName) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
      // Entries with indid 0 or 1 stand for the table itself, as a heap or a clustered index, so
      // the stored row count is read without scanning the table.
      countSql = "SELECT rows FROM sysindexes WHERE id = OBJECT_ID('" + literal + "') AND indid < 2";
    } else {
      countSql = "select count(*) from " + db.quoteTableName(tableName);
    }
    try {
      odbc::Statement count(db);
      // A statement that yields no result set is turned into an error, so it shares the message
      // and the false result below.
      if (!count.execute(countSql)) throw odbc::Error("結果がありません", {});
      // No row leaves the count at 0, as does a null or a value that cannot be read as an integer.
      if (count.fetch()) {
        try {
          rows = count.integer(1).value_or(0);
        } catch (const odbc::Error&) {
          rows = 0;
        }
      }
    } catch (const odbc::Error& e) {
      nodeservice::prtMessage("テーブル選択\n" + errorText(e));
      return false;
    }
    try {
      odbc::Statement table(db);
      if (table.execute(columnListingSql(db.quoteTableName(tableName)))) {
        const int n = table.columnCount();
        for (int c = 1; c <= n; ++c) {
          const odbc::ResultColumn col = table.describe(c);
          names.push_back(col.name);
          types.push_back(odbc::adoTypeOf(col.sqlType));
        }
      }
    } catch (const odbc::Error&) {
      // Both lists are emptied together, so a failure partway leaves no names without types in the
      // file.
      names.clear();
      types.clear();
    }
  } catch (const odbc::Error&) {
    return false;
  }
  // Labels and values alternate for the counts, then come the lists. Two columns A and B with 7
  // rows give ten lines: "nCol =", 2, "nRow =", 7, "colName=", A, B, "colType=" and two type
  // numbers. getTableInfoOnODBC reads them by position, so the two have to change together.
  std::vector<std::string> lines{"nCol =", std::to_string(names.size()), "nRow =", std::to_string(rows), "colName="};
  lines.insert(lines.end(), names.begin(), names.end());
  lines.push_back("colType=");
  for (int16_t t : types) lines.push_back(std::to_string(t));
  return platform::writeTextLines(outputFilePath, lines);
}

bool DBDriver::getTableInfoOnODBC(const std::string& connectionStr, const std::string& tableName, int32_t& nCol,
                                  int32_t& nRow, std::vector<std::string>& colname, std::vector<int16_t>& colType) {
  const std::string file = Module2::getTempFileName();
  if (file.empty()) return false;
  if (!handOver(file, "srvGetTableInfoOnODBC", {connectionStr, tableName},
                [&](const std::string& f) { return getTableInfoOnODBCLocal(connectionStr, tableName, f); })) {
    removeQuietly(file);
    return false;
  }
  auto lines = platform::readTextLines(file);
  removeQuietly(file);
  // The counts stand at indexes 1 and 3, so a shorter file is refused before they are read.
  if (!lines || lines->size() < 5) return false;
  try {
    nCol = std::stoi((*lines)[1]);
    nRow = static_cast<int32_t>(std::stoll((*lines)[3]));
  } catch (const std::exception&) {
    return false;
  }
  // The six extra lines are the three labels' and the two counts' five, plus "colType=". With 2
  // columns at least 10 lines are needed.
  if (nCol < 0 || lines->size() < static_cast<size_t>(2 * nCol + 6)) return false;
  // Index 0 of both lists is a filler, so column 1 is found at index 1.
  colname.assign(1, "");
  colType.assign(1, 0);
  for (int32_t i = 0; i < nCol; ++i) colname.push_back((*lines)[5 + i]);
  for (int32_t i = 0; i < nCol; ++i) {
    try {
      // The types start one line after the "colType=" label: with 2 columns the names are at 5 and
      // 6, the label at 7 and the types at 8 and 9.
      colType.push_back(static_cast<int16_t>(std::stoi((*lines)[6 + nCol + i])));
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

// ---- New tables and column remarks ---------------------------------------------

bool DBDriver::makeTableOnODBC(const std::string& dsn, const std::string& tName, const std::string& uname,
                               const std::string& passwd, int32_t nCols, const std::vector<int16_t>& colType,
                               const std::vector<std::string>& colname) {
  // Client mode is refused without a message; no server operation is called for it.
  if (!Module2::isStandAlone()) return false;
  return makeTableOnODBCLocal(dsn, tName, uname, passwd, nCols, colType, colname);
}

bool DBDriver::makeTableOnODBCLocal(const std::string& dsn, const std::string& tName, const std::string& uname,
                                    const std::string& passwd, int32_t nCols, const std::vector<int16_t>& colType,
                                    const std::vector<std::string>& colname) {
  // The Access test needs only the driver's name, so it comes before any connection is made; the
  // read-only test has to ask the open connection.
  if (isAccessSource(*this, dsn)) {
    nodeservice::prtMessage("Accessデータベース(" + dsn + ")にはテーブルを作成できません。");
    return false;
  }
  try {
    odbc::Connection db;
    db.connect(dsn, uname, passwd);
    if (db.readOnly()) {
      nodeservice::prtMessage("データソース(" + dsn + ")は読み込み専用です。テーブルを作成できません。");
      return false;
    }
    const uint32_t maxLiteral = db.infoNumber(108);  // SQL_MAX_CHAR_LITERAL_LEN
    std::vector<std::string> quoted;
    // The smaller of the two counts is used, so a short name list is not read past its end. Names
    // and types start at index 0 here, unlike the lists getTableInfoOnODBC fills.
    const int32_t n = std::min<int32_t>(nCols, static_cast<int32_t>(colname.size()));
    for (int32_t i = 0; i < n; ++i) quoted.push_back(db.quoteIdentifier(colname[i]));
    odbc::Statement st(db);
    // The result of execute is not used, since CREATE TABLE yields no result set; a failure comes
    // as an exception and gives false.
    st.execute(createTableStatement(db.quoteTableName(tName), quoted, colType, maxLiteral));
    return true;
  } catch (const odbc::Error&) {
    return false;
  }
}

bool DBDriver::getColumnCatalogOnODBC(const std::string& dsn, const std::string& tName, const std::string& uname,
                                      const std::string& passwd, int32_t nCols, std::vector<std::string>& remarks) {
  // As with makeTableOnODBC, client mode is refused.
  if (!Module2::isStandAlone()) return false;
  return getColumnCatalogOnODBCLocal(dsn, tName, uname, passwd, nCols, remarks);
}

bool DBDriver::getColumnCatalogOnODBCLocal(const std::string& dsn, const std::string& tName,
                                           const std::string& uname, const std::string& passwd, int32_t nCols,
                                           std::vector<std::string>& remarks) {
  try {
    odbc::Connection db;
    db.connect(dsn, uname, passwd);
    const auto columns = db.columns("", tName);
    // A catalog with fewer columns than asked for gives false and leaves remarks untouched.
    // Surplus catalog columns are ignored.
    if (nCols < 0 || columns.size() < static_cast<size_t>(nCols)) return false;
    remarks.assign(static_cast<size_t>(nCols), "");
    for (int32_t i = 0; i < nCols; ++i) {
      const auto& r = columns[static_cast<size_t>(i)].remarks;
      // Remarks are matched by position. A column whose remark is absent or empty gets "A" and its
      // 1-based number, so the third becomes "A3" and no entry depends on the remark being there.
      remarks[static_cast<size_t>(i)] = r && !r->empty() ? *r : "A" + std::to_string(i + 1);
    }
    return true;
  } catch (const odbc::Error&) {
    return false;
  }
}

}  // namespace datasheet
