// The tables the script engine's read_file reads: the input's head is the
// call's column spec (first line) and its options (one a line), the part
// after the line "----" the file, read as a comma-separated text and as a
// binary data-sheet file.  A file or option it refuses is a script error.
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "fuzz/FuzzTarget.h"
#include "outside/norvex/TableFiles.h"

namespace {

// Every column's first cells, as the script reads them.
void touch(const norvex::Table& t) {
  for (int c = 0; c < t.ncol(); ++c) {
    const norvex::ColPtr col = t.column(c);
    for (int64_t r = 0; r < std::min<int64_t>(t.nrow(), 16); ++r) (void)col->text(r);
  }
}

}  // namespace

KBX_FUZZ_TARGET(table_files) {
  const kbxfuzz::Split in = kbxfuzz::splitInput(data, size);
  std::istringstream head{std::string(in.head)};
  std::string spec, line;
  std::getline(head, spec);
  std::vector<std::string> options;
  while (std::getline(head, line)) options.push_back(line);
  try {
    const std::string text = kbxfuzz::writeInput("table.csv", in.body);
    touch(norvex::readTextTable(text, spec, "", norvex::TextReadOptions::parse(options)));
  } catch (const std::runtime_error& e) {
    kbxfuzz::refused(e);
  }
  try {
    // The same bytes as an attribute file of a plain two-column text.
    const std::string plain = kbxfuzz::writeInput("plain.csv", "a,b\r\n1,x\r\n2,y\r\n");
    const std::string atr = kbxfuzz::writeInput("plain.atr", in.body);
    touch(norvex::readTextTable(plain, "", atr, {}));
  } catch (const std::runtime_error& e) {
    kbxfuzz::refused(e);
  }
  try {
    const std::string sheet = kbxfuzz::writeInput("table.qdt", in.body);
    touch(norvex::readBinaryTable(sheet, 64LL << 20));
  } catch (const std::runtime_error& e) {
    kbxfuzz::refused(e);
  }
  return 0;
}
