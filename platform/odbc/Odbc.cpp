/*
 * Wraps the ODBC C calls in objects that own their handles and turns failing return codes into
 * Error with the driver's records. A Connection is given its time-outs, opened by one of several
 * routes, and then used by Statements, which run SQL and read the result row by row. The catalog
 * functions use a Statement of their own and read its rows in the same way. A Statement refers to
 * its Connection and takes its handle from it, so it must be destroyed first. The identifier quote
 * and the schema support are asked of the driver once and then kept.
 */
#include "platform/odbc/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/odbc/ConnectionString.h"

namespace platform::odbc {
namespace {

// Texts from a driver are UTF-8 on this platform; bytes that are not are
// taken as CP932, as the text readers do.
std::string fromDriver(const char* bytes, size_t length) {
  std::string s(bytes, length);
  return platform::isValidUtf8(s) ? s : platform::cp932ToUtf8(s);
}

std::string fromBuffer(const SQLCHAR* buffer) {
  const char* s = reinterpret_cast<const char*>(buffer);
  return fromDriver(s, std::strlen(s));
}

// ODBC declares its input texts as non-const, hence the cast. The pointer holds only while s lives
// unchanged, and callers pass SQL_NTS, so the text ends at its first NUL.
SQLCHAR* sqlText(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

}  // namespace

Error::Error(const std::string& what, std::vector<Diagnostic> diagnostics)
    : std::runtime_error(what), diagnostics_(std::move(diagnostics)) {}

std::string Error::sqlState() const { return diagnostics_.empty() ? "" : diagnostics_.front().state; }

std::string Error::describe() const {
  std::string out = what();
  for (const auto& d : diagnostics_) out += "\n[" + d.state + "] " + d.text;
  return out;
}

std::string Error::recordLines() const {
  std::string text;
  // The line break goes before each record but the first, so none trails at the end.
  for (const auto& d : diagnostics_) text += (text.empty() ? "" : "\n") + ("[" + d.state + "] " + d.text);
  return text.empty() ? what() : text;
}

std::vector<Diagnostic> diagnostics(int16_t handleType, void* handle) {
  std::vector<Diagnostic> out;
  if (!handle) return out;
  // Records are numbered from 1, and the call stops succeeding after the last one. They must be
  // read before the next ODBC call on the same handle, which discards them.
  for (SQLSMALLINT i = 1;; ++i) {
    // The state is five characters and a NUL. A message longer than its buffer is cut, which still
    // counts as success, so the record is kept.
    SQLCHAR state[6] = {}, text[2048] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, text, sizeof text, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    out.push_back({reinterpret_cast<char*>(state), native, fromBuffer(text)});
  }
  return out;
}

std::vector<DataSource> dataSources() {
  SQLHENV env = SQL_NULL_HENV;
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_ERROR)
    throw Error("ODBC環境を作成できません", {});
  // The version must be set before the environment is used for anything else; the driver manager
  // refuses the calls that follow otherwise.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  std::vector<DataSource> out;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[1024], description[1024];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    const SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength);
    if (!SQL_SUCCEEDED(rc)) break;
    // The lengths reported are those of the full texts even when the buffer held only part, so
    // they are capped: a name of 1500 bytes is taken as the 1023 that arrived.
    out.push_back({fromDriver(reinterpret_cast<char*>(name), std::min<size_t>(nameLength, sizeof name - 1)),
                   fromDriver(reinterpret_cast<char*>(description),
                              std::min<size_t>(descriptionLength, sizeof description - 1))});
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

std::string dataSourceDriver(const std::string& dsn) {
  try {
    // The name is compared exactly, case included, and the first match wins.
    for (const auto& source : dataSources())
      if (source.name == dsn) return source.description;
  } catch (const Error&) {
    platform::logCaught("reading the ODBC data sources");
  }
  return "";
}

int16_t adoTypeOf(int16_t sqlType) {
  switch (sqlType) {
    case SQL_SMALLINT: return 2;     // adSmallInt
    case SQL_INTEGER: return 3;      // adInteger
    case SQL_REAL: return 4;         // adSingle
    case SQL_FLOAT:
    case SQL_DOUBLE: return 5;       // adDouble
    case SQL_BIT: return 11;         // adBoolean
    case SQL_TINYINT: return 17;     // adUnsignedTinyInt
    case SQL_BIGINT: return 20;      // adBigInt
    case SQL_DECIMAL:
    case SQL_NUMERIC: return 131;    // adNumeric
    case SQL_GUID: return 72;        // adGUID
    case SQL_BINARY: return 128;     // adBinary
    case SQL_CHAR: return 129;       // adChar
    case SQL_WCHAR: return 130;      // adWChar
    // Drivers may report dates and times by the ODBC 2 code or the ODBC 3 one (SQL_DATE is 9,
    // SQL_TYPE_DATE is 91), so both lead to the same ADO type.
    case SQL_DATE:
    case SQL_TYPE_DATE: return 133;  // adDBDate
    case SQL_TIME:
    case SQL_TYPE_TIME: return 134;  // adDBTime
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return 135;  // adDBTimeStamp
    case SQL_LONGVARCHAR: return 201;     // adLongVarChar
    case SQL_WVARCHAR: return 202;        // adVarWChar
    case SQL_WLONGVARCHAR: return 203;    // adLongVarWChar
    case SQL_VARBINARY: return 204;       // adVarBinary
    case SQL_LONGVARBINARY: return 205;   // adLongVarBinary
    default: return 200;                  // adVarChar
  }
}

// ---- Connection -------------------------------------------------------------

Connection::Connection() {
  SQLHENV env = SQL_NULL_HENV;
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_ERROR)
    throw Error("ODBC環境を作成できません", {});
  // Stored before the next step because diagnostics below reads the environment's records through
  // it.
  env_ = env;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) == SQL_ERROR) {
    // The records belong to the environment handle and must be copied before it is freed. It is
    // freed by hand because the destructor does not run for an object whose constructor throws.
    auto d = diagnostics(SQL_HANDLE_ENV, env_);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    throw Error("ODBC接続を作成できません", std::move(d));
  }
  dbc_ = dbc;
}

