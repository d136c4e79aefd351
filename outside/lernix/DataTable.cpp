/*
 * Turns chosen columns of a CSV file into lists of 16-bit codes with a label list per column, and
 * quotes single cells for CSV text. readColumns passes readRecords a callback that takes the first
 * record as the header and encodes the later ones row by row. A file that cannot be read is
 * reported by the return value, while malformed text, uneven rows, repeated names and too many
 * labels are thrown as Refusal. readHeader goes another way and takes the names from the first
 * line alone.
 */
#include "outside/lernix/DataTable.h"

#include <fstream>
#include <set>
#include <unordered_map>

#include "bnengine/core/TextUtil.h"
#include "outside/lernix/RunControl.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"

namespace lernix {

// Blanks at either end force quotes as well as commas and quotes do; inner quotes are doubled, so
// a"b becomes "a""b".
std::string csvCell(const std::string& text) {
  const bool plain = text.find_first_of(",\"") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                                       text.back() != '\t'));
  if (plain) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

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
  // The data reader drops a byte-order mark; the names must match its own.
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  names = bn::splitCsv(line);
  return true;
}

// The width refusal is thrown only after the pass, so take may already have received the rows
// before the first uneven one.
bool readRecords(const std::string& file, const std::function<bool(std::vector<std::string>&)>& take) {
  const std::optional<std::string> text = platform::readTextFile(file);
  if (!text) return false;
  platform::CsvWidthCheck width;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const platform::CsvText status = platform::readCsvRecords(*text, [&](platform::CsvRecord& r) {
    // After a row of another width the rest is only looked through, so that
    // the refusal can tell how many rows differ.
    width.take(r);
    if (!width.ok()) return true;
    // Unquoted cells were always read trimmed; quoted ones are too.
    for (std::string& cell : r.fields)
      if (!cell.empty() && (blank(cell.front()) || blank(cell.back()))) cell = platform::trimSpace(cell);
    return take(r.fields);
  });
  if (!status.ok()) throw Refusal{kNotCsv, {file, std::to_string(status.errorLine)}};
  if (!width.ok())
    throw Refusal{kRaggedRows, {file, std::to_string(width.firstLine), std::to_string(width.firstFields),
                                std::to_string(width.width), std::to_string(width.ragged - 1)}};
  return true;
}

// Through readColumns this sees only the chosen names, so choosing one column twice is refused
// too.
void refuseDuplicateNames(const std::vector<std::string>& names, const std::string& file) {
  std::set<std::string> seen;
  for (const std::string& name : names)
    if (!seen.insert(name).second) throw Refusal{kDuplicateColumn, {name, file}};
}

// On Stopped or a Refusal, out may hold the rows encoded so far.
ReadOutcome readColumns(const std::string& file, const std::vector<int>& columns, DataTable& out,
                        const std::function<bool()>& keepGoing) {
  const size_t n = columns.size();
  out = DataTable{};
  out.labels.resize(n);
  out.codes.resize(n);
  std::vector<std::unordered_map<std::string, uint16_t>> numbers(n);
  std::vector<uint16_t> row(n);
  size_t records = 0;
  bool headerRead = false, stopped = false, badColumn = false;
  const bool opened = readRecords(file, [&](std::vector<std::string>& cells) {
    if (!headerRead) {
      headerRead = true;
      for (int c : columns) {
        // Checking against the header is enough for later rows, since readRecords passes on only
        // records of one width.
        if (c < 0 || static_cast<size_t>(c) >= cells.size()) return !(badColumn = true);
        out.names.push_back(cells[static_cast<size_t>(c)]);
      }
      refuseDuplicateNames(out.names, file);
      return true;
    }
    // Asks on every 4096th data record, counting those skipped below for an empty cell.
    if ((++records & 4095) == 0 && !keepGoing()) return !(stopped = true);
    // Tested before any numbering, so a dropped row adds no labels.
    for (size_t i = 0; i < n; ++i)
      if (cells[static_cast<size_t>(columns[i])].empty()) return true;
    for (size_t i = 0; i < n; ++i) {
      const std::string& cell = cells[static_cast<size_t>(columns[i])];
      // A new label gets the list's current size as its code: cells b, a, b give codes 0, 1, 0 and
      // labels b, a.
      auto [it, added] = numbers[i].try_emplace(cell, static_cast<uint16_t>(out.labels[i].size()));
      if (added) {
        if (out.labels[i].size() >= kMostLabels)
          throw Refusal{kTooManyLabels, {out.names[i], std::to_string(kMostLabels)}};
        out.labels[i].push_back(cell);
      }
      row[i] = it->second;
    }
    for (size_t i = 0; i < n; ++i) out.codes[i].push_back(row[i]);
    ++out.rows;
    return true;
  });
  // A file without a single record has no header and counts as unreadable.
  if (!opened || !headerRead || badColumn) return ReadOutcome::Unreadable;
  return stopped ? ReadOutcome::Stopped : ReadOutcome::Read;
}

}  // namespace lernix
