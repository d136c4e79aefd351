#include "outside/importkit/SheetCompletion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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
    const int count = std::min(kBlock, sheet.row_count() - first);
    if (!sheet.get_column_values(column, first, count, block.data())) return false;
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
  if (parseNumber(cell, v) && fitsType(dslib::kRealColumn, v)) return v;
  return std::numeric_limits<double>::quiet_NaN();
}

bool completeInSheet(dslib::DataSheet& sheet, int column, const ColumnRule& rule) {
  // The detection as a test of an unmissing cell (detect's: a criterion
  // that cannot be read marks nothing more).
  double k = 0;
  const bool criterion = parseNumber(rule.criterion, k);
  bool byDistance = false, byValue = false;
  double mean = 0, limit = 0;
  if ((rule.detection == Detection::StdDev || rule.detection == Detection::MeanDev) && criterion) {
    double sum = 0;
    size_t m = 0;
    const bool read = eachBlock(sheet, column, [&](double* v, int n) {
      for (int i = 0; i < n; ++i)
        if (!std::isnan(v[i])) sum += v[i], ++m;
      return false;
    });
    if (!read) return false;
    if (m > 0) {
      mean = sum / static_cast<double>(m);
      double spread = 0;
      const bool square = rule.detection == Detection::StdDev;
      const bool again = eachBlock(sheet, column, [&](double* v, int n) {
        for (int i = 0; i < n; ++i) {
          if (std::isnan(v[i])) continue;
          const double d = v[i] - mean;
          spread += square ? d * d : std::fabs(d);
        }
        return false;
      });
      if (!again) return false;
      spread /= static_cast<double>(m);
      if (square) spread = std::sqrt(spread);
      limit = k * spread;
      byDistance = true;
    }
  } else if (rule.detection == Detection::User && criterion) {
    byValue = true;
  }
  const auto missing = [&](double v) {
    return std::isnan(v) || (byDistance && std::fabs(v - mean) > limit) || (byValue && v == k);
  };
  // The fill: complete's statistic of the unmarked cells, 0 when none.
  double fill = 0;
  if (rule.completion == Completion::User) {
    if (!parseNumber(rule.userValue, fill)) fill = 0;
  } else {
    double sum = 0, best = 0;
    size_t kept = 0;
    const bool read = eachBlock(sheet, column, [&](double* v, int n) {
      for (int i = 0; i < n; ++i) {
        if (missing(v[i])) continue;
        if (kept++ == 0) best = v[i];
        else if (rule.completion == Completion::Max ? best < v[i] : v[i] < best) best = v[i];
        sum += v[i];
      }
      return false;
    });
    if (!read) return false;
    if (kept > 0) fill = rule.completion == Completion::Mean ? sum / static_cast<double>(kept) : best;
  }
  return eachBlock(sheet, column, [&](double* v, int n) {
    bool changed = false;
    for (int i = 0; i < n; ++i)
      if (missing(v[i])) v[i] = fill, changed = true;
    return changed;
  });
}

}  // namespace importkit
