/*
 * Builds a row's key by copying 4-byte words, from offsets worked out once in the constructor,
 * into one buffer that each call overwrites.
 */
#include "plugins/dslib/RowKey.h"

#include <cstring>

#include "plugins/dslib/DataSheet.h"

namespace dslib {

RowKey::RowKey(const DataSheet& sheet, const std::vector<int>& keyColumns) {
  for (int c : keyColumns) {
    offsets_.push_back(sheet.cell_offset(c));
    if (sheet.column_type(c) == kRealColumn) offsets_.push_back(sheet.cell_offset(c) + 4);
  }
  words_.resize(offsets_.size());
}

const int32_t* RowKey::of(const char* row) {
  for (size_t i = 0; i < offsets_.size(); ++i) std::memcpy(&words_[i], row + offsets_[i], 4);
  return words_.data();
}

}  // namespace dslib