Connection::~Connection() {
  // ODBC wants this order: a connected handle cannot be freed, nor an environment that still has a
  // connection handle. open_ is set only after a successful connect, so a failed one is not
  // disconnected.
  if (open_) SQLDisconnect(dbc_);
  if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void Connection::check(short rc, const std::string& what) {
  if (!SQL_SUCCEEDED(rc)) throw Error(what, diagnostics(SQL_HANDLE_DBC, dbc_));
}

void Connection::setTimeouts(int loginSeconds, int querySeconds) {
  // Drivers that have no such settings keep their own; that is no error.
  if (loginSeconds > 0) {
    // ODBC takes a number attribute in the pointer argument itself, not as an address. The login
    // time-out has an effect only when set before connecting.
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginSeconds)), 0);
    SQLSetConnectAttr(dbc_, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginSeconds)), 0);
  }
  // Only noted here; each Statement applies it when constructed, so statements that already exist
  // keep what they had.
  querySeconds_ = querySeconds;
}

void Connection::connect(const std::string& dsn, const std::string& user, const std::string& password) {
  check(SQLConnect(dbc_, sqlText(dsn), SQL_NTS, sqlText(user), SQL_NTS, sqlText(password), SQL_NTS),
        "データソース(" + dsn + ")に接続できません");
  open_ = true;
}

std::string Connection::driverConnect(const std::string& connectionString) {
  return driverConnect(connectionString, "データベースに接続できません");
}

