/*
 * Turns the inputs and grid choices of a merge into a parameter file and a call record, and reads
 * saved files back into the same MergeState. makeState fills in defaults, the restore routines
 * overwrite them, and the checks and the two writers work on the result. Two numberings run
 * through the code: inputs, key cells and unmatched go by input number, output goes by grid
 * position, and order maps a position to its input. The output grid depends on order, method,
 * option and keys, so buildOutput has to run after these are set, and it discards edited names.
 */
#include "dialogs/prep/MergeParams.h"

#include <algorithm>
#include <filesystem>

#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "framework/DllCallRecord.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"

namespace mergedlg {

// The index yields an element number, which differs from the column position once a name occurs
// twice, so firstPosition translates it.
int32_t Input::position(const std::string& column) const {
  const int32_t e = index.ret_element_num(column);
  return e >= 0 && e < static_cast<int32_t>(firstPosition.size()) ? firstPosition[e] : -1;
}

int16_t Input::typeOf(const std::string& column) const {
  const int32_t p = position(column);
  return p >= 0 && p < static_cast<int32_t>(table.types.size()) ? table.types[p] : 0;
}

// Keeps firstPosition parallel to the elements of index. The element total grows only for a new
// name, so a repeated one adds no entry: columns A, B, A, C give firstPosition 0, 1, 3, and both A
// columns resolve to position 0.
Input makeInput(const std::string& name, const nodedlg::TableInfo& table) {
  Input in;
  in.name = name;
  in.table = table;
  int32_t size = 2 * std::max<int32_t>(static_cast<int32_t>(table.names.size()), 1);
  in.index.hash(size);
  for (size_t c = 0; c < table.names.size(); ++c) {
    const int32_t before = in.index.get_total_element();
    in.index.add_element(table.names[c]);
    if (in.index.get_total_element() > before) in.firstPosition.push_back(static_cast<int32_t>(c));
  }
  return in;
}

// order and keys are filled before buildOutput reads them. The default method is a row merge, so
// withKeys() is false and each output cell starts with its own column name, not fixed.
MergeState makeState(std::vector<Input> inputs) {
  MergeState s;
  s.inputs = std::move(inputs);
  const size_t n = s.inputs.size();
  for (size_t i = 0; i < n; ++i) s.order.push_back(static_cast<int32_t>(i));
  s.unmatched.assign(n, false);
  s.keys.assign(1, std::vector<std::string>(n));
  buildOutput(s);
  return s;
}

namespace {

// Also true for a row without cells, since all_of holds on an empty range; anyEmpty is false for
// such a row.
bool rowEmpty(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); });
}

bool anyEmpty(const std::vector<std::string>& row) {
  return std::any_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); });
}

// The key rows that are written: the free last row dropped when any of its
// cells is empty, wholly empty rows skipped.
std::vector<std::vector<std::string>> writtenKeyRows(const MergeState& s) {
  // Works on a copy, so the unfinished last row stays in the state's grid.
  std::vector<std::vector<std::string>> rows = s.keys;
  if (!rows.empty() && anyEmpty(rows.back())) rows.pop_back();
  rows.erase(std::remove_if(rows.begin(), rows.end(), rowEmpty), rows.end());
  return rows;
}

// The inverse of order: with order 2, 0, 1, input 0 is at position 1. Gives -1 for an input that
// order does not hold.
int32_t positionOf(const MergeState& s, size_t input) {
  for (size_t p = 0; p < s.order.size(); ++p)
    if (s.order[p] == static_cast<int32_t>(input)) return static_cast<int32_t>(p);
  return -1;
}

}  // namespace

// A row is compared cell by cell with the type of its first cell. If ID is a string in input 0 and
// Code an integer in input 1, the row ID, Code fails. A grid of only empty rows fails too, because
// filled is never set.
bool keysMatch(const MergeState& s) {
  bool filled = false;
  for (const auto& row : s.keys) {
    if (rowEmpty(row)) continue;
    if (anyEmpty(row) || row.size() != s.inputs.size()) return false;
    // The size test above guarantees an input 0 and one input per cell. A type of 0 means the name
    // is not a column of that input, so two unknown names do not pass as equal types.
    const int16_t type = s.inputs[0].typeOf(row[0]);
    for (size_t i = 0; i < row.size(); ++i)
      if (s.inputs[i].typeOf(row[i]) != type || type == 0) return false;
    filled = true;
  }
  return filled;
}

