/*
 * Builds the connection strings of the database kinds, writes and rereads the SQL node's parameter
 * file and fills the call record of the import. Each connection comes as a pair: the real form is
 * meant for fillCallRecord, the masked one for writeParameterFile.
 */
#include "datasheet/SqlQueryFile.h"

#include "datasheet/DBDriver.h"
#include "dialogs/prep/NodeDialog.h"
#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "framework/DllCallRecord.h"
#include "framework/OneHandleCall.h"
#include "platform/Encoding.h"

namespace sqlnode {

ConnectionStrings accessStrings(const std::string& file, bool withPassword, const std::string& password) {
  ConnectionStrings s;
  s.real = datasheet::accessConnectionString(file, password, withPassword);
  s.masked = datasheet::accessConnectionString(file, "***", withPassword);
  return s;
}

// Both forms share the head, so the database name stays readable in the masked one: "ORCL" gives
// "Provider=MSDAORA;Data Source = ORCL;User ID =***;Password =***".
ConnectionStrings oracleStrings(const std::string& database, const std::string& user, const std::string& password) {
  const std::string head = "Provider=MSDAORA;Data Source = " + database;
  return {head + ";User ID = " + user + ";Password = " + password, head + ";User ID =***;Password =***"};
}

ConnectionStrings odbcStrings(int16_t kind, const std::string& dsn, const std::string& user,
                              const std::string& password) {
  if (kind == datasheet::kDbDb2)
    return {datasheet::db2ConnectionString(dsn, user, password), datasheet::db2ConnectionString(dsn, "***", "***")};
  return {datasheet::odbcConnectionString(dsn, user, password), datasheet::odbcConnectionString(dsn, "***", "***")};
}

void writeParameterFile(const std::string& path, const qelNode* node, const std::string& query,
                        const std::string& maskedConnection) {
  nodedlg::ParameterFileWriter w(path, "##SQL", node);
  // savedQuery looks the query up under this same name, so the two must change together.
  w.block("SQL", query);
  w.maxMemory();
  w.line("DB接続文字列", maskedConnection);
  w.close();
}

std::optional<std::string> savedQuery(const std::string& path) {
  if (infoGetMod::isInfoFile(path)) {
    clsInfoReader reader;
    if (!reader.read_info_file(path)) return std::nullopt;
    return reader.get_full_content_by_name("SQL");
  }
  auto lines = platform::readTextLines(path);
  if (!lines) return std::nullopt;
  std::string query;
  // The break goes before each line but the first, so "SELECT a" and "FROM t" become "SELECT
  // a\r\nFROM t" with no break at the end.
  for (size_t i = 0; i < lines->size(); ++i) query += (i ? "\r\n" : "") + (*lines)[i];
  return query;
}

void fillCallRecord(DllCallRec& rec, const std::string& paramPath, const std::string& connection) {
  fillOneHandleCall(rec, nodedlg::commandLibrary("ImportKit.dll"), "sql_import1", paramPath, connection);
}

}  // namespace sqlnode
