#pragma once
// The last step of the external sort on several threads: the sorted runs on
// disk cut at the same keys into ranges, each range's rows read from every
// run and ordered on a thread of its own, the ranges appended in key order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
}

namespace pellmond {

class KeyCoder;

struct RunFile {
  std::string path;  // rows of the sheet's row width in key order
  int64_t rows = 0;
};

enum class RangeMerge { merged, unsplit, failed };

// Appends the rows of the runs to `out` in key order, equal keys in run
// order (the runs hold consecutive row ranges of the input, so equal rows
// keep their input order), as the one-row-at-a-time merge does.  Ranges
// hold about rangeRows rows; `unsplit` (nothing appended) when one would hold
// more than twice that (one key's rows too many), `failed` when a run cannot
// be read or a row appended.  tick(n) after every n rows appended.
RangeMerge mergeRunRanges(const std::vector<RunFile>& runs, int width, const KeyCoder& coder, int64_t rangeRows,
                          int threads, dslib::DataSheet& out, const std::function<void(int64_t)>& tick);

}  // namespace pellmond
