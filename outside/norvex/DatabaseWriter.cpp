#include "outside/norvex/DatabaseWriter.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <stdexcept>

namespace norvex {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {}, text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
  return "";
}

// The value after "Name=" of a connection part, or "" when it has another name.
std::string partValue(const std::string& part, const char* name) {
  const size_t n = std::strlen(name);
  if (part.size() >= n && part.compare(0, n, name) == 0) return part.substr(n);
  return "";
}

// A connection value that holds ";" or braces goes in braces (drivers take a
// plain value as it stands, and some do not look up a braced data source).
std::string braced(const std::string& v) {
  if (v.find_first_of(";{}") == std::string::npos && (v.empty() || (v.front() != ' ' && v.back() != ' ')))
    return v;
  std::string out = "{";
  for (char c : v) out += c == '}' ? std::string("}}") : std::string(1, c);
  return out + "}";
}

struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  bool connected = false;
  ~Handles() {
    if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (connected) SQLDisconnect(dbc);
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

}  // namespace

void writeTableToDatabase(const std::vector<std::string>& def, const std::string& tableName,
                          const Table& data) {
  if (def.size() < 8) fail("write_table_to_db: データベース定義の項目が足りません");
  const std::string& kind = def[0];
  if (kind == "access") fail("write_table_to_db: Accessデータベースへの書き込みはできません");
  if (kind != "odbc" && kind != "odbc_mysql")
    fail("write_table_to_db: データベースの種類(" + kind + ")が正しくありません");
  const std::string source = partValue(def[1], "DSN=");
  if (source.empty()) fail("write_table_to_db: データソース名がありません");
  const std::string connection = "DSN=" + braced(source) + ";UID=" + braced(partValue(def[2], "User ID=")) +
                                 ";PWD=" + braced(partValue(def[3], "Password="));
  if (data.empty()) fail("write_table_to_db: 書き込む表がありません");

  // Identifiers: MySQL quotes with back quotes, the others with double quotes.
  const char q = kind == "odbc_mysql" ? '`' : '"';
  auto ident = [&](std::string name) {
    for (size_t p; (p = name.find('.')) != std::string::npos;) name.replace(p, 1, def[4]);
    std::string out(1, q);
    for (char c : name) out += c == q ? std::string(2, q) : std::string(1, c);
    return out + q;
  };
  std::string create = "CREATE TABLE " + ident(tableName) + " (";
  std::string insert = "INSERT INTO " + ident(tableName) + " VALUES (";
  for (int c = 0; c < data.ncol(); ++c) {
    const Kind k = data.kind(c);
    create += (c ? ", " : "") + ident(data.name(c)) + " " + (k == Kind::Int ? def[5] : k == Kind::Real ? def[6] : def[7]);
    insert += c ? ",?" : "?";
  }
  create += ")";
  insert += ")";

  Handles h;
  auto check = [&](SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (!SQL_SUCCEEDED(rc)) fail(std::string("write_table_to_db: ") + what + ": " + diagnostic(type, handle));
  };
  check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env), SQL_HANDLE_ENV, h.env, "ODBC");
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  check(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc), SQL_HANDLE_ENV, h.env, "ODBC");
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  check(SQLDriverConnect(h.dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, out, sizeof out, &outLength,
                         SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, h.dbc, ("データソース(" + source + ")に接続できません").c_str());
  h.connected = true;
  SQLSetConnectAttr(h.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  check(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.stmt), SQL_HANDLE_DBC, h.dbc, "ODBC");
  try {
    check(SQLExecDirect(h.stmt, (SQLCHAR*)create.c_str(), SQL_NTS), SQL_HANDLE_STMT, h.stmt,
          ("表(" + tableName + ")を作成できません").c_str());
    check(SQLPrepare(h.stmt, (SQLCHAR*)insert.c_str(), SQL_NTS), SQL_HANDLE_STMT, h.stmt, "INSERT");
    const int nc = data.ncol();
    std::vector<SQLINTEGER> ints(nc);
    std::vector<double> reals(nc);
    std::vector<std::string> texts(nc);
    std::vector<SQLLEN> lengths(nc);
    const int64_t block = 1 << 16;
    for (int64_t from = 0; from < data.nrow(); from += block) {
      const int64_t to = std::min(data.nrow(), from + block);
      std::vector<ColPtr> cols;
      for (int c = 0; c < nc; ++c) cols.push_back(data.columnRange(c, from, to));
      for (int64_t r = 0; r < to - from; ++r) {
        for (int c = 0; c < nc; ++c) {
          const Column& col = *cols[c];
          SQLRETURN rc;
          if (col.kind == Kind::Int) {
            ints[c] = static_cast<SQLINTEGER>(col.num[r]);
            lengths[c] = 0;
            rc = SQLBindParameter(h.stmt, c + 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &ints[c], 0,
                                  &lengths[c]);
          } else if (col.kind == Kind::Real) {
            reals[c] = col.num[r];
            lengths[c] = 0;
            rc = SQLBindParameter(h.stmt, c + 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &reals[c], 0,
                                  &lengths[c]);
          } else {
            texts[c] = col.str[r];
            lengths[c] = static_cast<SQLLEN>(texts[c].size());
            rc = SQLBindParameter(h.stmt, c + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  std::max<SQLULEN>(1, texts[c].size()), 0, texts[c].data(), lengths[c],
                                  &lengths[c]);
          }
          check(rc, SQL_HANDLE_STMT, h.stmt, "INSERT");
        }
        check(SQLExecute(h.stmt), SQL_HANDLE_STMT, h.stmt,
              ("表(" + tableName + ")に行を書き込めません").c_str());
      }
    }
    check(SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_COMMIT), SQL_HANDLE_DBC, h.dbc, "COMMIT");
  } catch (...) {
    SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_ROLLBACK);
    throw;
  }
}

}  // namespace norvex
