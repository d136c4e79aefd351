// The data of the structure-learning run: a comma-separated file whose first
// line names the columns, its cells state labels, read for the first columns
// of its header as the run reads the columns it learns from.  A refusal
// (text that is no table, rows of another width, a name twice) is the
// library's documented answer, which its callers turn into a message.
#include <algorithm>

#include "fuzz/FuzzTarget.h"
#include "outside/lernix/DataTable.h"

KBX_FUZZ_TARGET(lernix_table) {
  const std::string path = kbxfuzz::writeInput("data.csv", {reinterpret_cast<const char*>(data), size});
  std::vector<std::string> names;
  if (!lernix::readHeader(path, names)) return 0;
  std::vector<int> columns;
  for (int c = 0; c < static_cast<int>(std::min<size_t>(names.size(), 8)); ++c) columns.push_back(c);
  lernix::DataTable table;
  try {
    if (lernix::readColumns(path, columns, table, [] { return true; }) != lernix::ReadOutcome::Read) return 0;
  } catch (const lernix::Refusal&) {
    return 0;
  }
  for (size_t i = 0; i < table.codes.size(); ++i) {
    if (table.codes[i].size() != table.rows) __builtin_trap();
    for (uint16_t code : table.codes[i])
      if (code >= table.labels[i].size()) __builtin_trap();
  }
  return 0;
}