std::string Connection::driverConnect(const std::string& connectionString, const std::string& what) {
  SQLCHAR out[4096] = {};
  SQLSMALLINT outLength = 0;
  // With no window and no prompt the driver connects with what the string holds or fails.
  check(SQLDriverConnect(dbc_, nullptr, sqlText(connectionString), SQL_NTS, out, sizeof out, &outLength,
                         SQL_DRIVER_NOPROMPT),
        what);
  open_ = true;
  // outLength is the full length of the completed string, which may exceed the buffer, so it is
  // held to 0..4095: 5000 gives the first 4095 bytes.
  return std::string(reinterpret_cast<const char*>(out), std::min<size_t>(std::max<SQLSMALLINT>(outLength, 0), sizeof out - 1));
}

void Connection::open(const std::string& anyConnectionString) {
  const ConnectionParts parts = parseConnectionString(anyConnectionString);
  // A string that names a provider and no Access file goes through SQLConnect; the rest are turned
  // into an ODBC string for the driver.
  if (!parts.provider.empty() && !parts.accessFile) {
    // Data source, user and password as the workbench names them.
    connect(parts.dataSource, parts.user, parts.password);
    return;
  }
  driverConnect(toOdbcConnectionString(anyConnectionString));
}

std::string Connection::openCompleted(const std::string& anyConnectionString) {
  const ConnectionParts parts = parseConnectionString(anyConnectionString);
  if (parts.provider.empty() || parts.accessFile) return driverConnect(toOdbcConnectionString(anyConnectionString));
  // Data source, user and password as one ODBC string; a value that string
  // cannot hold (a "}") goes through SQLConnect as open gives it.
  std::string odbcString;
  try {
    // Only the conversion is inside the try. A connection the driver refuses is thrown to the
    // caller and not tried again through SQLConnect.
    odbcString = toOdbcConnectionString(anyConnectionString);
  } catch (const Error&) {
    platform::logCaught("the connection string as one ODBC string");
    connect(parts.dataSource, parts.user, parts.password);
    return "";
  }
  return driverConnect(odbcString, "データソース(" + parts.dataSource + ")に接続できません");
}

std::string Connection::streamingOptions() {
  // The driver's name is that of its library file, which may carry a prefix and a suffix, so the
  // name is searched for inside it.
  const std::string driver = infoText(SQL_DRIVER_NAME);
  if (driver.find("sqlite3odbc") != std::string::npos) return "StepAPI=1";
  // psqlODBC reads a cursor's rows 2,000 at a time (its copy of them stays
  // small; larger reads were not faster on a 5M-row table) and prepares
  // the statement on the server (UseServerSidePrepare, its default).
  if (driver.find("psqlodbc") != std::string::npos) return "UseDeclareFetch=1;Fetch=2000;UseServerSidePrepare=1";
  return "";
}

bool Connection::postgresDriver() {
  try {
    return infoText(SQL_DRIVER_NAME).find("psqlodbc") != std::string::npos;
  } catch (const Error&) {
    platform::logCaught("asking the driver's name");
    return false;
  }
}

std::string Connection::sqliteDatabaseFile() {
  try {
    if (infoText(SQL_DRIVER_NAME).find("sqlite3odbc") == std::string::npos) return "";
    return infoText(SQL_DATABASE_NAME);
  } catch (const Error&) {
    return "";
  }
}

std::string Connection::infoText(uint16_t infoType) {
  SQLCHAR buffer[1024] = {};
  SQLSMALLINT length = 0;
  // An answer longer than the buffer is cut to 1023 bytes without an error, since success with
  // information passes check.
  check(SQLGetInfo(dbc_, infoType, buffer, sizeof buffer, &length), "SQLGetInfo");
  return fromBuffer(buffer);
}

uint32_t Connection::infoNumber(uint16_t infoType) {
  // Meant for information types whose answer is a 32-bit number, such as the SQL_SCHEMA_USAGE
  // mask; text answers go through infoText.
  SQLUINTEGER value = 0;
  check(SQLGetInfo(dbc_, infoType, &value, sizeof value, nullptr), "SQLGetInfo");
  return value;
}

