#pragma once
// Stable external merge sort of a data sheet by several keys: numbers by
// value, texts by their UTF-8 bytes, each key ascending or descending.  Rows
// are sorted in runs that fit the memory budget; runs beyond the first are
// written under "<ROOTDIR>/temp/ds" and merged, and removed afterwards.
#include <cstdint>
#include <memory>
#include <vector>

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace pellmond {

class KeyCoder;

struct SortKey {
  int column = 0;  // 0-based
  bool descending = false;
};

// A new sheet with the input's columns, strings and rows in key order; the
// input is left as it was.  Null when a row cannot be read or written.  At
// most `threads` threads read and order the rows (0: the thread rule of
// platform::loopThreads; 1: the calling thread alone); the result is the same on any
// number.
std::unique_ptr<dslib::DataSheet> sortSheet(dslib::DataSheet& input, const std::vector<SortKey>& keys,
                                            int64_t budgetBytes, dslib::KbxRunStatus* status, int threads = 0);

// The same with the keys as a coder of the sheet's row layout.
std::unique_ptr<dslib::DataSheet> sortSheet(dslib::DataSheet& input, const KeyCoder& coder, int64_t budgetBytes,
                                            dslib::KbxRunStatus* status, int threads = 0);

// Per string column the rank of each string code by the text's bytes (equal
// texts share a rank); used by the merge's key comparisons as well.
std::vector<int32_t> stringRanks(dslib::DataSheet& sheet, int column);

}  // namespace pellmond
