#include "outside/bininfo/BinInfo.h"

#include <algorithm>
#include <cmath>

#include "plugins/dslib/DataSheet.h"

namespace bininfo {

std::optional<Histogram> numberInfo(const std::vector<double>& values, int32_t k) {
  if (values.empty() || k < 1) return std::nullopt;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  Histogram h;
  h.minimum = *lo;
  h.maximum = *hi;
  h.counts.assign(k, 0);
  const double width = (h.maximum - h.minimum) / k;
  auto edge = [&](int32_t i) { return h.minimum + i * width; };
  for (double v : values) {
    int32_t i = 0;
    if (width > 0) {
      i = static_cast<int32_t>(std::clamp(std::floor((v - h.minimum) / width), 0.0, double(k - 1)));
      // The division may land one bin off at an edge: the edges the dialog
      // shows decide.
      if (i > 0 && v < edge(i)) --i;
      else if (i + 1 < k && v >= edge(i + 1)) ++i;
    }
    ++h.counts[i];
  }
  h.largest = *std::max_element(h.counts.begin(), h.counts.end());
  return h;
}

std::optional<std::vector<double>> equalBlockInfo(std::vector<double> values, int32_t g) {
  if (values.empty() || g < 1) return std::nullopt;
  const int64_t rows = static_cast<int64_t>(values.size());
  std::vector<double> points;
  auto from = values.begin();
  for (int64_t i = 1; i < g; ++i) {
    // The smallest value with at least ceil(i * R / g) values at or below it
    // is the value of that rank in ascending order.
    const int64_t rank = (i * rows + g - 1) / g;
    auto at = values.begin() + (rank - 1);
    std::nth_element(from, at, values.end());
    points.push_back(*at);
    from = at;  // later ranks lie at or after this one
  }
  return points;
}

std::vector<int32_t> counterInfo(const std::vector<double>& values, const std::vector<double>& bounds) {
  const size_t r = bounds.size() / 2;
  std::vector<int32_t> counts(r, 0);
  for (double v : values)
    for (size_t i = 0; i < r; ++i)
      if (bounds[2 * i] <= v && v < bounds[2 * i + 1]) ++counts[i];
  return counts;
}

bool columnValues(dslib::DataSheet& sheet, int32_t column, std::vector<double>& out) {
  if (column < 0 || column >= sheet.column_count()) return false;
  const int type = sheet.column_type(column);
  if (type != dslib::kIntegerColumn && type != dslib::kRealColumn) return false;
  const int rows = sheet.row_count();
  out.clear();
  out.reserve(rows);
  for (int row = 0; row < rows; ++row) {
    if (type == dslib::kIntegerColumn) {
      int32_t v = 0;
      if (!sheet.get_int_cell(row, column, &v)) return false;
      out.push_back(v);
    } else {
      double v = 0;
      if (!sheet.get_real_cell(row, column, &v)) return false;
      out.push_back(v);
    }
  }
  return true;
}

}  // namespace bininfo