std::string Connection::dbmsName() { return infoText(SQL_DBMS_NAME); }

bool Connection::readOnly() {
  try {
    return infoText(SQL_DATA_SOURCE_READ_ONLY) == "Y";
  } catch (const Error&) {
    return false;
  }
}

std::string Connection::identifierQuote() {
  // Asked once and kept, the fallback included. A driver that fails to answer is given the
  // standard double quote, while an empty answer becomes a blank, ODBC's own sign for a source
  // that has no quoting.
  if (!quote_) {
    try {
      quote_ = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    } catch (const Error&) {
      quote_ = "\"";
    }
    if (quote_->empty()) quote_ = " ";
  }
  return *quote_;
}

std::string Connection::quoteIdentifier(const std::string& part) {
  std::string q = identifierQuote();
  if (q == " ") q = "\"";  // no quote of its own: the standard one
  std::string out = q;
  for (size_t i = 0; i < part.size(); ++i) {
    // The quote may be longer than one byte, so it is compared and skipped as a whole. With a
    // double quote, a"b becomes "a""b".
    if (part.compare(i, q.size(), q) == 0) {
      out += q + q;
      i += q.size() - 1;
    } else {
      out += part[i];
    }
  }
  return out + q;
}

bool Connection::hasSchemas() {
  if (!schemas_) {
    try {
      // The answer is a bit mask of the statements in which a schema may be named; zero means that
      // schemas are not supported.
      schemas_ = infoNumber(SQL_SCHEMA_USAGE) != 0;
    } catch (const Error&) {
      schemas_ = false;
    }
  }
  return *schemas_;
}

