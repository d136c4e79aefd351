#include "outside/lernix/DataTable.h"

#include <fstream>
#include <unordered_map>

#include "bnengine/core/TextUtil.h"
#include "platform/Encoding.h"

namespace lernix {

bool readTextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Files of the Windows system come in the Japanese code page.
  if (!platform::isValidUtf8(line)) line = platform::cp932ToUtf8(line);
  return true;
}

bool readHeader(const std::string& file, std::vector<std::string>& names) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  if (!readTextLine(in, line)) return false;
  names = bn::splitCsv(line);
  return true;
}

ReadOutcome readColumns(const std::string& file, const std::vector<int>& columns, DataTable& out,
                        const std::function<bool()>& keepGoing) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return ReadOutcome::Unreadable;
  std::string line;
  if (!readTextLine(in, line)) return ReadOutcome::Unreadable;
  const std::vector<std::string> header = bn::splitCsv(line);
  const size_t n = columns.size();
  out = DataTable{};
  out.labels.resize(n);
  out.codes.resize(n);
  for (int c : columns) {
    if (c < 0 || static_cast<size_t>(c) >= header.size()) return ReadOutcome::Unreadable;
    out.names.push_back(header[static_cast<size_t>(c)]);
  }
  std::vector<std::unordered_map<std::string, uint16_t>> numbers(n);
  std::vector<uint16_t> row(n);
  size_t lineCount = 0;
  while (readTextLine(in, line)) {
    if ((++lineCount & 4095) == 0 && !keepGoing()) return ReadOutcome::Stopped;
    if (line.empty()) continue;
    const std::vector<std::string> cells = bn::splitCsv(line);
    bool complete = true;
    for (size_t i = 0; i < n && complete; ++i) {
      const size_t c = static_cast<size_t>(columns[i]);
      complete = c < cells.size() && !cells[c].empty();
    }
    if (!complete) continue;
    for (size_t i = 0; i < n; ++i) {
      const std::string& cell = cells[static_cast<size_t>(columns[i])];
      auto [it, added] = numbers[i].try_emplace(cell, static_cast<uint16_t>(out.labels[i].size()));
      if (added) {
        if (out.labels[i].size() >= 65535) return ReadOutcome::Unreadable;
        out.labels[i].push_back(cell);
      }
      row[i] = it->second;
    }
    for (size_t i = 0; i < n; ++i) out.codes[i].push_back(row[i]);
    ++out.rows;
  }
  return ReadOutcome::Read;
}

}  // namespace lernix
