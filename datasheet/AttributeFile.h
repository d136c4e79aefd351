#pragma once
// The attribute file of a comma-separated data file ("<data>.atr", beside
// "<data>.sta"), as the column-type dialog reads, checks and writes it.
//   line 1  the column count
//   line 2  the key line: "0", or the 1-based column numbers of the key
//           columns joined by ",", the column of key number 1 first
//   then    one line per column: "<name>,<type>,<parent>[,<range>...]"
#include <string>
#include <vector>

namespace attributefile {

struct Column {
  std::string name;
  std::string type = "Numeric";   // "Numeric", "Character", "Category", "Boolean"
  std::string key = "なし";       // key number, "なし" for none
  std::string parent = "なし";    // parent column name, "なし" for none
  std::vector<std::string> ranges;
};

// "x.csv" -> "x.atr" and "x.sta": the last three characters replaced.
std::string attributePath(const std::string& dataPath);
std::string statisticsPath(const std::string& dataPath);

// The data file's columns with their guessed types: a column is "Numeric"
// unless one of the first 21 data rows holds a non-empty item that is no
// number ("Character").  Quoted items are read as one.  False when the file
// cannot be read.
bool guessColumns(const std::string& dataPath, std::vector<Column>& columns);

// Lays the attribute file over the columns: type, parent and ranges by
// position, key numbers from the key line.  Reading stops at the first
// error, keeping what was read; false when the file cannot be opened.
bool readAttributes(const std::string& atrPath, std::vector<Column>& columns);

// The key line from the columns' key numbers ("0" without keys).
std::string keyLine(const std::vector<Column>& columns);

// True when no key number is given to two columns.
bool checkDoubleKey(const std::vector<Column>& columns);
// True when no chain of parents comes back to a column already on it; a
// parent that names no column ends the chain.
bool checkParents(const std::vector<Column>& columns);

// Deletes the statistics file, then replaces the attribute file.
bool writeAttributes(const std::string& dataPath, const std::vector<Column>& columns);

}  // namespace attributefile
