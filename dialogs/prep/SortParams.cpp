/*
 * Keeps sort keys as rows of column name and direction, checks them, and converts them to and from
 * the saved files. checkKeys picks rows by their name, while the writing functions pick them by
 * their direction, so both must be filled or empty together. toggleDirection and chooseColumn keep
 * that rule while the rows are edited.
 */
#include "dialogs/prep/SortParams.h"

#include <algorithm>

#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "system/Module2.h"

namespace sortdlg {

std::vector<KeyRow> emptyRows(int32_t columnCount) {
  // The clamp also turns a negative count into 0, which the cast would otherwise make a huge size.
  // 35 columns give 20 rows.
  return std::vector<KeyRow>(static_cast<size_t>(std::clamp(columnCount, 0, kMaxRows)));
}

void toggleDirection(KeyRow& row) {
  // A direction on a nameless row would make sortKeyValue write a key without a name.
  if (row.name.empty()) return;
  row.direction = row.direction == kAscending ? kDescending : kAscending;
}

void chooseColumn(KeyRow& row, const std::string& name) {
  row.name = name;
  // Changing to another column keeps the direction already set; only an empty one is filled.
  if (name.empty()) row.direction.clear();
  else if (row.direction.empty()) row.direction = kAscending;
}

std::string checkKeys(const std::vector<KeyRow>& rows) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name.empty()) continue;
    // Looks only at later rows, so each pair is compared once. Rows A, blank, A report A, and
    // blank rows never count as duplicates.
    for (size_t j = i + 1; j < rows.size(); ++j)
      if (rows[j].name == rows[i].name) return "キー列（" + rows[i].name + ")が重複しています。";
    keys.push_back(rows[i].name);
  }
  if (keys.empty()) return "キー列を指定して下さい。";
  // Names are later joined with commas, so one that holds a comma could not be split back
  // correctly.
  return nodedlg::commaNameMessage(keys);
}

// Blank rows leave no gap: {A, 昇順}, blank, {B, 降順} give "A,昇順,B,降順".
std::string sortKeyValue(const std::vector<KeyRow>& rows) {
  std::vector<std::string> parts;
  for (const KeyRow& r : rows) {
    if (nodedlg::trimmed(r.direction).empty()) continue;
    parts.push_back(r.name);
    parts.push_back(r.direction);
  }
  return nodedlg::joinComma(parts);
}

void writeParameterFile(const std::string& path, const qelNode* node, const std::vector<KeyRow>& rows,
                        const nodedlg::TableInfo& table) {
  nodedlg::ParameterFileWriter out(path, "## Sort", node);
  // Has to stay the first entry, because restoreFromInfo reads the keys from position 0.
  out.line("sort_key", sortKeyValue(rows));
  out.inputQdtFile(table);
  out.maxMemory();
  // Per key in order, every input column of that name.
  std::vector<std::string> input;
  for (const KeyRow& r : rows) {
    if (nodedlg::trimmed(r.direction).empty()) continue;
    // Does not stop at the first match: two columns named A with types 1 and 2 add "A,1,A,2" for
    // one key.
    for (size_t c = 0; c < table.names.size(); ++c) {
      if (table.names[c] != r.name) continue;
      input.push_back(table.names[c]);
      input.push_back(std::to_string(table.types[c]));
    }
  }
  out.line("input", nodedlg::joinComma(input));
  out.close();
}

void restoreFromInfo(std::vector<KeyRow>& rows, const clsInfoReader& reader) {
  int32_t n = 0;
  std::vector<std::string> parts;
  reader.get_contents(0, n, parts);
  // Sized by the number of parts, though a key uses two of them: 50 parts give 50 rows with the
  // first 25 filled. The pair loop below ignores a last name without a direction.
  rows.assign(std::max<size_t>(parts.size(), kMaxRows), KeyRow{});
  for (size_t k = 0; k + 1 < parts.size(); k += 2) rows[k / 2] = {parts[k], parts[k + 1]};
}

bool restoreFromPositional(std::vector<KeyRow>& rows, const std::string& path, int32_t columnCount) {
  nodedlg::LineCursor in(path);
  if (!in.countedBlock() || !in.countedBlock()) return false;
  auto direction = in.next();
  if (!direction) return false;
  std::vector<std::string> keys;
  // The file has one line per column, with "1" in the second field for a key. The caller's count
  // decides how many are read, so it must match the file.
  for (int32_t c = 0; c < columnCount; ++c) {
    auto l = in.next();
    if (!l) return false;
    const std::vector<std::string> f = Module2::splitByComma(*l);
    if (f.size() > 1 && f[1] == "1") keys.push_back(f[0]);
  }
  // One direction serves all keys, unless the word is "Dummy"; then a further line holds a flag
  // per key, not per column. Keys A and C with "0,1" give A ascending and C descending.
  std::vector<std::string> directions(keys.size(), nodedlg::trimmed(*direction));
  if (nodedlg::trimmed(*direction) == "Dummy") {
    auto flags = in.next();
    if (!flags) return false;
    const std::vector<std::string> f = Module2::splitByComma(*flags);
    for (size_t k = 0; k < keys.size(); ++k) directions[k] = k < f.size() && f[k] == "1" ? kDescending : kAscending;
  }
  // The rows are replaced only here, after the last read, so a false return leaves them as they
  // were.
  rows = emptyRows(columnCount);
  for (size_t k = 0; k < keys.size() && k < rows.size(); ++k) rows[k] = {keys[k], directions[k]};
  return true;
}

void restoreSaved(std::vector<KeyRow>& rows, const std::string& path, int32_t columnCount) {
  nodedlg::restoreSavedFile(
      path, [&](const clsInfoReader& reader) { restoreFromInfo(rows, reader); },
      [&](const std::string& file) { restoreFromPositional(rows, file, columnCount); });
}

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  nodedlg::LineCursor in(infoFileName);
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return false;
  // The header is printed before the remaining reads, so it can already be in the output when
  // false is returned.
  nodedlg::printScriptListHeader(fn, "ソート", nd);
  if (!in.next()) return false;
  std::vector<std::string> keys;
  // The block only tells how many lines to read; the key names come from the lines themselves.
  for (const std::string& column : *columns) {
    (void)column;
    auto l = in.next();
    if (!l) return false;
    const std::vector<std::string> f = Module2::splitByComma(*l);
    if (f.size() > 1 && f[1] == "1") keys.push_back(f[0]);
  }
  auto flags = in.next();
  if (!flags) return false;
  const std::vector<std::string> f = Module2::splitByComma(*flags);
  std::vector<std::string> parts;
  for (size_t k = 0; k < keys.size(); ++k) {
    parts.push_back(keys[k]);
    parts.push_back(k < f.size() && f[k] == "0" ? kAscending : kDescending);
  }
  clsInfoReader::print_message(fn, "キー列=" + nodedlg::joinComma(parts));
  return true;
}

}  // namespace sortdlg