std::pair<std::string, std::string> Connection::splitTableName(const std::string& name) {
  const auto dot = name.find('.');
  // The split is at the first dot, so "S.T.U" gives schema "S" and table "T.U". The driver is
  // asked about schemas only when there is a dot.
  if (dot == std::string::npos || !hasSchemas()) return {"", name};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string Connection::quoteTableName(const std::string& name) {
  const auto [schema, table] = splitTableName(name);
  return schema.empty() ? quoteIdentifier(table) : quoteIdentifier(schema) + "." + quoteIdentifier(table);
}

std::vector<TableEntry> Connection::tables() {
  Statement st(*this);
  // Null arguments set no restriction, so tables of every catalog, schema and type are listed.
  st.check(SQLTables(st.stmt_, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), "SQLTables");
  std::vector<TableEntry> out;
  while (st.fetch()) {
    TableEntry e;
    // The positions are fixed by ODBC: catalog, schema, name, type. They are read in rising order
    // because many drivers allow SQLGetData only that way.
    e.catalog = st.text(1);
    e.schema = st.text(2);
    e.name = st.text(3).value_or("");
    e.type = st.text(4).value_or("");
    out.push_back(std::move(e));
  }
  // SQLite keeps its own tables under names beginning "sqlite_" (no user
  // table may have one) and its driver lists them as tables.
  bool sqlite = false;
  try {
    sqlite = dbmsName() == "SQLite";
  } catch (const Error&) {
    // A driver that cannot name its DBMS is taken as another one.
    sqlite = false;
  }
  // Such entries, sqlite_sequence for example, stay in the list and only change their type, so a
  // caller that wants user tables must look at the type.
  if (sqlite)
    for (auto& e : out)
      if (e.name.rfind("sqlite_", 0) == 0) e.type = "SYSTEM TABLE";
  return out;
}

std::vector<ColumnEntry> Connection::columns(const std::string& schema, const std::string& table) {
  Statement st(*this);
  // An empty schema is passed as null, which leaves the schema open; an empty text would ask for
  // tables that have none.
  st.check(SQLColumns(st.stmt_, nullptr, 0, schema.empty() ? nullptr : sqlText(schema),
                      schema.empty() ? 0 : SQL_NTS, sqlText(table), SQL_NTS, nullptr, 0),
           "SQLColumns");
  std::vector<ColumnEntry> out;
  while (st.fetch()) {
    ColumnEntry c;
    // In the result of SQLColumns, column 4 is the name, 5 the SQL type code and 12 the remarks,
    // again read in rising order.
    c.name = st.text(4).value_or("");
    c.sqlType = static_cast<int16_t>(st.integer(5).value_or(0));
    c.remarks = st.text(12);
    out.push_back(std::move(c));
  }
  bool postgres = false;
  try {
    postgres = dbmsName() == "PostgreSQL";
  } catch (const Error&) {
    // A driver that cannot name its DBMS is taken as another one.
    postgres = false;
  }
  if (postgres && !out.empty()) addPostgresComments(schema, table, out);
  return out;
}

// PostgreSQL's ODBC driver leaves REMARKS empty: the column comments are
// read from its catalog, the names bound as parameters.
void Connection::addPostgresComments(const std::string& schema, const std::string& table,
                                     std::vector<ColumnEntry>& columns) {
  Statement st(*this);
  st.prepare(
      "SELECT a.attname, pg_catalog.col_description(a.attrelid, a.attnum) FROM pg_catalog.pg_attribute a "
      "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.relname = ? AND (n.nspname = ? OR (? = '' AND pg_catalog.pg_table_is_visible(c.oid))) "
      "AND a.attnum > 0 AND NOT a.attisdropped");
  // Each of the three markers needs a buffer of its own, and the schema fills two. When it is
  // empty the second marker matches no schema and the third lets in the tables visible on the
  // search path. These strings and lengths must stay unchanged until executePrepared, which reads
  // them.
  std::string name = table, space = schema, space2 = schema;
  int64_t lengths[3] = {};
  st.bindText(1, &name, &lengths[0]);
  st.bindText(2, &space, &lengths[1]);
  st.bindText(3, &space2, &lengths[2]);
  st.executePrepared();
  while (st.fetch()) {
    const std::string column = st.text(1).value_or("");
    const auto comment = st.text(2);
    if (!comment) continue;
    // Only remarks that are missing or empty are filled; a text the driver gave is kept.
    for (auto& c : columns)
      if (c.name == column && (!c.remarks || c.remarks->empty())) c.remarks = comment;
  }
}

void Connection::setAutocommit(bool on) {
  // While this is off, statements collect in a transaction until commit or rollback ends it.
  check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
        "AUTOCOMMIT");
}

void Connection::commit() { check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), "COMMIT"); }

// The return code is not looked at, unlike commit's, so a rollback made while another error is
// handled does not throw over it.
void Connection::rollback() { SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK); }

// ---- Statement --------------------------------------------------------------

Statement::Statement(Connection& connection) : connection_(connection) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // A failed allocation leaves its records on the connection handle, so the connection's check is
  // used and not the statement's own.
  connection.check(SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc_, &stmt), "ODBC");
  stmt_ = stmt;
  if (connection.querySeconds_ > 0)
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(connection.querySeconds_)), 0);
}