// Rebuilds the grid from scratch. Cell k of position p stands for column k of input order[p]; the
// routines that write, check and restore names rely on this parallel order, so cells are emptied,
// not removed. The values in order must be valid input numbers.
void buildOutput(MergeState& s) {
  s.output.assign(s.inputs.size(), {});
  for (size_t p = 0; p < s.order.size(); ++p) {
    const size_t q = static_cast<size_t>(s.order[p]);
    const Input& in = s.inputs[q];
    for (const std::string& column : in.table.names) {
      bool key = false;
      if (s.withKeys())
        for (const auto& row : s.keys)
          if (q < row.size() && row[q] == column) key = true;
      // With ID as key in both inputs, position 0 gets the cell ID and position 1 an empty one,
      // both fixed, so the key column appears once in the output.
      s.output[p].push_back({key && p > 0 ? std::string() : column, key});
    }
  }
}

// The names are collected in one table across all positions, so equal names from different inputs
// are told apart as well as those within one input.
void makeNamesUnique(MergeState& s) {
  int32_t total = 0;
  for (const Input& in : s.inputs) total += static_cast<int32_t>(in.table.names.size());
  HashCls names;
  int32_t size = 2 * std::max(total, 1);
  names.hash(size);
  // Empty cells are passed over: a suffix would give them a name and so put an unwanted column
  // into the output.
  for (auto& column : s.output)
    for (OutputCell& cell : column)
      if (!cell.name.empty()) cell.name = names.add_element2(cell.name);
}

// Checks the names that end up in comma-joined entries. For a chosen output column both the output
// name and the input's own column name are collected, because the file holds both; key names count
// only when keys are in use.
std::string commaCheck(const MergeState& s) {
  std::vector<std::string> names;
  if (s.withKeys())
    for (const auto& row : s.keys) names.insert(names.end(), row.begin(), row.end());
  if (s.method == kColumns)
    for (size_t p = 0; p < s.output.size(); ++p) {
      const Input& in = s.inputs[s.order[p]];
      for (size_t k = 0; k < s.output[p].size(); ++k)
        if (!s.output[p][k].name.empty()) {
          names.push_back(s.output[p][k].name);
          names.push_back(in.table.names[k]);
        }
    }
  return nodedlg::commaNameMessage(names);
}

// The general routine resets the record to four handle slots, so it has to run before the sizes
// are widened here. For two inputs lngLen becomes 5 and lngArgs has six elements: the two handles
// and four zeros.
void fillCallRecord(DllCallRec& rec, const MergeState& s, const std::string& paramPath) {
  const size_t n = s.inputs.size();
  nodedlg::fillCallRecord(rec, 0, paramPath);
  rec.lngLen = static_cast<int16_t>(n + 3);
  rec.lngArgs.assign(n + 4, 0);
  for (size_t p = 0; p < n; ++p) rec.lngArgs[p] = s.inputs[s.order[p]].table.handle;
}

