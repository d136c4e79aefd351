#pragma once
// The rules of a real column completed in the sheet the rows were streamed
// into: a missing cell (empty or unreadable) is written as NaN, which no
// read value is, and the statistics the rule needs are taken from the sheet
// a block of rows at a time, so the import holds no more than the sheet
// whatever the number of rows.  The results are those of applyRules, to
// the bit: every sum runs over the same cells in the same order.
#include <cstdint>

#include "outside/importkit/ColumnRules.h"

namespace dslib {
class DataSheet;
}

namespace importkit {

// A real column whose detection needs no text counts and whose completion
// is the mean, the largest, the smallest or the user value of its cells
// (no row dropped, no median).
bool completesInSheet(const ColumnRule& rule);
// The cell a streamed real column of such a rule takes: the value, or NaN
// for a missing cell.
double sheetCell(const std::string& cell);
// Marks and fills the column's cells in the sheet; false when the sheet
// could not be read or written.
bool completeInSheet(dslib::DataSheet& sheet, int column, const ColumnRule& rule);

}  // namespace importkit
