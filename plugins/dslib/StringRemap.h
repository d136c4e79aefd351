#pragma once
// Renumbering of string codes when rows are copied from one sheet to another:
// an output string list holds only the texts its rows use, numbered from 0 in
// order of first use.  One map per string column copied.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dslib {

class DataSheet;

class StringRemap {
 public:
  // A string column of the input copied to a column of the output; the input
  // column's list has inputCount strings.  Gives the map's number.
  int add_column(int inputColumn, int outputColumn, int inputCount);
  // Every code keeps its number: the output list is the whole input list.
  void keep_all(int map);

  // The output code of an input code; a code seen first gets the next one.
  int32_t map(int mapNumber, int32_t code) {
    Column& c = columns_[mapNumber];
    if (code < 0) return code;
    if (static_cast<size_t>(code) >= c.codes.size()) c.codes.resize(code + 1, -1);
    int32_t& out = c.codes[code];
    if (out < 0) out = c.next++;
    return out;
  }

  int size() const { return static_cast<int>(columns_.size()); }
  int input_column(int map) const { return columns_[map].inputColumn; }
  int output_column(int map) const { return columns_[map].outputColumn; }
  int32_t output_count(int map) const { return columns_[map].next; }

  // Sizes the output's string lists and stores each used input text under its
  // output code.  False when a text cannot be read or stored.
  bool fill_strings(DataSheet& input, DataSheet& output) const;

 private:
  struct Column {
    int inputColumn;
    int outputColumn;
    std::vector<int32_t> codes;  // input code -> output code, -1 = not yet used
    int32_t next = 0;
  };
  std::vector<Column> columns_;
};

}  // namespace dslib
