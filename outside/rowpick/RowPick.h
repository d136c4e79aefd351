#pragma once
// The row selector of module loops over binary data-sheet files (".qdt"):
// one row cut out as a table of its own, a step table with the step number
// added in front, and the step tables of a loop joined in list order.  Each
// table is read through a paged data sheet, so tables larger than the memory
// budget pass row by row.  The budget is given in megabytes (the data-sheet
// library's budget rule).
#include <cstdint>
#include <string>

namespace rowpick {

// The name of the column that callAddRowNumber puts in front.
inline constexpr const char* kStepColumn = "ループ番号";

// Rows of the table; -1 when it cannot be read.
int32_t rowCount(const std::string& qdtPath, int64_t budget);
// Writes row `row` (1-based) of `in` as a table of one row to `out`: the
// same columns and types, and the same string lists, so that the row's
// category codes stay those of the whole table.  False with `error` set.
bool pickRow(const std::string& in, const std::string& out, int32_t row, int64_t budget, std::string& error);
// Writes `in` with an integer column kStepColumn in front holding `step` on
// every row; the row count, or -1 on failure.
int32_t addRowNumber(const std::string& in, const std::string& out, int32_t step, int64_t budget);
// Joins the tables named in the list file (one path a line) in list order
// into `out`.  The tables must have the same column names and types.  On
// failure nothing is written to `out` and "<listFile>.crsor.ans.tmp" holds
// the reason on its first line.
bool collectResult(const std::string& listFile, int32_t totalRows, const std::string& out, int64_t budget);

}  // namespace rowpick
