/*
 * Moves column groupings between the dialog's records and the parameter file, and prints the
 * settings of a line-based info file as script options. isSpecified decides which columns are
 * checked and written. paramCheck should pass before writeParameterFile, because columnEntry joins
 * names with commas and the check refuses names that contain one. restoreFromInfo reads the same
 * entries by field position, so its indexes and the order in columnEntry must change together.
 */
#include "dialogs/prep/GroupingParams.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "dialogs/prep/GroupingPages.h"
#include "model/DataFormatLink.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "plugins/dslib/DataSheet.h"
#include "system/Module2.h"
#include "platform/ScopeGuard.h"

namespace grouping {

using nodedlg::LineCursor;

std::string defaultGroupName(int number) {
  char buf[16];
  // 7 gives "G07" and 123 gives "G123"; the buffer holds any int.
  std::snprintf(buf, sizeof buf, "G%02d", number);
  return buf;
}

std::vector<Column> columnsOf(const nodedlg::TableInfo& table) {
  std::vector<Column> out;
  for (size_t i = 0; i < table.names.size(); ++i) {
    Column c;
    c.name = table.names[i];
    // A column without a known type is treated as a string column.
    c.type = i < table.types.size() ? table.types[i] : nodedlg::kTypeString;
    c.resultName = c.name + ".Grp";
    out.push_back(std::move(c));
  }
  return out;
}

// prepared is not enough for a numeric column, because storeHistogram sets it without any split
// being defined.
bool isSpecified(const Column& column) { return column.isString() ? column.prepared : column.splitLower.has_value(); }

std::string entryText(const Column& column) {
  return column.name + (column.isString() ? ".文字列" : ".数値列") + (isSpecified(column) ? kSpecifiedMark : "");
}

std::string separatorMessage(const std::string& text) {
  // Entries are joined with commas, so a comma inside a name would shift the fields after it.
  if (text.find_first_of(",\"") == std::string::npos) return "";
  return "指定内容(" + text + ")にカンマまたは二重引用符が含まれています。";
}

namespace {

// The texts a column's entry writes besides its name: the result
// name and the group names and member values.
std::vector<std::string> writtenTexts(const Column& c) {
  // The result name must stay first, because columnEntry skips the first element when it appends
  // the pairs. For a string column, member and group name then alternate; blank members are left
  // out.
  std::vector<std::string> out{c.resultName};
  if (!c.isString()) {
    out.insert(out.end(), c.splitNames.begin(), c.splitNames.end());
    return out;
  }
  for (int32_t g = 0; g < c.groupCount && g < static_cast<int32_t>(c.groups.size()); ++g)
    for (const Member& m : c.groups[g])
      if (!nodedlg::trimmed(m.text).empty()) {
        out.push_back(m.text);
        out.push_back(c.groupNames[g]);
      }
  return out;
}

}  // namespace

Check paramCheck(const std::vector<Column>& columns, std::vector<bool>& specified) {
  specified.assign(columns.size(), false);
  // All flags are set before the clash test, which also looks at columns further on.
  for (size_t i = 0; i < columns.size(); ++i) specified[i] = isSpecified(columns[i]);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!specified[i]) continue;
    const std::string& result = columns[i].resultName;
    bool clash = false;
    // A result name may not equal any input column's name, including its own and those of
    // unspecified columns, nor the result name of another specified column. Result names of
    // unspecified columns do not count.
    for (size_t j = 0; j < columns.size() && !clash; ++j)
      clash = result == columns[j].name || (j != i && specified[j] && result == columns[j].resultName);
    if (clash) return {false, "結果列名(" + result + ")が重複しています。"};
  }
  bool any = false;
  for (bool s : specified) any = any || s;
  if (!any) return {false, "対象列を一件も指定されていません."};
  // Every name is written whole into comma-joined entries and the script.
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!specified[i]) continue;
    if (std::string m = nodedlg::commaNameMessage({columns[i].name}); !m.empty()) return {false, m};
    for (const std::string& text : writtenTexts(columns[i]))
      if (std::string m = separatorMessage(text); !m.empty()) return {false, m};
  }
  return {};
}

