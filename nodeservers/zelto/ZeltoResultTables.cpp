/*
 * Each routine that changes a file loads it whole, alters it in memory and writes it back under
 * the same name. The status routines edit text lines, the title routines go through MatrixData.
 * makeStatusTable accepts two columns only, so joinStatusValueFields, which leaves at most two
 * fields in a line, has to come before it.
 */
#include "nodeservers/zelto/ZeltoResultTables.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/MatrixData.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"

namespace zelto {
namespace {

// The lines of an existing file; nullopt (with the message) when it is missing.
std::optional<std::vector<std::string>> statusLines(const std::string& path) {
  if (!platform::fileExists(path)) {
    prtMessage("ファイル " + path + " が存在しません。");
    return std::nullopt;
  }
  return platform::readTextLines(path);
}

std::string joined(const std::vector<std::string>& parts, size_t from, const std::string& by) {
  std::string text;
  for (size_t i = from; i < parts.size(); ++i) text += (i > from ? by : "") + parts[i];
  return text;
}

}  // namespace

bool joinStatusValueFields(const std::string& path) {
  auto lines = statusLines(path);
  if (!lines) return false;
  for (std::string& line : *lines) {
    const auto fields = MatrixData::splitLine(line);
    // The joining comma is the full-width one, which is not a separator: "msg,a,b,c" becomes
    // "msg,a，b，c" and has two fields from then on.
    if (fields.size() > 2) line = fields[0] + "," + joined(fields, 1, "，");
  }
  return platform::writeTextLines(path, *lines);
}

bool padCsvRows(const std::string& path) {
  auto lines = statusLines(path);
  if (!lines) return false;
  std::vector<std::string> kept;
  size_t widest = 0;
  for (const std::string& line : *lines) {
    // Whatever follows the first empty line is lost from the file, not just left unpadded.
    if (line.empty()) break;
    kept.push_back(line);
    widest = std::max(widest, MatrixData::splitLine(line).size());
  }
  // widest is the maximum over these same lines, so the subtraction cannot go below zero. With
  // widest 4, "a,b" gets two commas.
  for (std::string& line : kept) line += std::string(widest - MatrixData::splitLine(line).size(), ',');
  return platform::writeTextLines(path, kept);
}

bool makeStatusTable(const std::string& path) {
  MatrixData table;
  // Nothing here looks for a title line already present, so call this once per file.
  if (!table.initFromCsvFile(path) || table.getNCol() != 2) return false;
  auto lines = platform::readTextLines(path);
  if (!lines) return false;
  lines->insert(lines->begin(), "ZELTO状態名,ZELTO状態値");
  return platform::writeTextLines(path, *lines);
}

void replaceColNamePart(const std::string& csvPath, const std::string& part, const std::string& replacement) {
  MatrixData table;
  if (!table.initFromCsvFile(csvPath)) return;
  // A plain replacement: a title ending in the part keeps its ending.
  for (int32_t c = 1; c <= table.getNCol(); ++c) {
    std::string title = table.getData(1, c);
    // An empty part would match at every position and the loop would not end. Searching on behind
    // the inserted text keeps a replacement that contains part from being replaced again.
    if (!part.empty())
      for (size_t at = title.find(part); at != std::string::npos; at = title.find(part, at + replacement.size()))
        title.replace(at, part.size(), replacement);
    table.setData(1, c, title);
  }
  if (!table.saveToFile(csvPath)) platform::msgBox("internal error : ZeltoModelDefineForm::replaceColNamePart()");
}

bool padTitleOnlyTable(const std::string& path) {
  MatrixData table;
  // A file with any other row count is left unwritten.
  if (!table.initFromCsvFile(path) || table.getNRow() != 1) return false;
  MatrixData padded;
  padded.initFromSize(2, table.getNCol());
  for (int32_t c = 1; c <= table.getNCol(); ++c) {
    padded.setData(1, c, table.getData(1, c));
    padded.setData(2, c, " ");
  }
  return padded.saveToFile(path);
}

}  // namespace zelto
