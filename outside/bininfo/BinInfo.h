#pragma once
// The histogram library behind the grouping dialog's numeric page: equal-width
// bin counts of a numeric column, the split points of an equal-count
// division and the row counts of given intervals.  The computations work on
// the column's values; BinInfoExport.cpp reads them from the sheet handed
// over by the node-run server.
#include <cstdint>
#include <optional>
#include <vector>

namespace dslib {
class DataSheet;
}

namespace bininfo {

struct Histogram {
  double maximum = 0;
  double minimum = 0;
  int32_t largest = 0;          // the highest bin count
  std::vector<int32_t> counts;  // rows per bin
};

// k equal-width bins over [minimum, maximum]; a value belongs to the bin whose
// lower edge minimum + i * (maximum - minimum) / k it reaches, the last bin is
// closed on the right.  A column of one value puts every row into bin 0.
// Nothing for no values or k < 1.
std::optional<Histogram> numberInfo(const std::vector<double>& values, int32_t k);

// The g - 1 split points of an equal-count division into g groups, ascending:
// split point i is the smallest value with at least i * R / g of the R values
// at or below it.  Nothing for no values or g < 1.
std::optional<std::vector<double>> equalBlockInfo(std::vector<double> values, int32_t g);

// Per interval (bounds: lower 1, upper 1, lower 2, ...) the number of values
// v with lower <= v < upper.
std::vector<int32_t> counterInfo(const std::vector<double>& values, const std::vector<double>& bounds);

// The values of a numeric column (integer or real) in row order; false for
// a string column, a column index outside the sheet or a failed read.
bool columnValues(dslib::DataSheet& sheet, int32_t column, std::vector<double>& out);

}  // namespace bininfo
