#pragma once
// The key of a row for a KeyTable: the cells of the key columns in column
// order as 32-bit words.  String and integer cells give one word; a real cell
// gives both words of its 8 bytes, so that values differing only in their low
// bytes stay apart.
#include <cstdint>
#include <vector>

namespace dslib {

class DataSheet;

class RowKey {
 public:
  RowKey(const DataSheet& sheet, const std::vector<int>& keyColumns);
  // Words per key.
  int width() const { return static_cast<int>(words_.size()); }
  // The key of a row (row bytes of the sheet); valid until the next call.
  const int32_t* of(const char* row);

 private:
  std::vector<int> offsets_;  // byte offset of each key word in the row
  std::vector<int32_t> words_;
};

}  // namespace dslib
