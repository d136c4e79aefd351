#pragma once
// Where the pages of a table begin when its rows are plain lines: the body
// (the text after the header record) holds no quote and no empty line, so
// every line is one row and a page of `rows` rows begins after every
// rows-th line end.  The line ends are counted in blocks on a few threads,
// then each page's line end is looked up in its block.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sheettools {

// The body of a table as plainPageStarts finds it.
struct PlainBody {
  std::vector<int64_t> starts{0};  // where each page begins (0: the first data row)
  int64_t rows = 0;                // the body's rows
  bool asRead = true;              // every row ASCII with the header's comma count
};

// Where the pages of `rows` rows (rows >= 1) begin in the file open as fd
// of `size` bytes; bodyStart is where the first data row begins, just after
// the header's LF.  The blocks are read into small buffers, not mapped:
// every mapped page costs a fault and a table entry, more than the copy.
// With body.asRead every row holds headerCommas commas, as the header, and
// is ASCII: a page is then the header and its rows' bytes.  False when the
// body holds a quote or an empty line (its rows are then found line by
// line) or cannot be read.
bool plainPageStarts(int fd, size_t size, size_t bodyStart, int64_t rows, int64_t headerCommas, PlainBody& body);

}  // namespace sheettools