void writeParameterFile(const std::string& path, const qelNode* node, const MergeState& s) {
  const size_t n = s.inputs.size();
  const bool columns = s.method == kColumns;
  nodedlg::ParameterFileWriter out(path, "## Merge", node);
  // The order of the entries is part of the format, since restoreInfo fetches them by number: 0
  // the input count, 1 the method, 2 the option, 3 the unmatched flags, 4 the keys if used, then
  // one column selection per input.
  out.line("入力データ数", std::to_string(n));
  out.line("マージ方法", s.method);
  out.line("オプション", columns ? s.columnOption : s.rowOption);
  const std::vector<std::vector<std::string>> keyRows = writtenKeyRows(s);
  if (columns) {
    std::string flags;
    for (size_t i = 0; i < n; ++i) flags += i < s.unmatched.size() && s.unmatched[i] ? "1" : "0";
    out.line("マッチしない行を含む", flags);
    if (s.withKeys()) {
      // The key rows are written one after another: ID, Code and Day, Date become
      // "ID,Code,Day,Date". restoreInfo cuts the list back into rows by the number of inputs.
      std::vector<std::string> cells;
      for (const auto& row : keyRows)
        for (const std::string& c : row)
          if (!c.empty()) cells.push_back(c);
      out.line("キー列", nodedlg::joinComma(cells));
    }
    // Entries are numbered by input, so positionOf finds the grid position holding that input's
    // cells. For columns ID, Name, Price with the Name cell emptied, the value is "101,ID,Price";
    // the names after the flags are output names.
    for (size_t k = 0; k < n; ++k) {
      const int32_t p = positionOf(s, k);
      std::string flags1;
      std::vector<std::string> names;
      for (size_t c = 0; c < s.inputs[k].table.names.size(); ++c) {
        const bool chosen = p >= 0 && c < s.output[p].size() && !s.output[p][c].name.empty();
        flags1 += chosen ? "1" : "0";
        if (chosen) names.push_back(s.output[p][c].name);
      }
      out.line("出力列選択" + std::to_string(k + 1), flags1 + "," + nodedlg::joinComma(names));
    }
  }
  out.maxMemory();
  for (size_t k = 0; k < n; ++k) out.line("input_qdt_file" + std::to_string(k + 1), s.inputs[k].table.qdtPath);
  // Each entry lists the key columns first and the chosen columns after them, under their input
  // names with type codes. restoreInfo depends on the keys being in front.
  for (size_t k = 0; k < n; ++k) {
    std::vector<std::string> items;
    const Input& in = s.inputs[k];
    auto add = [&](const std::string& name) {
      items.push_back(name);
      items.push_back(std::to_string(in.typeOf(name)));
    };
    if (s.withKeys())
      for (const auto& row : s.keys)
        if (k < row.size() && !row[k].empty()) add(row[k]);
    const int32_t p = positionOf(s, k);
    if (columns && p >= 0)
      for (size_t c = 0; c < s.output[p].size(); ++c)
        if (!s.output[p][c].name.empty()) add(in.table.names[c]);
    out.line("input" + std::to_string(k + 1), nodedlg::joinComma(items));
  }
  // Closed here and not left to the destructor, which would only log an exception instead of
  // passing it to the caller.
  out.close();
}

