#pragma once
// The import of a delimited text file into a data sheet under an import
// parameter file: the source path, the separator, the column count, per column
// "keep,type,detect,complete,missing value", the memory size and "0".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
}

namespace importkit {

struct ImportColumn {
  bool keep = true;
  int32_t type = 1;          // 1 text, 2 integer, 3 real
  std::string missingValue;  // put in place of an empty or unreadable cell
};

struct ImportParameters {
  std::string sourcePath;
  char separator = ',';
  std::vector<ImportColumn> columns;
  int32_t memory = 0;
};

// Result codes: 0, 101 parameter file unreadable, 102 its content wrong, 103
// source unreadable, 104 source content wrong (no title line).
int32_t readParameters(const std::string& path, ImportParameters& out);
int32_t importText(const ImportParameters& p, int64_t budgetBytes,
                   std::unique_ptr<dslib::DataSheet>& sheet);

// Splits one line at the separator; double quotes group (a doubled quote is
// one quote) and are removed.
std::vector<std::string> splitFields(const std::string& line, char separator);

}  // namespace importkit
