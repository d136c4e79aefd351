#include "outside/norvex/DatabaseWriter.h"

#include "platform/odbc/DbCredentials.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/ParamBlocks.h"
#include "platform/odbc/SqliteWrite.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace norvex {

namespace odbc = platform::odbc;

namespace {

// Rows a SQLite INSERT takes at once.
constexpr int kRowsPerInsert = 256;

// The value after "Name=" of a connection part, or "" when it has another name.
std::string partValue(const std::string& part, const char* name) {
  const size_t n = std::strlen(name);
  if (part.size() >= n && part.compare(0, n, name) == 0) return part.substr(n);
  return "";
}

// "write_table_to_db: <what>: <state> <text>" of the first diagnostic.
[[noreturn]] void failWith(const std::string& what, const odbc::Error& e) {
  std::string text = "write_table_to_db: " + what + ": ";
  if (!e.diagnostics().empty()) text += e.diagnostics().front().state + " " + e.diagnostics().front().text;
  else text += e.what();
  fail(text);
}

}  // namespace

void writeTableToDatabase(const std::vector<std::string>& def, const std::string& tableName, const Table& data,
                          WritePath path) {
  if (def.size() < 8) fail("write_table_to_db: データベース定義の項目が足りません");
  const std::string& kind = def[0];
  if (kind == "access") fail("write_table_to_db: Accessデータベースへの書き込みはできません");
  if (kind != "odbc" && kind != "odbc_mysql")
    fail("write_table_to_db: データベースの種類(" + kind + ")が正しくありません");
  const std::string source = partValue(def[1], "DSN=");
  if (source.empty()) fail("write_table_to_db: データソース名がありません");
  if (data.empty()) fail("write_table_to_db: 書き込む表がありません");

  // Identifiers: MySQL quotes with back quotes, the others with double
  // quotes.  The table is named as given; "." in column names is replaced.
  const char q = kind == "odbc_mysql" ? '`' : '"';
  auto ident = [&](const std::string& name) {
    std::string out(1, q);
    for (char c : name) out += c == q ? std::string(2, q) : std::string(1, c);
    return out + q;
  };
  auto columnIdent = [&](std::string name) {
    for (size_t p = 0; (p = name.find('.', p)) != std::string::npos; p += def[4].size()) name.replace(p, 1, def[4]);
    return ident(name);
  };
  std::string create = "CREATE TABLE " + ident(tableName) + " (";
  std::string values = "(";  // one row's parameters
  for (int c = 0; c < data.ncol(); ++c) {
    const Kind k = data.kind(c);
    create += (c ? ", " : "") + columnIdent(data.name(c)) + " " +
              (k == Kind::Int ? def[5] : k == Kind::Real ? def[6] : def[7]);
    values += c ? ",?" : "?";
  }
  create += ")";
  values += ")";
  const std::string insert = "INSERT INTO " + ident(tableName) + " VALUES " + values;

  std::unique_ptr<odbc::Connection> db;
  try {
    db = std::make_unique<odbc::Connection>();
    // A script without the password: the user's credentials hold it.
    const std::string user = partValue(def[2], "User ID=");
    std::string password = partValue(def[3], "Password=");
    if (password.empty()) password = platform::dbcred::lookup(source, user).value_or("");
    db->connect(source, user, password);
  } catch (const odbc::Error& e) {
    failWith("データソース(" + source + ")に接続できません", e);
  }
  try {
    db->setAutocommit(false);
  } catch (const odbc::Error& e) {
    failWith("ODBC", e);
  }
  std::string step = "表(" + tableName + ")を作成できません";
  const int nc = data.ncol();
  // A SQLite data source's file is written with SQLite itself: its driver
  // would prepare the INSERT again for every row.
  std::unique_ptr<odbc::SqliteWrite> lite;
  if (path == WritePath::Fastest) lite = odbc::SqliteWrite::open(db->sqliteDatabaseFile());
  // SQLite takes the rows a block at a time, in one INSERT of many value
  // lists: its work per statement (cursor, record buffer, halt) is paid once
  // a block.  The table's column blocks hold whole INSERT blocks, so each
  // INSERT's texts stay alive until it runs.
  const int perInsert = lite ? std::max(1, std::min(kRowsPerInsert, lite->maxParameters() / std::max(nc, 1))) : 1;
  const int64_t block = (int64_t{1} << 16) / perInsert * perInsert;
  // Every row in column order, block by block of the table's columns.
  auto eachRow = [&](auto&& put) {
    for (int64_t from = 0; from < data.nrow(); from += block) {
      const int64_t to = std::min(data.nrow(), from + block);
      std::vector<ColPtr> cols;
      for (int c = 0; c < nc; ++c) cols.push_back(data.columnRange(c, from, to));
      for (int64_t r = 0; r < to - from; ++r) put(cols, r);
    }
  };

  if (lite) {
    // "INSERT ... VALUES (?,...),(?,...)" of so many rows.
    auto insertOf = [&](int rows) {
      std::string sql = insert;
      sql.reserve(insert.size() + (values.size() + 1) * size_t(rows));
      for (int r = 1; r < rows; ++r) sql.append(",").append(values);
      return sql;
    };
    try {
      lite->begin();
      lite->execute(create);
      step = "INSERT";
      int stmtRows = static_cast<int>(std::min<int64_t>(perInsert, data.nrow()));
      lite->prepare(insertOf(stmtRows));
      step = "表(" + tableName + ")に行を書き込めません";
      int64_t done = 0;
      int inStmt = 0;
      eachRow([&](const std::vector<ColPtr>& cols, int64_t r) {
        if (inStmt == 0 && data.nrow() - done < stmtRows) {
          stmtRows = static_cast<int>(data.nrow() - done);
          lite->prepare(insertOf(stmtRows));
        }
        const int first = inStmt * nc + 1;
        for (int c = 0; c < nc; ++c) {
          const Column& col = *cols[c];
          if (col.kind == Kind::Int) lite->bindInteger(first + c, static_cast<int32_t>(col.num[r]));
          else if (col.kind == Kind::Real) lite->bindReal(first + c, col.num[r]);
          else lite->bindText(first + c, col.str[r]);
        }
        ++done;
        if (++inStmt == stmtRows) {
          lite->insertRows();
          inStmt = 0;
        }
      });
      step = "COMMIT";
      lite->commit();
    } catch (const odbc::Error& e) {
      lite->rollback();
      failWith(step, e);
    }
    return;
  }

  try {
    odbc::Statement st(*db);
    st.execute(create);
    step = "INSERT";
    st.prepare(insert);
    std::vector<odbc::ParamBlocks::Kind> kinds;
    for (int c = 0; c < nc; ++c)
      kinds.push_back(data.kind(c) == Kind::Int    ? odbc::ParamBlocks::Kind::Integer
                      : data.kind(c) == Kind::Real ? odbc::ParamBlocks::Kind::Real
                                                   : odbc::ParamBlocks::Kind::Text);
    // The rows go in blocks of parameter arrays, one driver call a block.
    odbc::ParamBlocks rows(st, kinds);
    step = "表(" + tableName + ")に行を書き込めません";
    eachRow([&](const std::vector<ColPtr>& cols, int64_t r) {
      for (int c = 0; c < nc; ++c) {
        const Column& col = *cols[c];
        if (col.kind == Kind::Int) rows.setInteger(c, static_cast<int32_t>(col.num[r]));
        else if (col.kind == Kind::Real) rows.setReal(c, col.num[r]);
        else rows.setText(c, col.str[r]);
      }
      rows.endRow();
    });
    rows.flush();
    step = "COMMIT";
    db->commit();
  } catch (const odbc::Error& e) {
    db->rollback();
    failWith(step, e);
  }
}

}  // namespace norvex