namespace {

// The error_code overload keeps a failed deletion from throwing; the result is ignored.
void removeFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::vector<std::string> partsOf(const clsInfoReader& reader, int32_t entry) {
  int32_t n = 0;
  std::vector<std::string> parts;
  reader.get_contents(entry, n, parts);
  return parts;
}

// Checks the whole file against the inputs before it changes the state, so a rejected file leaves
// the defaults in place. The result tells whether page 2 applies, not whether anything was
// restored.
bool restoreInfo(MergeState& s, const std::string& path) {
  const size_t n = s.inputs.size();
  clsInfoReader reader;
  if (!reader.read_info_file(path)) {
    removeFile(path);
    return false;
  }
  const std::vector<std::string> count = partsOf(reader, 0);
  // toLong gives 0 for text that is no number, hence the test with isLongString first. A file
  // saved with three inputs is dropped when the node now has two.
  if (count.empty() || !nodedlg::isLongString(count[0]) || nodedlg::toLong(count[0]) != static_cast<int32_t>(n)) {
    removeFile(path);
    return false;
  }
  const std::vector<std::string> method = partsOf(reader, 1), option = partsOf(reader, 2);
  const bool columns = !method.empty() && method[0] == kColumns;
  const bool onKeys = !option.empty() && option[0] == kOnKeys;
  std::vector<std::vector<std::string>> chosen(n);
  for (size_t i = 0; i < n; ++i) {
    const nodedlg::TableInfo& t = s.inputs[i].table;
    if (!infoGetMod::checkInfoFileColumns(path, t.nCols, t.names, t.types, static_cast<int32_t>(i))) return false;
    if (!columns) continue;
    // The selections start at entry 5 when a key entry is present and at entry 4 otherwise. Part 0
    // holds the flags, the parts after it the output names.
    chosen[i] = partsOf(reader, static_cast<int32_t>((onKeys ? 5 : 4) + i));
    const std::string flags = chosen[i].empty() ? std::string() : chosen[i][0];
    if (static_cast<int32_t>(flags.size()) != t.nCols) {
      shellHooks::prtMessage("マージ：入力データの列数が一致しませんので、パラメータ再指定となります。");
      removeFile(path);
      return false;
    }
    int32_t nPairs = 0;
    std::vector<std::string> pairNames;
    std::vector<int16_t> pairTypes;
    reader.get_col_info_by_idx(nPairs, pairNames, pairTypes, static_cast<int32_t>(i));
    // The pairs are matched from the end because key columns stand in front of the chosen ones.
    // With flags "101", columns ID, Name, Price and key ID, the pairs are ID, ID, Price: Price and
    // the second ID match, and the leading key pair is left over.
    int32_t pair = nPairs - 1;
    for (int32_t j = static_cast<int32_t>(flags.size()) - 1; j >= 0; --j) {
      if (flags[j] != '1') continue;
      if (pair < 0 || pairNames[pair] != t.names[j]) {
        shellHooks::prtMessage("マージ：入力データの並び順が一致しませんので、パラメータ再指定となります。");
        removeFile(path);
        return false;
      }
      --pair;
    }
  }
  // The saved selections are numbered by input. With order set to 0, 1, 2 and so on, position k is
  // input k and the loops below can index output by input number.
  for (size_t p = 0; p < n; ++p) s.order[p] = static_cast<int32_t>(p);
  s.method = columns ? kColumns : kRows;
  if (!columns) {
    s.rowOption = !option.empty() && option[0] == kCommonOnly ? kCommonOnly : kFill;
    buildOutput(s);
    // A row merge has no second page, so false is returned although the option has been restored.
    return false;
  }
  s.columnOption = onKeys ? kOnKeys : kPlain;
  const std::vector<std::string> unmatched = partsOf(reader, 3);
  const std::string flags = unmatched.empty() ? std::string() : unmatched[0];
  for (size_t i = 0; i < n; ++i) s.unmatched[i] = i < flags.size() && flags[i] == '1';
  if (onKeys) {
    const std::vector<std::string> keys = partsOf(reader, 4);
    s.keys.assign(keys.size() / n, std::vector<std::string>(n));
    for (size_t r = 0; r < s.keys.size(); ++r)
      for (size_t i = 0; i < n; ++i) s.keys[r][i] = keys[r * n + i];
    if (s.keys.empty()) s.keys.assign(1, std::vector<std::string>(n));
  }
  // Runs once method, option and keys are in place, so that key cells are marked fixed; the loop
  // below replaces only the names.
  buildOutput(s);
  for (size_t k = 0; k < n; ++k) {
    const std::string bits = chosen[k].empty() ? std::string() : chosen[k][0];
    // Part 0 is the flag string, so names begin at part 1, and next moves on only for a "1".
    size_t next = 1;
    for (size_t j = 0; j < bits.size() && j < s.output[k].size(); ++j)
      s.output[k][j].name = bits[j] == '1' && next < chosen[k].size() ? chosen[k][next++] : std::string();
  }
  return true;
}

// The older layout begins with the column list of every input in turn.
bool restorePositional(MergeState& s, const std::string& path) {
  const size_t n = s.inputs.size();
  nodedlg::LineCursor in(path);
  auto columns = in.countedBlock();
  std::vector<std::string> expected;
  for (const Input& input : s.inputs)
    for (size_t c = 0; c < input.table.names.size(); ++c)
      expected.push_back(input.table.names[c] + "," + std::to_string(input.table.types[c]));
  bool fits = columns && columns->size() == expected.size();
  for (size_t i = 0; fits && i < expected.size(); ++i) {
    const std::vector<std::string> f = Module2::splitByComma((*columns)[i]);
    // The type text is trimmed before the comparison, so blanks after the comma do not make a file
    // unfit.
    fits = f.size() > 1 && f[0] + "," + nodedlg::trimmed(f[1]) == expected[i];
  }
  if (!fits) {
    removeFile(path);
    return false;
  }
  // This block is read only to move the cursor past it.
  if (!in.countedBlock()) return false;
  auto orderLine = in.next();
  if (!orderLine) return false;
  const std::vector<std::string> order = Module2::splitByComma(*orderLine);
  for (size_t p = 0; p < n && p < order.size(); ++p) {
    const int32_t q = nodedlg::toLong(order[p]);
    // An entry outside the range of inputs is ignored and the position keeps its previous input,
    // so order never holds an invalid number.
    if (q >= 0 && q < static_cast<int32_t>(n)) s.order[p] = q;
  }
  auto method = in.next();
  if (!method) return false;
  s.method = nodedlg::trimmed(*method) == kColumns ? kColumns : kRows;
  auto option = in.next();
  if (!option) return false;
  if (s.method == kRows) {
    s.rowOption = nodedlg::trimmed(*option) == kCommonOnly ? kCommonOnly : kFill;
    buildOutput(s);
    return false;
  }
  // An unknown option falls back to the key merge here, whereas restoreInfo falls back to the
  // plain join.
  s.columnOption = nodedlg::trimmed(*option) == kPlain ? kPlain : kOnKeys;
  auto lines = in.countedBlock();
  if (!lines) return false;
  for (size_t i = 0; i < lines->size() && i < n; ++i) {
    const std::vector<std::string> f = Module2::splitByComma((*lines)[i]);
    s.unmatched[i] = f.size() > 1 && nodedlg::trimmed(f[1]) == "1";
  }
  if (s.withKeys()) {
    auto rows = in.count();
    if (!rows || !in.count()) return false;
    s.keys.clear();
    // The row count includes the heading row, so a count of 3 is followed by two key lines. Each
    // is padded or cut to one cell per input.
    for (int32_t r = 1; r < *rows; ++r) {
      auto l = in.next();
      if (!l) return false;
      std::vector<std::string> cells = Module2::splitByComma(*l);
      cells.resize(n);
      s.keys.push_back(cells);
    }
    if (s.keys.empty()) s.keys.assign(1, std::vector<std::string>(n));
  }
  // Must follow the restored order and keys, and precede the loop below, which puts the saved
  // names into the cells it creates.
  buildOutput(s);
  for (size_t p = 0; p < n; ++p) {
    auto l = in.next();
    // When the lines run out, the remaining positions keep their default names and the restore
    // still counts as done.
    if (!l) return true;
    const std::vector<std::string> items = Module2::splitByComma(*l);  // heading first
    for (size_t k = 0; k < s.output[p].size(); ++k) s.output[p][k].name = k + 1 < items.size() ? items[k + 1] : "";
  }
  return true;
}

}  // namespace

