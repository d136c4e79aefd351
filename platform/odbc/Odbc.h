#pragma once
// The database layer of the system: unixODBC handles with their diagnostics,
// the data sources of the machine, connections, statements and result sets,
// the catalog (tables, columns) and identifiers quoted with the source's own
// quote character.  Every call that fails throws odbc::Error with the
// driver's diagnostic records.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::odbc {

struct Diagnostic {
  std::string state;  // SQLSTATE, five characters
  int32_t native = 0;
  std::string text;
};

class Error : public std::runtime_error {
 public:
  Error(const std::string& what, std::vector<Diagnostic> diagnostics);
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  // The first record's SQLSTATE ("" without records).
  std::string sqlState() const;
  // "what: [state] text" for every record, one a line.
  std::string describe() const;
  // "[state] text" for every record, one a line; what() without records.
  std::string recordLines() const;

 private:
  std::vector<Diagnostic> diagnostics_;
};

// SQLSTATE of a refused login (wrong user or password).
inline constexpr const char* kLoginRefused = "28000";
// SQLSTATE of the driver manager's "Data source name not found".
inline constexpr const char* kDataSourceNotFound = "IM002";

struct DataSource {
  std::string name;
  std::string description;  // the driver's name
};
// The user and system data sources, in the driver manager's order.
std::vector<DataSource> dataSources();
// The driver's name of the data source dsn; "" when there is none of that
// name or the list cannot be read (that failure is logged).
std::string dataSourceDriver(const std::string& dsn);

struct TableEntry {
  std::optional<std::string> catalog, schema;  // nullopt for a NULL column
  std::string name;
  std::string type;  // TABLE_TYPE: "TABLE", "VIEW", "SYSTEM TABLE", ...
};

struct ColumnEntry {
  std::string name;
  int16_t sqlType = 0;
  std::optional<std::string> remarks;
};

struct ResultColumn {
  std::string name;
  int16_t sqlType = 0;
  uint64_t size = 0;
  int16_t digits = 0;
};

class Connection;

// One statement of a connection; freed with the object.
class Statement {
 public:
  explicit Statement(Connection& connection);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Runs a statement as written; false when it gives no result set.
  bool execute(const std::string& sql);
  void prepare(const std::string& sql);
  // Runs the prepared statement with the parameters bound now.
  void executePrepared();
  // Parameters (1-based) of a prepared statement, bound to the caller's
  // storage, which must live until executePrepared.
  void bindInteger(int index, int32_t* value, int64_t* indicator);
  void bindReal(int index, double* value, int64_t* indicator);
  void bindText(int index, std::string* value, int64_t* indicator);

  int columnCount();
  ResultColumn describe(int column);  // 1-based
  // The next row; false at the end.
  bool fetch();
  // The cell of the current row; nullopt for NULL.  A column is read once.
  std::optional<std::string> text(int column);
  std::optional<int64_t> integer(int column);
  std::optional<double> real(int column);

  void* handle() const { return stmt_; }
  Connection& connection() const { return connection_; }

 private:
  void check(short rc, const std::string& what);
  Connection& connection_;
  void* stmt_ = nullptr;
  friend class Connection;
};

class Connection {
 public:
  Connection();  // an environment of ODBC version 3 and a connection handle
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Login and query time-outs in seconds (0 = the driver's default); set
  // before opening.
  void setTimeouts(int loginSeconds, int querySeconds);
  // SQLConnect with data source, user and password.
  void connect(const std::string& dsn, const std::string& user, const std::string& password);
  // SQLDriverConnect without a prompt; the connection string the driver
  // completed (its settings as it connected; held in memory only, it may
  // hold the password).
  std::string driverConnect(const std::string& connectionString);
  // A connection string of the workbench's forms (connectionString.h) or an
  // ODBC one.
  void open(const std::string& anyConnectionString);
  // As open, through SQLDriverConnect where the string can be given to it
  // (a data source, user and password as one ODBC string, told as connect
  // tells a failure), and the connection string the driver completed; ""
  // where the connection was made through SQLConnect.
  std::string openCompleted(const std::string& anyConnectionString);
  // The driver options under which a result is read row by row, for the
  // driver of an open connection: the SQLite and PostgreSQL drivers read a
  // whole result into memory before its first row unless told otherwise.
  // Empty for other drivers.
  std::string streamingOptions();
  // The database file of a connection through the SQLite ODBC driver, as
  // the driver opened it; "" for other drivers (or when the driver does
  // not say).
  std::string sqliteDatabaseFile();
  // True for a connection through psqlODBC, PostgreSQL's driver.
  bool postgresDriver();
  bool isOpen() const { return open_; }

  std::string infoText(uint16_t infoType);
  uint32_t infoNumber(uint16_t infoType);
  std::string dbmsName();
  bool readOnly();
  // The source's identifier quote character (blank when it has none).
  std::string identifierQuote();
  // A name part quoted, the quote doubled inside.
  std::string quoteIdentifier(const std::string& part);
  // A table name as the workbench writes it: "S.T" is schema S, table T on a
  // source with schemas; otherwise the whole text is one name.
  std::string quoteTableName(const std::string& name);
  bool hasSchemas();
  // Splits "S.T" as quoteTableName does (schema "" when none).
  std::pair<std::string, std::string> splitTableName(const std::string& name);

  std::vector<TableEntry> tables();
  std::vector<ColumnEntry> columns(const std::string& schema, const std::string& table);

  // Transactions (autocommit is on after opening).
  void setAutocommit(bool on);
  void commit();
  void rollback();

  void* handle() const { return dbc_; }
  void* environment() const { return env_; }

 private:
  void check(short rc, const std::string& what);
  std::string driverConnect(const std::string& connectionString, const std::string& what);
  void addPostgresComments(const std::string& schema, const std::string& table, std::vector<ColumnEntry>& columns);
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  bool open_ = false;
  int querySeconds_ = 0;
  std::optional<std::string> quote_;
  std::optional<bool> schemas_;
  friend class Statement;
};

// The diagnostic records of a handle (type SQL_HANDLE_ENV/DBC/STMT).
std::vector<Diagnostic> diagnostics(int16_t handleType, void* handle);

// Throws Error(what) with a statement handle's diagnostics unless the call's
// return code rc succeeded or is SQL_NO_DATA.
void checkStatementCall(void* stmt, int16_t rc, const char* what);

// The ADO data-type code of an ODBC SQL type, as the table-information file
// carries it (INTEGER 3, BIGINT 20, DOUBLE 5, NUMERIC 131, VARCHAR 200, ...).
int16_t adoTypeOf(int16_t sqlType);

}  // namespace platform::odbc
