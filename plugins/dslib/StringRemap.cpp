/*
 * Renumbers string codes so that an output sheet stores only the texts in use. Columns are added
 * first, codes are mapped while rows are copied, and fill_strings runs last, when the counts are
 * final.
 */
#include "plugins/dslib/StringRemap.h"

#include <cstring>

#include "plugins/dslib/DataSheet.h"

namespace dslib {

int StringRemap::add_column(int inputColumn, int outputColumn, int inputCount) {
  Column c;
  c.inputColumn = inputColumn;
  c.outputColumn = outputColumn;
  c.codes.assign(inputCount > 0 ? inputCount : 0, -1);
  columns_.push_back(std::move(c));
  return static_cast<int>(columns_.size()) - 1;
}

void StringRemap::keep_all(int map) {
  Column& c = columns_[map];
  for (size_t i = 0; i < c.codes.size(); ++i) c.codes[i] = static_cast<int32_t>(i);
  // A code beyond the input list then continues the numbering after the kept ones.
  c.next = static_cast<int32_t>(c.codes.size());
}

bool StringRemap::fill_strings(DataSheet& input, DataSheet& output) const {
  std::vector<int32_t> counts(output.column_count(), 0);
  for (const Column& c : columns_) counts[c.outputColumn] = c.next;
  output.allocate_strings(counts.data());
  char buffer[1024];
  for (const Column& c : columns_) {
    for (size_t code = 0; code < c.codes.size(); ++code) {
      // Unused codes have no output slot: mapping 5, 2, 5 gives 0, 1, 0 and stores two texts.
      if (c.codes[code] < 0) continue;
      const char* text = input.get_column_string(c.inputColumn, static_cast<int>(code), buffer);
      if (!text) text = "";
      // The length passed includes the terminator.
      if (!output.set_column_string(c.outputColumn, c.codes[code], text,
                                    static_cast<int64_t>(std::strlen(text)) + 1))
        return false;
    }
  }
  return true;
}

}  // namespace dslib
