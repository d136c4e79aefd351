/*
 * Fills a real column's missing cells in place, once its rows are in the sheet. completesInSheet
 * tells which rules can go this way, and sheetCell turns a text into its cell. completeInSheet
 * settles marks and fill value through read-only passes, then writes in one last pass.
 */
#include "outside/importkit/SheetCompletion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "outside/importkit/NumberStatistics.h"
#include "plugins/dslib/DataSheet.h"

namespace importkit {
namespace {

constexpr int kBlock = 1 << 16;  // rows read at a time

// Calls visit(value, row) for each cell of the column in order, a block at a
// time; a visit returning a changed block writes it back.
template <typename Visit>
bool eachBlock(dslib::DataSheet& sheet, int column, Visit visit) {
  std::vector<double> block(static_cast<size_t>(std::min(kBlock, std::max(sheet.row_count(), 1))));
  for (int first = 0; first < sheet.row_count(); first += kBlock) {
    // The last block may be short: 70000 rows come as 65536 and then 4464.
    const int count = std::min(kBlock, sheet.row_count() - first);
    if (!sheet.get_column_values(column, first, count, block.data())) return false;
    // Blocks written before a failure stay changed.
    if (visit(block.data(), count) && !sheet.set_column_values(column, first, count, block.data())) return false;
  }
  return true;
}

}  // namespace

bool completesInSheet(const ColumnRule& rule) {
  if (rule.type != dslib::kRealColumn) return false;
  const bool detection = rule.detection != Detection::Frequency;
  const bool completion = rule.completion == Completion::Mean || rule.completion == Completion::Max ||
                          rule.completion == Completion::Min || rule.completion == Completion::User;
  return detection && completion;
}

double sheetCell(const std::string& cell) {
  double v = 0;
  // A number that parses but does not fit a real column becomes NaN too.
  if (parseNumber(cell, v) && fitsType(dslib::kRealColumn, v)) return v;
  return std::numeric_limits<double>::quiet_NaN();
}

bool completeInSheet(dslib::DataSheet& sheet, int column, const ColumnRule& rule) {
  const auto each = [&](auto visit) {
    return eachBlock(sheet, column, [&](double* v, int n) {
      visit(v, n);
      // False keeps the statistics passes from writing back.
      return false;
    });
  };
  NumberMarks marks;
  double fill = 0;
  // The fill value depends on the marks, and both must be settled before cells change.
  if (!numberMarks(rule, each, marks) || !numberFill(rule, marks, each, fill)) return false;
  return eachBlock(sheet, column, [&](double* v, int n) {
    bool changed = false;
    for (int i = 0; i < n; ++i)
      if (marks.missing(v[i])) v[i] = fill, changed = true;
    return changed;
  });
}

}  // namespace importkit
