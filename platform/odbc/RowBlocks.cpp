/*
 * Fills per-column buffers from a statement and hands out their cells by row and column. The
 * constructor settles the mode once: either the driver writes whole blocks into bound buffers, or
 * readRow fills the same buffers with one row, so isNull, integer and real work alike in both.
 * Each fetch overwrites the rows of the one before. Only text differs by mode, since a bound text
 * may be cut short and must then be read again while its block is current.
 */
#include "platform/odbc/RowBlocks.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/Encoding.h"
#include "platform/odbc/Odbc.h"

namespace platform::odbc {
namespace {

// The header does without the ODBC types, so the driver is given pointers to int64_t lengths, a
// uint64_t row count and uint16_t statuses; other sizes would make it write outside them.
static_assert(sizeof(SQLLEN) == sizeof(int64_t) && sizeof(SQLULEN) == sizeof(uint64_t));
static_assert(sizeof(SQLUSMALLINT) == sizeof(uint16_t));

// A block has at most kMostRows rows.
constexpr size_t kMostRows = 1024;

// Bytes of a bound text cell: a column's declared size in characters, up to
// four bytes each in UTF-8, within bounds; longer values are read apart.
size_t textWidth(uint64_t declared) {
  if (declared == 0) return 256;
  // The extra byte holds the terminating NUL. A size of 10 gives 41 bytes, 3 gives 13 raised to
  // 16, and 300 gives 1201 cut to 1024.
  return static_cast<size_t>(std::clamp<uint64_t>(declared * 4 + 1, 16, 1024));
}


}  // namespace

RowBlocks::RowBlocks(Statement& statement, const std::vector<Kind>& kinds) : statement_(statement) {
  size_t rowBytes = 0;
  for (size_t c = 0; c < kinds.size(); ++c) {
    Column col;
    col.kind = kinds[c];
    col.width = col.kind == Kind::Text ? textWidth(statement.describe(static_cast<int>(c + 1)).size) : 8;
    rowBytes += col.width + sizeof(int64_t);
    columns_.push_back(std::move(col));
  }
  // The columns are bound when the driver reads a bound column again with
  // SQLGetData (for the texts longer than their buffer); rows come in
  // blocks when it does so on any row of a block, one at a time otherwise.
  SQLUINTEGER extensions = 0;
  if (!columns_.empty() && SQL_SUCCEEDED(SQLGetInfo(statement.connection().handle(), SQL_GETDATA_EXTENSIONS,
                                                    &extensions, sizeof extensions, nullptr)) &&
      (extensions & SQL_GD_BOUND)) {
    // A row costs its cells plus an 8-byte length per column. An integer and a text of 10
    // characters take 16 + 49 = 65 bytes, which would allow 16131 rows and is capped at 1024;
    // twenty texts of 1024 bytes take 20640, giving 50 rows.
    blockRows_ = (extensions & SQL_GD_BLOCK) ? std::clamp<size_t>(kBlockBytes / rowBytes, 1, kMostRows) : 1;
    bindColumns();
  }
  if (!bound_) {
    blockRows_ = 1;
    for (Column& col : columns_) {
      col.width = 8;
      col.data.assign(8, 0);
      col.length.assign(1, 0);
      col.texts.assign(1, {});
    }
  }
}

void RowBlocks::bindColumns() {
  SQLHSTMT stmt = statement_.handle();
  const auto rows = static_cast<SQLULEN>(blockRows_);
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)))
    return;
  SQLULEN taken = 0;
  if (!SQL_SUCCEEDED(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) || taken == 0) return;
  blockRows_ = static_cast<size_t>(std::min<SQLULEN>(taken, rows));  // a driver may take fewer
  status_.assign(blockRows_, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
  for (size_t c = 0; c < columns_.size(); ++c) {
    Column& col = columns_[c];
    // The driver keeps these addresses and writes through them at each SQLFetch, so the vectors
    // must not be resized while bound.
    col.data.assign(col.width * blockRows_, 0);
    col.length.assign(blockRows_, 0);
    const SQLSMALLINT type =
        col.kind == Kind::Integer ? SQL_C_SBIGINT : col.kind == Kind::Real ? SQL_C_DOUBLE : SQL_C_CHAR;
    checkStatementCall(stmt,
          SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), type, col.data.data(), static_cast<SQLLEN>(col.width),
                     reinterpret_cast<SQLLEN*>(col.length.data())),
          "SQLBindCol");
  }
  bound_ = true;
}

