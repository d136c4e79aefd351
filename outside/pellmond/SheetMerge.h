#pragma once
// The merges of Pellmond: rows stacked ("行"), tables side by side on equal
// key values ("列" with keys) or row by row ("単純結合").  Inputs are read
// row by row; key merges order every input by its keys, in memory when the
// inputs are held there and their key records fit the budget, else through
// sorted copies (SheetSort), so they run within the budget whatever the
// inputs' size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace pellmond {

struct MergeRequest {
  bool byRows = true;
  bool fill = true;          // "埋める" (else "共通のみ"), by rows
  bool withKeys = true;      // "マージキー列指定" (else "単純結合"), by columns
  std::vector<bool> keepUnmatched;                // per input, by columns
  std::vector<std::vector<int>> keys;             // per input its key columns, by columns
  std::vector<std::vector<int>> outputColumns;    // per input its output columns in order
  std::vector<std::vector<std::string>> outputNames;
  int64_t budgetBytes = 64 << 20;
  // At most this many threads order the inputs (0: the thread rule of
  // platform::loopThreads); the result is the same on any number.
  int threads = 0;
};

// Null when a sheet cannot be read or the result cannot be written.
std::unique_ptr<dslib::DataSheet> mergeSheets(const std::vector<dslib::DataSheet*>& inputs,
                                              const MergeRequest& request, dslib::KbxRunStatus* status);

}  // namespace pellmond