std::string columnEntry(const Column& c) {
  // Fields 0 to 2 are the same for both kinds. A numeric entry goes on with bin count, number of
  // intervals and bound and name pairs, for example Age, kind, Age.Grp,10,2,-inf,G01,30,G02. A
  // category entry has the group count and then member and group pairs from field 4.
  std::vector<std::string> f{c.name, c.isString() ? kCategory : kNumeric, c.resultName};
  if (!c.isString()) {
    const std::vector<std::string> lower = c.splitLower.value_or(std::vector<std::string>{});
    f.push_back(std::to_string(c.binCount));
    f.push_back(std::to_string(lower.size()));
    for (size_t i = 0; i < lower.size(); ++i) {
      f.push_back(lower[i]);
      f.push_back(i < c.splitNames.size() ? c.splitNames[i] : "");
    }
    return nodedlg::joinComma(f);
  }
  f.push_back(std::to_string(c.groupCount));
  const std::vector<std::string> pairs = writtenTexts(c);
  f.insert(f.end(), pairs.begin() + 1, pairs.end());
  return nodedlg::joinComma(f);
}

void writeParameterFile(const std::string& path, const qelNode* node, const std::vector<Column>& columns,
                        const nodedlg::TableInfo& table) {
  nodedlg::ParameterFileWriter out(path, "## Grouping", node);
  std::vector<const Column*> chosen;
  for (const Column& c : columns)
    if (isSpecified(c)) chosen.push_back(&c);
  // restoreFromInfo takes this count from item 0 and expects the entries at items 1 to n, so the
  // count line must precede the numbered ones.
  out.line("指定列数", std::to_string(chosen.size()));
  std::vector<std::string> input;
  for (size_t k = 0; k < chosen.size(); ++k) {
    out.line("指定列" + std::to_string(k + 1), columnEntry(*chosen[k]));
    input.push_back(chosen[k]->name);
    input.push_back(std::to_string(chosen[k]->type));
  }
  out.inputQdtFile(table);
  out.maxMemory();
  out.line("input", nodedlg::joinComma(input));
  out.close();
}

bool columnValueCounts(const nodedlg::TableInfo& table, int32_t column, std::vector<std::string>& values,
                       std::vector<int32_t>& counts) {
  values.clear();
  counts.clear();
  if (column < 0 || column >= static_cast<int32_t>(table.names.size())) return false;
  std::string path = table.qdtPath, temp;
  // Removes the temporary file on every return. The sheet is declared later and so destroyed
  // first, which means it no longer exists when the file is deleted.
  const auto removeTemp = platform::onScopeExit([&] {
    std::error_code ec;
    if (!temp.empty()) std::filesystem::remove(temp, ec);
  });
  // A table with a handle is first written to a temporary file; otherwise its own file is read.
  if (table.handle != 0) {
    temp = Module2::getTempFileName();
    if (temp.empty() || !modTransDataFormat::writeDsToQdtFile(table.handle, temp)) return false;
    path = temp;
  }
  const int32_t memory = nodedlg::workMemoryMB();
  auto sheet = std::make_unique<dslib::DataSheet>(dslib::DataSheet::budget_bytes(memory > 0 ? memory : 300));
  // Only the wanted column is loaded, so it is column 0 of the sheet whatever its place in the
  // table.
  std::vector<int32_t> keep(table.names.size(), 0);
  keep[column] = 1;
  if (!sheet->read_from_binary_file(path, keep.data()) || sheet->column_count() != 1 || !sheet->reopen())
    return false;
  if (sheet->column_type(0) != dslib::kStringColumn) return false;
  const int n = sheet->string_count(0);
  // More than 1000 distinct texts still return true, with the message as the only value and count
  // 0, so the caller sees it as a list entry.
  if (n > 1000) {
    values = {"Error:列種類数多すぎます"};
    counts = {0};
    return true;
  }
  for (int i = 0; i < n; ++i) {
    const char* text = sheet->get_column_string(0, i);
    values.push_back(text ? text : "");
  }
  counts.assign(n, 0);
  for (int row = 0; row < sheet->row_count(); ++row) {
    // A string column's cell yields a code that indexes its distinct texts, in the same order as
    // values. Unreadable cells and codes outside the list are not counted.
    int32_t code = -1;
    if (sheet->get_int_cell(row, 0, &code) && code >= 0 && code < n) ++counts[code];
  }
  return n > 0;
}

