#pragma once
// The data of a learning run: the chosen columns of a comma-separated file
// whose first line names the columns, each cell a state label.  Labels are
// numbered per column in the order they first appear.  The file is read as
// UTF-8, or in the Japanese code page when it is not valid UTF-8, with the
// workbench's CSV reader: every row has as many cells as the first line.
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace lernix {

// The most labels one column may hold: a label's number is 16 bits.
inline constexpr size_t kMostLabels = 65535;

// A run refused for its data: the library's return code and the texts that
// name the cause, handed to the engine with the code.
struct Refusal {
  int code;
  std::vector<std::string> texts;
};

struct DataTable {
  std::vector<std::string> names;                  // the chosen columns
  std::vector<std::vector<std::string>> labels;    // per column, first-seen order
  std::vector<std::vector<uint16_t>> codes;        // per column, one label number per row
  size_t rows = 0;

  int stateCount(int column) const { return static_cast<int>(labels[static_cast<size_t>(column)].size()); }
};

// A cell of a file the engine reads with its comma splitter: quoted when it
// holds a comma or a quote or starts or ends with a blank (unquoted cells
// are read trimmed).
std::string csvCell(const std::string& text);

// The next line without its line end, as UTF-8; false at the end.
bool readTextLine(std::istream& in, std::string& line);

// The names on the file's first line; false when the file cannot be opened.
bool readHeader(const std::string& file, std::vector<std::string>& names);

enum class ReadOutcome { Read, Unreadable, Stopped };

// Reads the columns at the given header positions.  A row with an empty
// cell in any of them is skipped.  keepGoing is asked now and then; false
// ends the reading with Stopped.  Throws Refusal for text that is no table
// (a quote not closed, rows of another width than the first line), a
// chosen column name that comes twice, or a column of more labels than
// kMostLabels.
ReadOutcome readColumns(const std::string& file, const std::vector<int>& columns, DataTable& out,
                        const std::function<bool()>& keepGoing);

// The records of a comma-separated file as the workbench's CSV reader reads
// them, cells trimmed of blanks at both ends, each handed to take (false
// ends the reading).  false when the file cannot be opened; throws Refusal
// for text that is no table, as readColumns does.
bool readRecords(const std::string& file, const std::function<bool(std::vector<std::string>&)>& take);

// Throws Refusal (duplicate column name) when two of the names are one.
void refuseDuplicateNames(const std::vector<std::string>& names, const std::string& file);

}  // namespace lernix
