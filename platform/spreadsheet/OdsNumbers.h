#pragma once
// The numbers an .ods file that Calc wrote holds, read from the file itself
// without Calc (internal: included by the library's .cpp files only).  Calc
// writes a number cell's value as a decimal text (15 significant digits,
// sometimes fewer) into the file's content.xml and reads it back as the
// nearest double; the reading here does the same, so the value it gives is
// the one the file opened in Calc gives (the tests hold it to that on
// thousands of random reals), at a fraction of the time Calc takes to open
// the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet {

// A cell that holds a number as such (dates too): a formula's result is no
// value of the file.  sheet, row and col from 0.
struct NumberCell {
  int sheet, row, col;
  double value;
};

// The values the file `path` holds for `cells` (in the order sheet, row,
// column, as numberCells gives them), one for each; none when the file
// cannot be read so (not a zip with a content.xml, an element out of place)
// or a cell of `cells` holds no plain number there (a date, a time, a truth
// value, a text, nothing): Calc's own opening of the file tells those.
std::optional<std::vector<double>> odsStoredNumbers(const std::string& path, const std::vector<NumberCell>& cells);
// The same of the file's bytes, and of its content.xml's text alone.
std::optional<std::vector<double>> odsZipNumbers(std::string_view zip, const std::vector<NumberCell>& cells);
std::optional<std::vector<double>> odsContentNumbers(std::string_view content, const std::vector<NumberCell>& cells);

// The table rows of a content.xml, in the text's order, each with its cells
// as the text gives them (a repeated row or cell once): what
// odsContentNumbers reads before it looks for any cell, so that the reading
// can be done before the cells are known.
struct OdsTable {
  struct Row {
    int sheet;
    int64_t row, repeat;  // the first row it stands for, and how many
    int64_t endCol;       // past the last column its cells stand for
    size_t firstSpan;     // its first cell in `spans`; its last is before the next row's
  };
  struct Span {
    int64_t col;  // the first column of the cell element
    bool plain;   // a number, `value`
    double value;
  };
  std::vector<Row> rows;
  std::vector<Span> spans;
};
// The content's table; none when an element is out of place.
std::optional<OdsTable> odsContentTable(std::string_view content);
// The values the table holds for `cells` (as odsContentNumbers).
std::optional<std::vector<double>> odsTableNumbers(const OdsTable& table, const std::vector<NumberCell>& cells);
// The table of the file's content.xml, read as it unpacks and held to the
// size and checksum the zip gives; none when the file is no zip with such a
// member or an element is out of place.
std::optional<OdsTable> odsFileTable(const std::string& path);

class OdsCellScan;

// A content.xml read into its table piece by piece, as its text comes,
// without the whole text held: the table is the one odsContentTable gives
// of the pieces joined.  An element a piece's end cuts is read whole with
// the next piece.
class OdsContentReader {
 public:
  OdsContentReader();
  ~OdsContentReader();
  // Room for the next piece, `size` bytes or more; what is written at its
  // start is read by take().
  std::span<char> room(size_t size);
  // Reads the next `size` bytes of the text, written into room(); false once
  // an element is out of place (no text after it helps).
  bool take(size_t size);
  // The next piece, copied into room() and read.
  bool add(std::string_view piece);
  // The table once the text has ended: none when an element is out of place
  // or the text ends within one.
  std::optional<OdsTable> finish();

 private:
  std::unique_ptr<OdsCellScan> scan_;
  std::vector<char> buffer_;
  size_t held_ = 0;  // the start of the element the last piece's end cut
};

}  // namespace spreadsheet