// A missing file, or one whose existence cannot be determined, leaves the state untouched.
bool restoreSaved(MergeState& s, const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return false;
  return infoGetMod::isInfoFile(path) ? restoreInfo(s, path) : restorePositional(s, path);
}

// Follows the same line sequence as restorePositional but copies the values as text, without
// checking them against any inputs.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  nodedlg::LineCursor in(infoFileName);
  if (!in.countedBlock() || !in.countedBlock()) return false;
  // Printed only after both leading blocks could be read, so a file of another layout adds nothing
  // to fn. A failure further on leaves the lines printed so far.
  nodedlg::printScriptListHeader(fn, kCaption, nd);
  if (!in.next()) return false;
  auto method = in.next();
  auto option = in.next();
  auto count = in.count();
  // Reads past the end simply return nothing, so the three results can be tested together.
  if (!method || !option || !count) return false;
  clsInfoReader::print_message(fn, "マージ方法=" + nodedlg::trimmed(*method));
  clsInfoReader::print_message(fn, "オプション=" + nodedlg::trimmed(*option));
  clsInfoReader::print_message(fn, "入力ファイル数=" + std::to_string(*count));
  if (nodedlg::trimmed(*method) != kColumns) return true;
  std::vector<std::string> flags;
  for (int32_t i = 0; i < *count; ++i) {
    auto l = in.next();
    if (!l) return false;
    const std::vector<std::string> f = Module2::splitByComma(*l);
    flags.push_back(f.size() > 1 && nodedlg::trimmed(f[1]) == "1" ? "1" : "0");
  }
  clsInfoReader::print_message(fn, "マッチしない行を含む=" + nodedlg::joinComma(flags));
  std::vector<std::string> keyLines;
  if (nodedlg::trimmed(*option) == kOnKeys) {
    auto rows = in.count();
    if (!rows || !in.count()) return false;
    for (int32_t r = 1; r < *rows; ++r) {
      auto l = in.next();
      if (!l) return false;
      keyLines.push_back(*l);
    }
  }
  clsInfoReader::print_message(fn, "マージキー列指定=" + nodedlg::joinComma(keyLines));
  // The first item of each line is its heading and is left out: "heading,ID,Price" prints
  // ID,Price. The min keeps the start within the list if the split gives no items.
  for (int32_t j = 1; j <= *count; ++j) {
    auto l = in.next();
    if (!l) return false;
    const std::vector<std::string> items = Module2::splitByComma(*l);
    clsInfoReader::print_message(
        fn, "選択列名" + std::to_string(j) + "=" +
                nodedlg::joinComma(std::vector<std::string>(items.begin() + std::min<size_t>(1, items.size()), items.end())));
  }
  return true;
}

}  // namespace mergedlg
