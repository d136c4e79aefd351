#pragma once
// DBDriver: the workbench's one way to its databases for the dialogs: the
// ODBC data sources of the machine, connection checks, the tables of an
// Access file or a data source, a table's columns, types and row count, its
// column remarks, and a new table.  No state is kept between calls: each call
// opens and closes its own connection.
//
// Stand-alone, the lists and the table information are written by the local
// writers into a temporary hand-over file that is then read; in the
// client/server package the server's writer makes the file and it is
// fetched.  Members ending in "Local" always work on this machine.
//
// List results (data sources, tables, the names and types of
// getTableInfoOnODBC) count from 1: element 0 is unused.  The column arrays of
// makeTableOnODBC and the remarks of getColumnCatalogOnODBC count from 0.
#include <cstdint>
#include <string>
#include <vector>

namespace datasheet {

// Database kinds by the node kind of the database node.
inline constexpr int16_t kDbAccess = 39;
inline constexpr int16_t kDbOracle = 40;
inline constexpr int16_t kDbOdbc = 51;
inline constexpr int16_t kDbDb2 = 68;

// The driver whose data sources are the DB2 databases.
inline constexpr const char* kDb2DriverName = "IBM DB2 ODBC DRIVER";

// Connection strings of the database kinds.
std::string odbcConnectionString(const std::string& dsn, const std::string& user, const std::string& password);
std::string db2ConnectionString(const std::string& dsn, const std::string& user, const std::string& password);
std::string accessConnectionString(const std::string& file, const std::string& password, bool withPassword);

class DBDriver {
 public:
  std::string getSQLDataSourceDriverName(const std::string& dsnName);
  bool getSQLDataSourceList(int16_t& nDataSource, std::vector<std::string>& dataSource, int16_t dtype);
  bool getTableListOnODBC(const std::string& dataSourceName, const std::string& userName,
                          const std::string& password, int16_t& nTable, std::vector<std::string>& tableList);
  bool getTableListOnDB2(const std::string& dataSourceName, const std::string& userName,
                         const std::string& password, int16_t& nTable, std::vector<std::string>& tableList);
  bool openCheckODBC(const std::string& dataSourceName, const std::string& userName, const std::string& password);
  bool openCheckDB2(const std::string& dataSourceName, const std::string& userName, const std::string& password);
  bool getTableInfoOnODBC(const std::string& connectionStr, const std::string& tableName, int32_t& nCol,
                          int32_t& nRow, std::vector<std::string>& colname, std::vector<int16_t>& colType);
  bool getTableInfoOnODBCLocal(const std::string& connectionStr, const std::string& tableName,
                               const std::string& outputFilePath);
  // The statement whose result describes a table's columns without a row.
  static std::string columnListingSql(const std::string& quotedTable);
  bool needPasswordOnAccessFile(const std::string& fileName);
  bool getTableListOnAccessFile(const std::string& fileName, const std::string& passwd, int16_t& nTable,
                                std::vector<std::string>& tableList);
  bool makeTableOnODBC(const std::string& dsn, const std::string& tName, const std::string& uname,
                       const std::string& passwd, int32_t nCols, const std::vector<int16_t>& colType,
                       const std::vector<std::string>& colname);
  bool makeTableOnODBCLocal(const std::string& dsn, const std::string& tName, const std::string& uname,
                            const std::string& passwd, int32_t nCols, const std::vector<int16_t>& colType,
                            const std::vector<std::string>& colname);
  bool getColumnCatalogOnODBC(const std::string& dsn, const std::string& tName, const std::string& uname,
                              const std::string& passwd, int32_t nCols, std::vector<std::string>& remarks);
  bool getColumnCatalogOnODBCLocal(const std::string& dsn, const std::string& tName, const std::string& uname,
                                   const std::string& passwd, int32_t nCols, std::vector<std::string>& remarks);

  // The local writers of the hand-over files (what the server runs for a
  // client).
  bool writeSQLDataSourceList(const std::string& listFile, int16_t dtype);
  bool writeTableListOnODBC(const std::string& dataSourceName, const std::string& userName,
                            const std::string& password, const std::string& listFile);
  bool writeTableListOnAccessFile(const std::string& fileName, const std::string& passwd,
                                  const std::string& listFile);
};

// The statement makeTableOnODBCLocal executes for a source whose longest
// character literal is maxLiteral (0 or above 1024 counts as 1024); names
// quoted with the source's quote character.
std::string createTableStatement(const std::string& quotedTable, const std::vector<std::string>& quotedColumns,
                                 const std::vector<int16_t>& colType, uint32_t maxLiteral);

}  // namespace datasheet
