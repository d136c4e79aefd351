/*
 * Gathers rows column by column and sends them through a prepared statement, as parameter arrays
 * where the driver accepts the block size and otherwise with one execution per row. The set calls
 * fill the row numbered rows_, endRow moves on and flushes a full block, and flush passes the rows
 * to send, which binds the buffers afresh and executes. The driver keeps pointers into these
 * buffers until the destructor unbinds them. A last block that is not full goes out only by a call
 * to flush.
 */
#include "platform/odbc/ParamBlocks.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "platform/odbc/Odbc.h"

namespace platform::odbc {

ParamBlocks::ParamBlocks(Statement& statement, const std::vector<Kind>& kinds, size_t blockRows)
    : statement_(statement), blockRows_(std::max<size_t>(blockRows, 1)) {
  for (Kind kind : kinds) {
    Column col;
    col.kind = kind;
    col.length.assign(blockRows_, 0);
    // Only the vectors of the column's own kind get room, so a set call of another kind would
    // index an empty one. Texts take one start more than there are rows: starts[r + 1] is also the
    // end of row r.
    if (kind == Kind::Integer) col.ints.assign(blockRows_, 0);
    else if (kind == Kind::Real) col.reals.assign(blockRows_, 0);
    else col.starts.assign(blockRows_ + 1, 0);
    columns_.push_back(std::move(col));
  }
  // Arrays of parameters, bound by column, when the driver takes the block
  // size as asked; otherwise a row at a time.
  SQLHSTMT stmt = statement_.handle();
  if (blockRows_ > 1 &&
      SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0)) &&
      SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{blockRows_}), 0))) {
    // A driver may report success and still put a size of its own in place of the one asked, so
    // the size is read back.
    SQLULEN taken = 0;
    arrays_ = SQL_SUCCEEDED(SQLGetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, &taken, 0, nullptr)) && taken == blockRows_;
  }
  if (arrays_) {
    status_.assign(blockRows_, SQL_PARAM_UNUSED);
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status_.data(), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed_, 0);
  } else {
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
  }
}

ParamBlocks::~ParamBlocks() {
  // The statement outlives the buffers: nothing of them stays with it.
  SQLHSTMT stmt = statement_.handle();
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  if (!arrays_) return;
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
}

void ParamBlocks::setInteger(size_t column, int32_t value) { columns_[column].ints[rows_] = value; }

void ParamBlocks::setReal(size_t column, double value) { columns_[column].reals[rows_] = value; }

void ParamBlocks::setText(size_t column, std::string_view value) {
  Column& col = columns_[column];
  col.text.insert(col.text.end(), value.begin(), value.end());
  // Each text column needs one call per row, empty texts included, as the next row's text begins
  // where this one ends: "ab", "" and "xyz" give the starts 0, 2, 2, 5.
  col.starts[rows_ + 1] = col.text.size();
}

void ParamBlocks::endRow() {
  if (++rows_ == blockRows_) flush();
}

void ParamBlocks::flush() {
  if (rows_ == 0) return;
  if (arrays_) {
    // A smaller last block: the driver sends only its rows.
    if (rows_ != blockRows_)
      checkStatementCall(statement_.handle(),
            SQLSetStmtAttr(statement_.handle(), SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{rows_}), 0),
            "SQLSetStmtAttr");
    send(0, rows_);
  } else {
    for (size_t r = 0; r < rows_; ++r) send(r, 1);
  }
  // starts[0] stays 0, which fits the emptied text; the other starts are written again by the next
  // block.
  for (Column& col : columns_) col.text.clear();
  rows_ = 0;
}

void ParamBlocks::bind(size_t first, size_t rows) {
  SQLHSTMT stmt = statement_.handle();
  for (size_t c = 0; c < columns_.size(); ++c) {
    Column& col = columns_[c];
    const auto index = static_cast<SQLUSMALLINT>(c + 1);
    // The indicators count from 0 whatever first is: sending row 3 alone binds ints[3] with
    // length[0].
    auto* lengths = reinterpret_cast<SQLLEN*>(col.length.data());
    if (col.kind == Kind::Integer) {
      std::fill_n(col.length.begin(), rows, 0);
      checkStatementCall(stmt, SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &col.ints[first], 0, lengths),
            "SQLBindParameter");
    } else if (col.kind == Kind::Real) {
      std::fill_n(col.length.begin(), rows, 0);
      checkStatementCall(stmt, SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &col.reals[first], 0, lengths),
            "SQLBindParameter");
    } else {
      // Texts in cells of the longest one's width, each with its length.
      size_t width = 1;
      for (size_t r = first; r < first + rows; ++r) width = std::max(width, col.starts[r + 1] - col.starts[r]);
      col.bound.resize(width * rows);
      for (size_t r = 0; r < rows; ++r) {
        const size_t from = col.starts[first + r], n = col.starts[first + r + 1] - from;
        if (n) std::memcpy(col.bound.data() + r * width, col.text.data() + from, n);
        col.length[r] = static_cast<int64_t>(n);
      }
      checkStatementCall(stmt, SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, width, 0, col.bound.data(),
                                   static_cast<SQLLEN>(width), lengths),
            "SQLBindParameter");
    }
  }
}

void ParamBlocks::send(size_t first, size_t rows) {
  bind(first, rows);
  SQLHSTMT stmt = statement_.handle();
  // The states and the count of the block before must not pass for this one's.
  if (arrays_) std::fill_n(status_.begin(), rows, SQL_PARAM_UNUSED);
  processed_ = 0;
  checkStatementCall(stmt, SQLExecute(stmt), "SQL");
  if (!arrays_) return;
  // A driver may go on past a row it refused: every row must have gone in
  // (a driver that keeps no status per row leaves them unused).
  bool whole = processed_ == rows;
  for (size_t r = 0; r < rows && whole; ++r) whole = status_[r] != SQL_PARAM_ERROR;
  if (!whole) throw Error("SQL", diagnostics(SQL_HANDLE_STMT, stmt));
}

}  // namespace platform::odbc
