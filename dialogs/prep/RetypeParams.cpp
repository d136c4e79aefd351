/*
 * Turns the column-type grid into its file forms and back. rowsOf builds the rows from the input
 * table, restoreSaved lays saved choices over them through one of two readers, checkRows vets them
 * and writeParameterFile stores them; makeScriptOptions reads the older layout by itself and
 * prints it as a list. Columns are tied to file entries by position, and fields are joined by
 * commas, which is why the name checks matter before writing.
 */
#include "dialogs/prep/RetypeParams.h"

#include <tuple>
#include <utility>

#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "system/Module2.h"

namespace coltype {

using nodedlg::LineCursor;

std::string typeWord(int code) {
  if (code == nodedlg::kTypeInteger) return kInteger;
  if (code == nodedlg::kTypeReal) return kReal;
  return kString;
}

// The fallbacks differ in the two directions: typeWord turns an unknown code into 文字列, while an
// unknown word becomes the code of 実数 here. Only the three known pairs survive a round trip.
int16_t typeCode(const std::string& word) {
  if (word == kInteger) return nodedlg::kTypeInteger;
  if (word == kString) return nodedlg::kTypeString;
  return nodedlg::kTypeReal;
}

std::vector<Row> rowsOf(const nodedlg::TableInfo& table) {
  std::vector<Row> rows;
  for (size_t i = 0; i < table.names.size(); ++i) {
    const std::string word = typeWord(table.types[i]);
    rows.push_back({table.names[i], word, table.names[i], word, false});
  }
  return rows;
}

bool canMark(const Row& row) { return row.type == kString && row.newType == kString; }

// The first failure ends the check, in the order empty name, duplicate name, comma. For the new
// names a, b, a the outer loop stands at 0 and the inner at 2, so the later row, 2, is reported.
Check checkRows(const std::vector<Row>& rows) {
  Check c;
  auto refuse = [&](int row, const std::string& message) {
    c.ok = false;
    c.row = row;
    c.messages = {message, "パラメータが正しく入力されていません。"};
    return c;
  };
  for (size_t i = 0; i < rows.size(); ++i)
    if (nodedlg::trimmed(rows[i].newName).empty()) return refuse(static_cast<int>(i), "列名が入力されていません．");
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = i + 1; j < rows.size(); ++j)
      if (nodedlg::trimmed(rows[i].newName) == nodedlg::trimmed(rows[j].newName))
        return refuse(static_cast<int>(j), "列名が重複しています．");
  // A name holding a comma would split its comma-joined entry.
  for (size_t i = 0; i < rows.size(); ++i) {
    // Pointers are used so that the address tells which of the two names failed, even when both
    // hold the same text. A bad input name gives row -1, as there is no new-name cell to correct.
    for (const std::string* name : {&rows[i].name, &rows[i].newName}) {
      const std::string message = nodedlg::commaNameMessage({*name});
      if (message.empty()) continue;
      c.ok = false;
      c.row = name == &rows[i].newName ? static_cast<int>(i) : -1;
      c.messages = {message};
      return c;
    }
  }
  return c;
}

void writeParameterFile(const std::string& path, const qelNode* node, const std::vector<Row>& rows,
                        const nodedlg::TableInfo& table) {
  nodedlg::ParameterFileWriter out(path, "## " + kHelpTopic, node);
  out.line("列数", std::to_string(rows.size()));
  std::vector<std::string> input;
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& r = rows[k];
    // Entries are numbered from 1. A marked row reads like "a,b,整数,数量化"; an unmarked one ends in a
    // single blank, which holds the place of the fourth field that restoreFromInfo asks for.
    out.line("列" + std::to_string(k + 1),
             r.name + "," + r.newName + "," + r.newType + (r.mark ? "," + kExpand : std::string(", ")));
    // The input entry carries the old types, not the new ones: a string column a and an integer
    // column b give "a,1,b,2".
    input.push_back(r.name);
    input.push_back(std::to_string(typeCode(r.type)));
  }
  out.inputQdtFile(table);
  out.maxMemory();
  out.line("input", nodedlg::joinComma(input));
  out.close();
}