Statement::~Statement() {
  // Freeing the handle also closes an open cursor and drops the parameter bindings.
  if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void Statement::check(short rc, const std::string& what) {
  // SQL_NO_DATA passes because under ODBC 3 an UPDATE or DELETE that touches no row returns it.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) throw Error(what, diagnostics(SQL_HANDLE_STMT, stmt_));
}

bool Statement::execute(const std::string& sql) {
  check(SQLExecDirect(stmt_, sqlText(sql), SQL_NTS), "SQL");
  return columnCount() > 0;
}

void Statement::prepare(const std::string& sql) { check(SQLPrepare(stmt_, sqlText(sql), SQL_NTS), "SQL"); }

void Statement::executePrepared() { check(SQLExecute(stmt_), "SQL"); }

void Statement::bindInteger(int index, int32_t* value, int64_t* indicator) {
  // Only the addresses are noted here; value and indicator are read at executePrepared. The caller
  // sets the indicator, SQL_NULL_DATA for NULL. The cast relies on SQLLEN being 64 bits wide.
  check(SQLBindParameter(stmt_, index, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, value, 0,
                         reinterpret_cast<SQLLEN*>(indicator)),
        "SQLBindParameter");
}

void Statement::bindReal(int index, double* value, int64_t* indicator) {
  check(SQLBindParameter(stmt_, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, value, 0,
                         reinterpret_cast<SQLLEN*>(indicator)),
        "SQLBindParameter");
}

void Statement::bindText(int index, std::string* value, int64_t* indicator) {
  *indicator = static_cast<int64_t>(value->size());
  // The size is at least 1 because a driver may refuse a column size of 0; the indicator still
  // says 0 for an empty text. The address and length are those of this moment, so a string changed
  // later must be bound again.
  check(SQLBindParameter(stmt_, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                         std::max<SQLULEN>(1, value->size()), 0, value->data(),
                         static_cast<SQLLEN>(value->size()), reinterpret_cast<SQLLEN*>(indicator)),
        "SQLBindParameter");
}

int Statement::columnCount() {
  SQLSMALLINT n = 0;
  check(SQLNumResultCols(stmt_, &n), "SQLNumResultCols");
  return n;
}

ResultColumn Statement::describe(int column) {
  SQLCHAR name[1024] = {};
  SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  check(SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(column), name, sizeof name, &nameLength, &type, &size,
                       &digits, &nullable),
        "SQLDescribeCol");
  return {fromBuffer(name), type, static_cast<uint64_t>(size), digits};
}

bool Statement::fetch() {
  const SQLRETURN rc = SQLFetch(stmt_);
  // The end must be caught before check, which lets SQL_NO_DATA pass and would make it look like a
  // row.
  if (rc == SQL_NO_DATA) return false;
  check(rc, "SQLFetch");
  return true;
}

std::optional<std::string> Statement::text(int column) {
  std::string out;
  char buffer[4096];
  for (;;) {
    SQLLEN length = 0;
    // Each call gives the next piece, at most 4095 bytes and a NUL, and length is what was left
    // before it. A value of 10000 bytes reports 10000, 5905 and 1810, and is put together from
    // 4095, 4095 and 1810 bytes.
    const SQLRETURN rc = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, buffer, sizeof buffer, &length);
    if (rc == SQL_NO_DATA) break;
    check(rc, "SQLGetData");
    if (length == SQL_NULL_DATA) return std::nullopt;
    // A length equal to the buffer's also means more follows, since the NUL takes one byte.
    // SQL_NO_TOTAL means the driver cannot tell how much is left.
    if (rc == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof buffer))) {
      out.append(buffer, sizeof buffer - 1);  // more follows
      continue;
    }
    out.append(buffer, static_cast<size_t>(length));
    break;
  }
  // Converted only once the pieces are joined, as a cut may fall inside a multibyte character.
  return fromDriver(out.data(), out.size());
}

std::optional<int64_t> Statement::integer(int column) {
  SQLBIGINT value = 0;
  SQLLEN length = 0;
  check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_SBIGINT, &value, sizeof value, &length),
        "SQLGetData");
  // The value stays 0 for NULL, so only the length tells NULL from a real zero.
  if (length == SQL_NULL_DATA) return std::nullopt;
  return static_cast<int64_t>(value);
}

std::optional<double> Statement::real(int column) {
  double value = 0;
  SQLLEN length = 0;
  check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_DOUBLE, &value, sizeof value, &length),
        "SQLGetData");
  if (length == SQL_NULL_DATA) return std::nullopt;
  return value;
}

void checkStatementCall(void* stmt, int16_t rc, const char* what) {
  // The same rule as Statement::check, for code that makes its own ODBC calls on a raw statement
  // handle.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) throw Error(what, diagnostics(SQL_HANDLE_STMT, stmt));
}

}  // namespace platform::odbc
