#pragma once
// Groups of a table's rows by key columns whose values are whole numbers,
// found in one pass over the rows a block at a time, with each group's count
// and the sums, products and extremes of the target columns: each block's
// own, added up in block order (blocks of a fixed size, so the same values on
// any number of threads; the extremes those of the rows one by one).
#include <cstdint>
#include <vector>

#include "outside/norvex/Table.h"

namespace norvex {

// Per group of one target column.
struct RunningStats {
  double sum = 0, product = 1, lowest = 0, highest = 0;
};

struct NumberKeyGroups {
  // Groups in the order of their first row.
  std::vector<double> keys;                        // the key columns' values, one run per group
  std::vector<int64_t> counts;                     // rows per group
  std::vector<std::vector<RunningStats>> targets;  // per target column, per group
  std::vector<int32_t> groupOfRow;                 // filled only when asked for
};

// What to add up for each target column.
struct TargetNeeds {
  bool sum = false, product = false, extremes = false;
};

// False when a key column is text or holds a value that is not a whole
// number below 1e15 in magnitude: grouping by the keys' texts is then not the
// same as grouping by their values, and the caller groups by texts. No key
// column makes one group of every row.  The rows are read and their groups
// found on at most `threads` threads (0: the thread rule of platform::loopThreads; 1:
// on the calling thread alone); every result is the same on any number.
bool groupByNumberKeys(const Table& input, const std::vector<int>& keyColumns, const std::vector<int>& targetColumns,
                       const std::vector<TargetNeeds>& needs, bool withRowGroups, NumberKeyGroups& out,
                       int threads = 0);

}  // namespace norvex
