#pragma once
// The data of a learning run: the chosen columns of a comma-separated file
// whose first line names the columns, each cell a state label.  Labels are
// numbered per column in the order they first appear.  Lines are read as
// UTF-8, or in the Japanese code page when they are not valid UTF-8.
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace lernix {

struct DataTable {
  std::vector<std::string> names;                  // the chosen columns
  std::vector<std::vector<std::string>> labels;    // per column, first-seen order
  std::vector<std::vector<uint16_t>> codes;        // per column, one label number per row
  size_t rows = 0;

  int stateCount(int column) const { return static_cast<int>(labels[static_cast<size_t>(column)].size()); }
};

// The next line without its line end, as UTF-8; false at the end.
bool readTextLine(std::istream& in, std::string& line);

// The names on the file's first line; false when the file cannot be opened.
bool readHeader(const std::string& file, std::vector<std::string>& names);

enum class ReadOutcome { Read, Unreadable, Stopped };

// Reads the columns at the given header positions.  A row with an empty or
// missing cell in any of them is skipped.  keepGoing is asked now and then;
// false ends the reading with Stopped.
ReadOutcome readColumns(const std::string& file, const std::vector<int>& columns, DataTable& out,
                        const std::function<bool()>& keepGoing);

}  // namespace lernix