RowBlocks::~RowBlocks() {
  if (!bound_) return;
  // The statement outlives the buffers: nothing of them stays with it.
  SQLHSTMT stmt = statement_.handle();
  SQLFreeStmt(stmt, SQL_UNBIND);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
  // Back to one row per fetch, or a later fetch on the statement would still advance by a block.
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
}

size_t RowBlocks::fetch() {
  if (!bound_) {
    if (!statement_.fetch()) return 0;
    readRow();
    return 1;
  }
  SQLHSTMT stmt = statement_.handle();
  fetched_ = 0;
  const SQLRETURN rc = SQLFetch(stmt);
  if (rc == SQL_NO_DATA) return 0;
  checkStatementCall(stmt, rc, "SQLFetch");
  const auto rows = static_cast<size_t>(std::min<uint64_t>(fetched_, blockRows_));
  // SQLFetch can succeed with information although a single row failed, so the statuses are
  // checked too; one bad row rejects the whole block.
  for (size_t r = 0; r < rows; ++r)
    if (status_[r] == SQL_ROW_ERROR) throw Error("SQLFetch", diagnostics(SQL_HANDLE_STMT, stmt));
  return rows;
}

void RowBlocks::readRow() {
  for (size_t c = 0; c < columns_.size(); ++c) {
    Column& col = columns_[c];
    const int column = static_cast<int>(c + 1);
    bool present = false;
    switch (col.kind) {
      case Kind::Integer:
        if (const std::optional<int64_t> v = statement_.integer(column)) {
          std::memcpy(col.data.data(), &*v, 8);
          present = true;
        }
        break;
      case Kind::Real:
        if (const std::optional<double> v = statement_.real(column)) {
          std::memcpy(col.data.data(), &*v, 8);
          present = true;
        }
        break;
      case Kind::Text:
        if (std::optional<std::string> v = statement_.text(column)) {
          col.texts[0] = std::move(*v);
          present = true;
        }
        break;
    }
    // The 8 only marks the cell as present; a null leaves the old value in its buffer, so isNull
    // must be asked first.
    col.length[0] = present ? 8 : SQL_NULL_DATA;
  }
}

bool RowBlocks::isNull(size_t row, size_t column) const { return columns_[column].length[row] == SQL_NULL_DATA; }

int64_t RowBlocks::integer(size_t row, size_t column) const {
  int64_t v = 0;
  std::memcpy(&v, columns_[column].data.data() + row * 8, 8);
  return v;
}

double RowBlocks::real(size_t row, size_t column) const {
  double v = 0;
  std::memcpy(&v, columns_[column].data.data() + row * 8, 8);
  return v;
}

std::string_view RowBlocks::text(size_t row, size_t column) {
  Column& col = columns_[column];
  if (!bound_) return col.texts[0];
  const int64_t length = col.length[row];
  // The driver needs room for the NUL, so in 41 bytes a length of 40 is whole and 41 was cut. A
  // null's negative length fails here too and ends as an empty text through value_or below.
  if (length != SQL_NO_TOTAL && length >= 0 && static_cast<uint64_t>(length) < col.width) {
    const std::string_view bytes(col.data.data() + row * col.width, static_cast<size_t>(length));
    if (platform::isValidUtf8(bytes)) return bytes;
    scratch_ = platform::cp932ToUtf8(bytes);
    return scratch_;
  }
  // Longer than the bound buffer: the whole value, read on its row.
  SQLHSTMT stmt = statement_.handle();
  // SQLSetPos counts rows from 1 and makes SQLGetData read that row; a one-row block is already
  // there.
  if (blockRows_ > 1)
    checkStatementCall(stmt, SQLSetPos(stmt, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE), "SQLSetPos");
  scratch_ = statement_.text(static_cast<int>(column + 1)).value_or(std::string());
  return scratch_;
}

}  // namespace platform::odbc
