#pragma once
// The parts of the binary data-sheet file (".qdt") for code that streams a
// file instead of loading it into a sheet: a 4-byte column count, a 4-byte
// row count, a 4-byte type per column, one name line per column, the row
// marker, rows x row width bytes of cells, then per string column a count
// line and one "index,text" line per string.
#include <cstdint>
#include <string>
#include <vector>

namespace dslib {

class VMEM;

struct SheetFileHeader {
  int32_t rows = 0;
  std::vector<int32_t> types;
  std::vector<std::string> names;
  int64_t row_width = 0;
  bool row_layout = false;  // false: the older column-major cell block follows
  int64_t cell_block = 0;   // offset of the first cell
  int64_t string_lists() const { return cell_block + static_cast<int64_t>(rows) * row_width; }
};

// Reads the header from the start of the open file, checked against the
// file's size before anything is allocated for it; false when damaged.
bool read_sheet_header(VMEM& file, SheetFileHeader& header);
// The header of a file in the row layout, up to and with the row marker.
std::string sheet_header_bytes(int32_t rows, const std::vector<int32_t>& types,
                               const std::vector<std::string>& names);

// Reads the count line of one string column's list at the file's position;
// false when the line is missing or the rest of the file cannot hold that
// many strings.
bool read_string_count(VMEM& file, int64_t fileSize, long& count);
// Reads one "index,text" line of a list of `count` strings: the text ends at
// the first comma or line feed, the rest of the line is dropped.
bool read_string_entry(VMEM& file, long count, long& index, std::string& text);
// Appends the count line, or one "index,text" line, of a string list.
void append_string_count(std::string& out, int64_t count);
void append_string_entry(std::string& out, int64_t index, const char* text, size_t length);

}  // namespace dslib