// Returns the index of the column restored first, in the file's entry order, or -1 when there is
// none. A malformed entry ends the restore, and columns restored before it keep their groups. An
// entry whose column no longer exists is passed over.
int32_t restoreFromInfo(std::vector<Column>& columns, const clsInfoReader& reader, const ValueSource& values,
                        const std::function<void()>& failedFetch) {
  int32_t count = 0;
  std::vector<std::string> parts;
  reader.get_contents(0, count, parts);
  if (parts.empty() || !nodedlg::isLongString(parts[0])) return -1;
  const int32_t n = nodedlg::toLong(parts[0]);
  int32_t first = -1;
  for (int32_t k = 1; k <= n; ++k) {
    std::vector<std::string> f;
    reader.get_contents(k, count, f);
    if (f.size() < 3) return first;
    for (size_t i = 0; i < columns.size(); ++i) {
      Column& c = columns[i];
      if (c.name != f[0]) continue;
      c.resultName = f[2];
      if (f[1] != kCategory) {
        if (f.size() < 5 || !nodedlg::isLongString(f[4])) return first;
        const int32_t m = nodedlg::toLong(f[4]);
        // Each interval takes two fields after the first five, so two intervals need at least 9.
        if (m < 0 || f.size() < static_cast<size_t>(5 + 2 * m)) return first;
        std::vector<std::string> lower, names;
        for (int32_t j = 0; j < m; ++j) {
          lower.push_back(f[5 + 2 * j]);
          names.push_back(f[6 + 2 * j]);
        }
        c.splitLower = lower;
        c.splitNames = names;
      } else {
        std::vector<std::string> v;
        std::vector<int32_t> counts;
        // If the fetch fails, the groups are still restored: with no values to match,
        // restoreCategory keeps each member as a typed one.
        if (!values || !values(static_cast<int32_t>(i), v, counts) || v.empty()) {
          v.clear();
          if (failedFetch) failedFetch();
        }
        // The pairs start at field 4; the limit guards an entry that has only three fields.
        restoreCategory(c, v, counts, std::vector<std::string>(f.begin() + std::min<size_t>(4, f.size()), f.end()));
      }
      if (first < 0) first = static_cast<int32_t>(i);
    }
  }
  return first;
}

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  LineCursor in(infoFileName);
  // The file starts with two counted blocks; the second is only stepped over. The target that
  // follows is an index from 0 into the first.
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return false;
  auto target = in.count();
  auto resultName = in.next();
  auto kind = in.next();
  if (!target || !resultName || !kind || *target < 0 || *target >= static_cast<int32_t>(columns->size()))
    return false;
  const std::vector<std::string> column = Module2::splitByComma((*columns)[*target]);
  std::vector<std::string> entries;
  std::string kindLine, listName;
  if (*kind == "Category") {
    auto p = in.count();
    if (!p) return false;
    for (int32_t i = 0; i < *p; ++i) {
      auto a = in.next(), b = in.next();
      if (!a || !b) return false;
      entries.push_back(*a + "," + *b);
    }
    kindLine = "対象列属性=" + kCategory;
    listName = "クラス=";
  } else {
    auto k = in.count();
    // The line after the count is read only to step past it.
    if (!k || *k < 0 || !in.next()) return false;
    std::vector<std::pair<bool, std::string>> marks;
    for (int32_t i = 0; i < *k; ++i) {
      auto l = in.next();
      if (!l) return false;
      // A flag, then the group name after it on the same line.
      const size_t sep = l->find_first_of(", \t");
      // "1,G01" gives flag "1" and name "G01". A line without a separator is all flag and has an
      // empty name.
      const std::string flag = l->substr(0, sep);
      std::string name = sep == std::string::npos ? "" : l->substr(sep + 1);
      marks.emplace_back(nodedlg::trimmed(flag) == "1", nodedlg::trimmed(name));
    }
    // The interval lines are optional: if the file ends after the marks, the split texts stay
    // empty. Otherwise each interval has three lines, of which the second is kept.
    std::vector<std::string> split(*k);
    if (!in.atEnd())
      for (int32_t i = 0; i < *k; ++i) {
        auto a = in.next(), b = in.next(), c = in.next();
        if (!a || !b || !c) return false;
        split[i] = *b;
      }
    // Only intervals flagged "1" are listed, as name and split text, for example "G02,30".
    for (int32_t i = 0; i < *k; ++i)
      if (marks[i].first) entries.push_back(marks[i].second + "," + split[i]);
    kindLine = "対象列属性=" + kNumeric;
    listName = "分割点=";
  }
  // Printing starts only after the whole file has been read, so a malformed file returns false
  // without leaving a partial list.
  nodedlg::printScriptListHeader(fn, kCaption, nd);
  clsInfoReader::print_message(fn, "対象列=" + (column.empty() ? std::string() : column[0]));
  clsInfoReader::print_message(fn, "結果列名=" + *resultName);
  clsInfoReader::print_message(fn, kindLine);
  clsInfoReader::print_message(fn, listName + nodedlg::joinComma(entries));
  return true;
}

}  // namespace grouping