void restoreFromInfo(std::vector<Row>& rows, const clsInfoReader& reader) {
  int32_t n = 0;
  std::vector<std::string> parts;
  // Entry 0 holds the column count and entry k + 1 belongs to row k. The count must match the grid
  // before any row is touched.
  reader.get_contents(0, n, parts);
  if (parts.empty() || !nodedlg::isLongString(parts[0]) ||
      nodedlg::toLong(parts[0]) != static_cast<int32_t>(rows.size()))
    return;
  for (size_t k = 0; k < rows.size(); ++k) {
    reader.get_contents(static_cast<int32_t>(k + 1), n, parts);
    // Stops at the first entry whose name differs from the column now in that place. Rows before
    // it keep the restored values, rows from it on keep their defaults.
    if (parts.size() != 4 || parts[0] != rows[k].name) return;
    rows[k].newName = parts[1];
    rows[k].newType = parts[2];
    rows[k].mark = parts[3] == kExpand;
  }
}

namespace {

// "name,code" of the older layout: the name and the type word of the code
// ("1" 文字列, "2" 整数, any other 実数).
std::pair<std::string, std::string> nameAndWord(const std::string& line) {
  const std::vector<std::string> f = Module2::splitByComma(line);
  const std::string code = f.size() > 1 ? f[1] : "";
  return {f.empty() ? "" : f[0], code == "1" ? kString : code == "2" ? kInteger : kReal};
}

// The 1-based row numbers after the first element of a mark line.
std::vector<int32_t> markedNumbers(const std::string& line) {
  std::vector<int32_t> out;
  const std::vector<std::string> f = Module2::splitByComma(line);
  // Starts at 1 because the first element is not a row number: "2,1,3" gives 1 and 3. Elements
  // that are not numbers are skipped.
  for (size_t i = 1; i < f.size(); ++i)
    if (nodedlg::isLongString(f[i])) out.push_back(nodedlg::toLong(f[i]));
  return out;
}

}  // namespace

bool restoreFromPositional(std::vector<Row>& rows, const std::string& path) {
  LineCursor in(path);
  auto n = in.count();
  if (!n || *n < 0) return false;
  // The row count and the old names and types come from the file here, whereas restoreFromInfo
  // matches the file against the existing rows.
  rows.resize(*n);
  for (Row& r : rows) {
    auto l = in.next();
    if (!l) return false;
    std::tie(r.name, r.type) = nameAndWord(*l);
  }
  // The line between the two blocks must be present, but its text is not used.
  if (!in.next()) return false;
  for (Row& r : rows) {
    auto l = in.next();
    if (!l) return false;
    std::tie(r.newName, r.newType) = nameAndWord(*l);
  }
  // A missing mark line is no error. Row numbers outside 1 to n are ignored, which keeps the index
  // k - 1 within the rows.
  if (auto marks = in.next())
    for (int32_t k : markedNumbers(*marks))
      if (k >= 1 && k <= *n) rows[k - 1].mark = true;
  return true;
}

void restoreSaved(std::vector<Row>& rows, const std::string& path) {
  nodedlg::restoreSavedFile(
      path, [&](const clsInfoReader& reader) { restoreFromInfo(rows, reader); },
      [&](const std::string& file) { restoreFromPositional(rows, file); });
}

// Everything is read before the first line is printed, so a file that fails to read adds nothing
// to fn. A null node prints SeqNo 0 and an empty icon name.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  LineCursor in(infoFileName);
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return false;
  std::vector<std::string> names;
  for (const auto& l : *columns) names.push_back(nameAndWord(l).first);
  std::vector<std::string> newTypes;
  for (size_t i = 0; i < columns->size(); ++i) {
    auto l = in.next();
    if (!l) return false;
    const std::vector<std::string> f = Module2::splitByComma(*l);
    const std::string code = f.size() > 1 ? f[1] : "";
    newTypes.push_back(f[0] + (code == "1" ? ",カテゴリ" : code == "2" ? ",整数" : ",実数"));
  }
  std::vector<std::string> marked;
  if (auto l = in.next())
    for (int32_t k : markedNumbers(*l))
      if (k >= 1 && k <= static_cast<int32_t>(names.size())) marked.push_back(names[k - 1]);
  clsInfoReader::print_message(fn, "---------- KobixStudio Parameter List ----------");
  clsInfoReader::print_message(fn, "function=" + kHelpTopic);
  clsInfoReader::print_message(fn, "SeqNo=" + std::to_string(nd ? nd->key() : 0));
  clsInfoReader::print_message(fn, "Icon_Name=" + (nd ? nd->captionN() : std::string()));
  clsInfoReader::print_message(fn, "列数=" + std::to_string(names.size()));
  clsInfoReader::print_message(fn, "新列属性=" + nodedlg::joinComma(newTypes));
  clsInfoReader::print_message(fn, "数量化列=" + nodedlg::joinComma(marked));
  return true;
}

}  // namespace coltype
