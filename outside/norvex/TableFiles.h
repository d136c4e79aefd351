#pragma once
// Tables from and to files: binary data-sheet files (".qdt") and
// comma-separated text files.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/RealText.h"

#include "outside/norvex/Table.h"

namespace norvex {

// Options of a text read: "seperator[X]", "remove_double_quotation",
// "replace[from][to]" (the texts "\n" and "\t" stand for a line feed and a tab).
struct TextReadOptions {
  char separator = ',';
  std::vector<std::pair<std::string, std::string>> replacements;
  static TextReadOptions parse(const std::vector<std::string>& options);
};

bool isBinarySheetFile(const std::string& path);
// A binary data-sheet file as a table that stays in its data sheet.
Table readBinaryTable(const std::string& path, int64_t budget);
// A text file whose first line holds the column names.  `spec` ("n,str,dbl,
// int,...") or an attribute file fixes the column types; without them each
// column is an integer, real or string column by what its cells hold.
Table readTextTable(const std::string& path, const std::string& spec, const std::string& attributeFile,
                    const TextReadOptions& options);

// Options of a text write: {separator, precision, "DQ=Yes|No", "Header=Yes|No"};
// the precision is a count of significant digits or a printf number format
// ("%.3f"), "" for the shortest text that reads back as the same double.
struct TextWriteOptions {
  std::string separator = ",";
  platform::RealFormat reals;
  bool quote = false;
  bool header = true;
  static TextWriteOptions parse(const std::vector<std::string>& options);
};

void writeBinaryTable(Table& t, const std::string& path, int64_t budget);
void writeTextTable(const Table& t, const std::string& path, const TextWriteOptions& options);

}  // namespace norvex
