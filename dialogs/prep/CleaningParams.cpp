/*
 * Turns the import and cleaning dialog's data into settings and back. For a text file,
 * readTextHead reads the names and preview rows and guesses the types; initialRow gives a column
 * its starting grid row. The state passed between the rest is Settings: check tests it,
 * writeParameterFile saves it, and restore fills it again from a saved file. Restoring expects
 * names and rows to be filled already, because saved entries are matched against them. The
 * Japanese choice texts are themselves the stored values, so the writer, the checks and the
 * restore must agree on them.
 */
#include "dialogs/prep/CleaningParams.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <string_view>
#include <unordered_map>

#include "dialogs/prep/NodeDialog.h"
#include "model/clsInfoReader.h"
#include "platform/CsvText.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "platform/ImportNotes.h"
#include "system/Module2.h"

namespace cleaning {

// These texts are compared literally in check, typeCode and optionTitle and stand in saved files,
// so a changed wording here needs the same change there.
const std::vector<std::string> kTypeTexts{"整数", "実数", "文字列"};
const std::vector<std::string> kNumDetections{"なし", "標準偏差", "平均偏差", "ユーザ指定"};
const std::vector<std::string> kCharDetections{"なし", "出現率", "ユーザ指定"};
const std::vector<std::string> kNumCompletions{"除外", "平均値", "中央値", "最大値", "最小値", "ユーザ指定"};
const std::vector<std::string> kCharCompletions{"除外", "最頻値", "ユーザ指定"};
const std::vector<std::string> kRowChoices{"全件選択", "先頭から", "一定間隔", "ランダム", "SQL"};
const std::vector<std::string> kDelimiterNames{"カンマ", "タブ", "セミコロン", "スペース"};
// Position i belongs to kDelimiterNames[i]: the writer goes from character to name and the restore
// from name to character, so both lists must keep the same order.
const std::string kDelimiters{",\t; "};

namespace {

bool isNumeric(const std::string& text) { return platform::parseNumber(text).has_value(); }

// True for a whole number within int32 range, so "3.0" counts if it parses as 3. A true result
// also means that parseNumber gives a value for the text, which check relies on when it
// dereferences it.
bool isLong(const std::string& text) {
  auto v = platform::parseNumber(text);
  return v && *v == std::floor(*v) && *v >= INT32_MIN && *v <= INT32_MAX;
}

bool isDatabase(int16_t mode) { return mode == kDbImport || mode == kDbSelect; }

}  // namespace

// Any code other than 2 and 3 is text, and typeCode treats unknown texts the same way. Passing a
// text through both therefore yields one of the three known types.
std::string typeText(int16_t code) {
  if (code == 2) return "整数";
  if (code == 3) return "実数";
  return "文字列";
}

int16_t typeCode(const std::string& text) {
  if (text == "整数") return 2;
  if (text == "実数") return 3;
  return 1;
}

GridRow initialRow(const std::string& name, int16_t code, int16_t mode) {
  GridRow r;
  r.name = name;
  r.type = typeText(code);
  r.detect = "なし";
  r.complete = "ユーザ指定";
  // Database modes start both number types at "0", while the other modes give a real column "0.0".
  // Text columns start at "NA" in every mode.
  if (isDatabase(mode)) r.user = code == 1 ? "NA" : "0";
  else r.user = code == 3 ? "0.0" : code == 2 ? "0" : "NA";
  r.taken = true;
  return r;
}

// ---------------------------------------------------------------- text head

int32_t rowLimitFor(int32_t columns, int32_t requested) {
  // The floor of 160 applies to the request, not to the result: 2000 columns allow 180000 / 2000 =
  // 90 rows, and 90 is returned even though at least 160 were asked for. The inner max keeps zero
  // columns from dividing by zero.
  const int32_t byColumns = static_cast<int32_t>(std::nearbyint(180000.0 / std::max(columns, 1)));
  const int32_t asked = std::max(requested, 160);
  return asked < byColumns ? asked : byColumns;
}

// Types only widen, from 2 to 3 or 1 and from 3 to 1. Starting at 2, the fields "12", "1.5", "7"
// give 2, 3, 3, and a later "abc" gives 1 for good. Empty fields say nothing about the type, so a
// column of empty fields keeps its starting type.
int16_t guessType(int16_t current, const std::string& field) {
  if (field.empty() || current == 1) return current;
  auto v = platform::parseNumber(field);
  if (!v) return 1;
  // A whole number a number column would not give back as written ("007",
  // beyond 2^53) keeps its column text, as every import does.
  if (platform::numberNeedsText(field)) return 1;
  // A whole number outside int32 range makes the column real, since type 2 is kept for values that
  // fit.
  const bool whole = *v == std::floor(*v) && *v >= INT32_MIN && *v <= INT32_MAX;
  return whole ? current : 3;
}

bool readTextHead(const std::string& path, char delimiter, int32_t requested, TextHead& out) {
  out = TextHead{};
  platform::CsvReader in(path, delimiter, true);
  if (!in.opened()) return false;
  platform::CsvRecord record;
  const bool titled = in.next(record);
  // The width is checked before any work per column.
  if (record.fields.size() > static_cast<size_t>(kMaxColumns)) {
    out.tooManyColumns = true;
    return false;
  }
  if (!titled && in.ok()) {
    out.empty = true;
    return false;
  }
  if (titled) out.header = platform::importNames(record.fields, nullptr);
  const int32_t n = static_cast<int32_t>(out.header.size());
  out.rowLimit = rowLimitFor(n, requested);
  // Each column starts as integer, the narrowest type, because guessType can only widen it.
  out.types.assign(n, 2);
  // A record cut short by broken quoting ends the head: the import refuses
  // the file and offers the text reform.
  for (int32_t read = 0; in.ok() && read <= out.rowLimit && in.next(record); ++read) {
    // The fields are moved out to avoid a copy; the clear then puts the moved-from vector into a
    // known state before the reader uses the record again.
    std::vector<std::string> fields = std::move(record.fields);
    record.fields.clear();
    // Fields beyond the header have no slot in types, so they are cut before the loop below
    // indexes it. Shorter records stay short, and their missing columns keep their type.
    if (fields.size() > static_cast<size_t>(n)) fields.resize(n);
    for (size_t c = 0; c < fields.size(); ++c) out.types[c] = guessType(out.types[c], fields[c]);
    out.rows.push_back(std::move(fields));
  }
  return true;
}

// ---------------------------------------------------------------- checks

namespace {

// The failing cell named: "列「<name>」の<title>「<value>」".
CheckFailure cellFailure(const GridRow& r, int row, int column) {
  const std::string* values[] = {&r.name, &r.type, &r.detect, &r.criterion, &r.complete, &r.user};
  return CheckFailure{row, column,
                      "列「" + r.name + "」の" + kGridTitles[column] + "「" + *values[column] + "」"};
}

}  // namespace

std::string optionTitle(const std::string& rowChoice) {
  if (rowChoice == "先頭から") return "開始位置";
  if (rowChoice == "一定間隔") return "間隔";
  if (rowChoice == "ランダム") return "乱数の初期値";
  if (rowChoice == "SQL") return "WHERE句";
  return "";
}

// Returns the first failure found, going through the grid row by row, then the column selection,
// then the row selection fields.
std::optional<CheckFailure> check(const Settings& s) {
  // With a partial row selection in a database mode the grid cells are not checked; the count and
  // option fields are checked instead.
  const bool selection = isDatabase(s.mode) && s.rowChoice != "全件選択";
  if (!selection) {
    for (size_t i = 0; i < s.rows.size(); ++i) {
      const GridRow& r = s.rows[i];
      // Grid rows count from 1 because row 0 in a CheckFailure means a failure outside the grid.
      const int row = static_cast<int>(i) + 1;
      if (r.type != "文字列") {
        if (r.detect == "出現率") return cellFailure(r, row, 2);
        if ((r.detect == "標準偏差" || r.detect == "平均偏差") && (r.criterion.empty() || !isNumeric(r.criterion)))
          return cellFailure(r, row, 3);
        if (r.detect == "ユーザ指定" && !isNumeric(r.criterion)) return cellFailure(r, row, 3);
        if (r.complete == "最頻値") return cellFailure(r, row, 4);
        if (r.complete == "ユーザ指定" && !isNumeric(r.user)) return cellFailure(r, row, 5);
      } else {
        if (r.detect == "標準偏差" || r.detect == "平均偏差") return cellFailure(r, row, 2);
        if (r.detect == "出現率") {
          auto v = platform::parseNumber(r.criterion);
          // The appearance rate is a percentage; 0 and 100 themselves are accepted.
          if (!v || *v < 0 || *v > 100) return cellFailure(r, row, 3);
        }
        if (r.detect == "ユーザ指定" && r.criterion.empty()) return cellFailure(r, row, 3);
        if (r.complete == "平均値" || r.complete == "中央値" || r.complete == "最大値" || r.complete == "最小値" ||
            r.complete.empty())
          return cellFailure(r, row, 4);
        if (r.complete == "ユーザ指定" && r.user.empty()) return cellFailure(r, row, 5);
      }
    }
  }
  if (s.mode == kTextImport || s.mode == kDbImport) {
    bool any = false;
    for (const GridRow& r : s.rows) any = any || r.taken;
    if (!any) return CheckFailure{0, 0, "選択：取り込む列がありません"};
  }
  if (selection) {
    if (!isNumeric(s.count)) return CheckFailure{0, 0, "データ数「" + s.count + "」"};
    const std::string option = optionTitle(s.rowChoice) + "「" + s.option + "」";
    if (s.rowChoice != "SQL" && !isNumeric(s.option)) return CheckFailure{0, 0, option};
    // A start position or interval must be a whole number above 0, so "0" and "1.5" are refused. A
    // random seed needs only to be a number. isLong stands first so that the dereference has a
    // value.
    if ((s.rowChoice == "先頭から" || s.rowChoice == "一定間隔") &&
        (!isLong(s.option) || *platform::parseNumber(s.option) <= 0))
      return CheckFailure{0, 0, option};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- writer

std::string firstLine(int16_t mode) {
  if (mode == kTextImport) return "##DataImport";
  if (mode == kCleaning) return "##Cleaning";
  return "##DatabaseImport";
}

int16_t writeParameterFile(const Settings& s, const qelNode* node) {
  int16_t mode = s.mode;
  // The switch is made on a local copy. The settings keep their mode, and the caller learns the
  // written one from the return value.
  if (mode == kDbImport && s.rowChoice != "全件選択") mode = kDbSelect;
  const bool db = isDatabase(mode);
  nodedlg::ParameterFileWriter w(s.infoPath, firstLine(mode), node);
  if (mode == kTextImport) {
    // "XXX" stands for no marked delimiter. It matches no known name, so restoreInfo falls back to
    // the comma when it reads it.
    std::string name = "XXX";
    if (s.delimiterMarked) {
      const size_t at = kDelimiters.find(s.delimiter);
      if (at != std::string::npos) name = kDelimiterNames[at];
    }
    w.line("区切り文字", name);
  }
  w.line("行選択方法", db ? s.rowChoice : "全件選択");
  if (db && s.rowChoice != "全件選択") {
    w.line("件数", s.count);
    if (s.rowChoice == "SQL") w.block("SQL", s.option);
    else w.line("オプション", s.option);
  }
  if (mode == kTextImport) w.line("先頭行を列名として使う", s.firstRow ? "YES" : "NO");
  if (db) {
    const bool use = s.remarksAvailable && s.firstRow;
    w.line("USE_REMARKS", use ? "YES" : "NO");
    if (use) w.line("REMARKS", nodedlg::joinComma(s.remarks));
  }
  int taken = 0;
  for (const GridRow& r : s.rows) taken += r.taken ? 1 : 0;
  // The count covers the selected rows only and tells restoreInfo how many numbered entries to
  // look for.
  w.line("対象列数", std::to_string(taken));
  std::vector<std::string> input;
  int k = 0;
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const GridRow& r = s.rows[i];
    if (!r.taken) continue;
    const std::string name = i < s.names.size() ? s.names[i] : r.name;
    // Without a name row the entry holds the column's position from 0 among all rows, not among
    // the selected ones. If only the second column is taken, 対象列名1 starts with "1"; restoreInfo
    // uses that number as the row index.
    const std::string namePart = mode == kTextImport && !s.firstRow ? std::to_string(i) : name;
    w.line("対象列名" + std::to_string(++k),
           nodedlg::joinComma({namePart, r.type, r.detect, r.criterion, r.complete, r.user}));
    // The input list takes the column name even where the entry above holds a position, followed
    // by the type code.
    input.push_back(name);
    input.push_back(std::to_string(typeCode(r.type)));
  }
  if (mode == kTextImport) {
    w.line("input_file", s.source);
    w.line("input_org_file", s.initialFile);
  } else if (mode == kCleaning) {
    w.line("input_qdt_file", s.source);
  } else {
    w.line("table_name", s.table);
  }
  w.maxMemory();
  w.line("input", nodedlg::joinComma(input));
  if (db) w.line("DB接続文字列", s.masked);
  w.close();
  return mode;
}

// ---------------------------------------------------------------- restore

namespace {

RestoreResult restoreInfo(Settings& s, const clsInfoReader& reader) {
  RestoreResult result;
  auto value = [&](const std::string& name) { return reader.get_full_content_by_name(name); };
  if (s.mode == kTextImport) {
    const std::string name = value("区切り文字");
    size_t at = 0;
    while (at < kDelimiterNames.size() && kDelimiterNames[at] != name) ++at;
    if (at == kDelimiterNames.size()) at = 0;
    const char saved = kDelimiters[at];
    s.delimiterMarked = true;
    // The current rows were split with another delimiter, so matching saved columns to them would
    // mean nothing. Only the delimiter is set and reported; a second restore after rereading finds
    // it equal and goes on.
    if (saved != s.delimiter) {
      s.delimiter = saved;
      result.rereadWith = saved;
      return result;
    }
    s.firstRow = value("先頭行を列名として使う") == "YES";
  } else if (isDatabase(s.mode)) {
    s.rowChoice = value("行選択方法");
    if (s.rowChoice.empty()) s.rowChoice = "全件選択";
    if (s.rowChoice != "全件選択") {
      s.count = value("件数");
      s.option = s.rowChoice == "SQL" ? value("SQL") : value("オプション");
    }
    if (s.remarksAvailable) s.firstRow = value("USE_REMARKS") != "NO";
  }
  int32_t n = 0;
  std::vector<std::string> parts;
  // Without a column count the rows stay as they are and the result is still ok.
  if (!reader.get_contents_by_name("対象列数", n, parts) || parts.empty()) return result;
  const int32_t count = nodedlg::toLong(parts[0]);
  // Imports first deselect every row, and each entry found then selects its own. In cleaning mode
  // the flags are left alone.
  if (s.mode != kCleaning)
    for (GridRow& r : s.rows) r.taken = false;
  // The keys are views into s.names, so that list must not change while the map is in use. With
  // duplicate names try_emplace keeps the earliest row.
  std::unordered_map<std::string_view, size_t> rowOf;  // a name's first row
  for (size_t i = 0; i < s.names.size(); ++i) rowOf.try_emplace(s.names[i], i);
  for (int32_t k = 1; k <= count; ++k) {
    if (!reader.get_contents_by_name("対象列名" + std::to_string(k), n, parts) || parts.size() < 6) continue;
    // The row count serves as "not found". The test below thus catches both an unknown name and a
    // saved position past the last row.
    size_t row = s.rows.size();
    if (s.mode == kTextImport && !s.firstRow) {
      if (nodedlg::isLongString(parts[0])) row = static_cast<size_t>(std::max(0, nodedlg::toLong(parts[0])));
    } else if (const auto it = rowOf.find(parts[0]); it != rowOf.end()) {
      row = it->second;
    }
    if (row >= s.rows.size()) {
      // Entries handled before this one stay applied, so s may be partly restored when ok is
      // false.
      result.ok = false;
      return result;
    }
    GridRow& r = s.rows[row];
    // The name is not overwritten; parts[0] has only served to find the row.
    r.type = parts[1];
    r.detect = parts[2];
    r.criterion = parts[3];
    r.complete = parts[4];
    r.user = parts[5];
    if (s.mode != kCleaning) r.taken = true;
  }
  return result;
}

// Matches by order alone: line i after the leading blocks belongs to row i. It stops at the first
// missing or short line and keeps what was set up to then.
void restorePositional(Settings& s, const std::string& path) {
  nodedlg::LineCursor in(path);
  if (!in.countedBlock() || !in.countedBlock()) return;
  // Database files hold two more lines here, which must be passed over to reach the rows.
  if (isDatabase(s.mode) && (!in.next() || !in.next())) return;
  for (GridRow& r : s.rows) {
    auto line = in.next();
    if (!line) return;
    const auto f = Module2::splitByChar(*line, ',');
    if (f.size() < 7) return;
    r.name = f[0];
    r.type = typeText(typeCode(f[1]));
    r.detect = f[2];
    r.criterion = f[3];
    r.complete = f[4];
    r.user = f[5];
    r.taken = f[6] == "1";
  }
  // These three lines are read in every mode to keep the position right, but only database modes
  // use them.
  auto choice = in.next();
  auto count = in.next();
  auto option = in.next();
  if (!choice || !count || !option) return;
  if (isDatabase(s.mode)) {
    s.rowChoice = *choice;
    s.count = *count;
    s.option = *option;
  }
  if (s.mode != kCleaning)
    if (auto box = in.next()) s.firstRow = nodedlg::trimmed(*box) == "1";
}

}  // namespace

RestoreResult restore(Settings& s, const std::string& path) {
  RestoreResult result;
  // Only the named-entry layout reports a result; after a positional file the default, ok without
  // a reread, is returned.
  nodedlg::restoreSavedFile(
      path, [&](const clsInfoReader& reader) { result = restoreInfo(s, reader); },
      [&](const std::string& p) { restorePositional(s, p); });
  return result;
}

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  nodedlg::LineCursor in(infoFileName);
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return false;
  const size_t k = columns->size();
  // The lines are collected before anything is printed, so a file that ends too early leaves fn
  // untouched.
  std::vector<std::string> lines;
  for (size_t i = 0; i < k; ++i) {
    auto line = in.next();
    if (!line) return false;
    auto f = Module2::splitByChar(*line, ',');
    f.resize(std::max<size_t>(f.size(), 6));
    // Exactly six fields are printed: missing ones become empty, and a seventh, the selection
    // flag, is dropped.
    f.resize(6);
    lines.push_back("列" + std::to_string(i + 1) + "=" + nodedlg::joinComma(f));
  }
  nodedlg::printScriptListHeader(fn, "クリーニング", nd);
  clsInfoReader::print_message(fn, "列数=" + std::to_string(k));
  for (const auto& l : lines) clsInfoReader::print_message(fn, l);
  return true;
}

}  // namespace cleaning
