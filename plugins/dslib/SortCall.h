#pragma once
// The plug-ins' call of the outside merge-and-sort library's `dsSort` export:
// the library loaded by path ("X.dll" names X.so), the sheet handed over in
// the argument vector, the sorted copy taken back.  The copy is made by the
// library's own code, so the library stays loaded while the copy lives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"

namespace dslib {

class DataSheet;
class KbxRunStatus;

class SortCall {
 public:
  SortCall() = default;
  SortCall(const SortCall&) = delete;
  SortCall& operator=(const SortCall&) = delete;

  // False when the library or its `dsSort` export cannot be found.
  bool open(const std::string& libraryPath);
  // A new sheet with the rows of `sheet` ordered by the 0-based key columns
  // (descending when the flag is 1); null when the library returns none.  The
  // sheet is finished first; `workFile` is passed on as the sort's file.
  DataSheet* sort(DataSheet& sheet, const std::vector<int>& keys, int64_t budgetBytes,
                  int16_t flag, const std::string& workFile, KbxRunStatus* status);

 private:
  platform::DynamicLibrary library_;
  void* entry_ = nullptr;
};

// A fresh work-file name of a sort: a unique "bdt" name in
// "<ROOTDIR>/temp/ds" with the file itself removed and ".bdt" appended; empty
// when no name can be made.
std::string new_sort_work_file();

}  // namespace dslib
