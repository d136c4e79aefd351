#pragma once
// The SQL node's files and strings without windows: the connection strings
// of the database kinds with their masked forms, the "##SQL" parameter file,
// the query restored from a saved file, and the call record of the run.
#include <cstdint>
#include <optional>
#include <string>

struct DllCallRec;

class qelNode;

namespace sqlnode {

struct ConnectionStrings {
  std::string real;    // handed to the library only (strArg2)
  std::string masked;  // user and password as "***"; the form that is written
};

// Access (39) with or without a password, Oracle (40), ODBC (51), DB2 (68).
ConnectionStrings accessStrings(const std::string& file, bool withPassword, const std::string& password);
ConnectionStrings oracleStrings(const std::string& database, const std::string& user, const std::string& password);
ConnectionStrings odbcStrings(int16_t kind, const std::string& dsn, const std::string& user,
                              const std::string& password);

// Writes "##SQL", the four header lines (of the node; without one, of the
// shared info reader's own fields), "SQL=", the query between "$$$start" and
// "$$$end", "max_memory=" and "DB接続文字列=" with the masked string.
// Throws std::runtime_error when the file cannot be written.
void writeParameterFile(const std::string& path, const qelNode* node, const std::string& query,
                        const std::string& maskedConnection);

// The saved query: a "##" file gives its "SQL" entry as written; an older
// file is the query, its lines joined by CR LF.  nullopt without a file.
std::optional<std::string> savedQuery(const std::string& path);

// The call record of "sql_import1": ImportKit in the command folder, the
// parameter file, the real connection string, one zeroed handle slot.
void fillCallRecord(DllCallRec& rec, const std::string& paramPath, const std::string& connection);

}  // namespace sqlnode
