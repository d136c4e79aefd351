/*
 * Builds, checks and saves the column list of a data file. guessColumns starts the list from the
 * header record and a sample of rows; readAttributes then lays types, parents, ranges and keys
 * over it by position, while the names stay those of the data. writeAttributes runs neither check,
 * so a caller that needs unique keys and loop-free parents calls checkDoubleKey and checkParents
 * first.
 */
#include "datasheet/AttributeFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "commonui/sheet/SheetText.h"
#include "outside/sheettools/SheetTools.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"

namespace attributefile {
namespace {

std::string withExtension(const std::string& path, const char* ext) {
  // A path shorter than three characters gives the bare extension.
  return path.size() < 3 ? std::string(ext) : path.substr(0, path.size() - 3) + ext;
}

bool isKey(const std::string& k) {
  const std::string t = platform::trimSpace(k);
  return !t.empty() && t != "なし";
}

}  // namespace

std::string attributePath(const std::string& dataPath) { return withExtension(dataPath, "atr"); }
std::string statisticsPath(const std::string& dataPath) { return withExtension(dataPath, "sta"); }

bool guessColumns(const std::string& dataPath, std::vector<Column>& columns) {
  platform::CsvReader in(dataPath, ',', true);
  platform::CsvRecord record;
  if (!in.opened() || !in.next(record)) return false;
  columns.clear();
  for (auto& name : record.fields) {
    Column column;
    column.name = std::move(name);
    columns.push_back(std::move(column));
  }
  // One non-number makes a column Character. Empty items and rows too short to reach a column
  // decide nothing, so a column without items stays Numeric.
  std::vector<bool> numeric(columns.size(), true);
  for (size_t r = 1; r <= 20 && in.ok() && in.next(record); ++r) {
    const auto& items = record.fields;
    for (size_t c = 0; c < columns.size() && c < items.size(); ++c)
      if (!items[c].empty() && !sheettext::isNumericCell(items[c])) numeric[c] = false;
  }
  for (size_t c = 0; c < columns.size(); ++c) columns[c].type = numeric[c] ? "Numeric" : "Character";
  return true;
}

bool readAttributes(const std::string& atrPath, std::vector<Column>& columns) {
  auto lines = platform::readTextLines(atrPath);
  if (!lines) return false;
  if (lines->size() < 2) return true;
  int64_t m = 0;
  if (!sheettools::parseInteger((*lines)[0], m) || m < 0) return true;
  // Only the columns the file has lines for: a larger count stops the reading there.
  m = std::min<int64_t>(m, static_cast<int64_t>(lines->size()) - 2);
  // With five lines in the file, a count of 10 has become 3 here. A longer list is not shortened,
  // and columns added here have no name, since item 0 of a line is not taken over.
  if (static_cast<size_t>(m) > columns.size()) columns.resize(m);
  const auto keys = sheettools::splitCells((*lines)[1]);
  for (int64_t i = 1; i <= m; ++i) {
    if (static_cast<size_t>(i) + 1 >= lines->size()) return true;
    const auto f = sheettools::splitCells((*lines)[i + 1]);
    Column& col = columns[i - 1];
    if (f.size() > 1) col.type = f[1];
    if (f.size() > 2) col.parent = f[2];
    // A line without ranges clears those the column had, whereas a missing type or parent keeps
    // the old value.
    col.ranges.assign(f.size() > 3 ? f.begin() + 3 : f.end(), f.end());
  }
  if (!keys.empty() && platform::trimSpace(keys[0]) != "0") {
    for (size_t k = 0; k < keys.size(); ++k) {
      int64_t c = 0;
      if (!sheettools::parseInteger(keys[k], c) || c < 1 || c > static_cast<int64_t>(columns.size())) break;
      // The key line "3,1" gives column 3 key 1 and column 1 key 2.
      columns[c - 1].key = std::to_string(k + 1);
    }
  }
  return true;
}

std::string keyLine(const std::vector<Column>& columns) {
  std::map<int64_t, size_t> byKey;
  for (size_t c = 0; c < columns.size(); ++c) {
    int64_t k = 0;
    // The map sorts by key number, and a number given twice keeps its first column. Key 2 on
    // column 1 and key 1 on column 3 give "3,1".
    if (isKey(columns[c].key) && sheettools::parseInteger(columns[c].key, k)) byKey.emplace(k, c + 1);
  }
  if (byKey.empty()) return "0";
  std::string line;
  for (const auto& [k, c] : byKey) line += (line.empty() ? "" : ",") + std::to_string(c);
  return line;
}

bool checkDoubleKey(const std::vector<Column>& columns) {
  std::set<std::string> seen;
  for (const auto& c : columns) {
    if (!isKey(c.key)) continue;
    if (!seen.insert(platform::trimSpace(c.key)).second) return false;
  }
  return true;
}

bool checkParents(const std::vector<Column>& columns) {
  std::map<std::string, size_t> byName;
  for (size_t c = 0; c < columns.size(); ++c) byName.emplace(columns[c].name, c);
  for (size_t start = 0; start < columns.size(); ++start) {
    std::set<std::string> chain = {columns[start].name};
    size_t at = start;
    for (;;) {
      const std::string& parent = columns[at].parent;
      if (parent.empty() || parent == "なし") break;
      // The set holds the names met from this start. If a has parent b and b has parent a, the
      // walk from a meets a again and fails, as does a column that is its own parent.
      if (!chain.insert(parent).second) return false;
      auto it = byName.find(parent);
      if (it == byName.end()) break;  // names no column: the chain ends
      at = it->second;
    }
  }
  return true;
}

bool writeAttributes(const std::string& dataPath, const std::vector<Column>& columns) {
  std::error_code ec;
  // The error code is ignored, so a missing statistics file is no failure.
  std::filesystem::remove(statisticsPath(dataPath), ec);
  std::vector<std::string> lines = {std::to_string(columns.size()), keyLine(columns)};
  for (const auto& c : columns) {
    std::string line = c.name + "," + c.type + "," + c.parent;
    for (const auto& r : c.ranges)
      if (!r.empty()) line += "," + r;
    lines.push_back(line);
  }
  return platform::writeTextLines(attributePath(dataPath), lines, "\r\n");
}

}  // namespace attributefile
