#pragma once
// A table text file mapped read-only, guarded against the file cut short
// under it (truncated by another program while a cut reads it): a page of
// the mapping past the file's new end, which the system answers with
// SIGBUS, reads as zeros instead, and cutShort() tells that what was read is
// not the table.  The guard is the process's SIGBUS handler, installed with
// the first mapping; a fault outside every guarded mapping meets the action
// there was before.
#include <cstddef>
#include <string>
#include <string_view>

namespace sheettools {

class MappedTable {
 public:
  // Empty when the file cannot be opened, is empty or cannot be mapped.
  explicit MappedTable(const std::string& path);
  ~MappedTable();
  MappedTable(const MappedTable&) = delete;
  MappedTable& operator=(const MappedTable&) = delete;

  const std::string& path() const { return path_; }
  std::string_view text() const { return {data_, size_}; }
  // True when the file is now shorter than it was mapped, or a read met a
  // page of the mapping past its end: the text read is not the table's.
  bool cutShort() const;

 private:
  std::string path_;
  int fd_ = -1;
  const char* data_ = nullptr;
  size_t size_ = 0;
  int slot_ = -1;  // the guard's record of the mapping
};

}  // namespace sheettools
