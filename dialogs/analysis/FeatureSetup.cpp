/*
 * Keeps the column grid's state in three vectors indexed by grid row, while the table's own lists
 * start at 0, so row r belongs to table entry r - 1. bindTable sizes them for an input, mouseUp
 * and chooseTarget change them, checkParameters normalises the counts and the limit, and
 * writeParameterFile stores the result. A row is off, a candidate or the target, and targetRow
 * must agree with the row flagged kTarget. The restores expect bindTable to have run, because they
 * match saved data to the bound columns.
 */
#include "dialogs/analysis/FeatureSetup.h"

#include <algorithm>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/analysis/InfoEntries.h"
#include "dialogs/analysis/PositionalCursor.h"
#include "model/clsInfoReader.h"
#include "platform/TextConvert.h"

namespace featuredlg {

void FeatureSetup::initEnvSet() {
  table = {};
  flags.assign(1, kOff);
  counts.assign(1, "");
  required.assign(1, false);
  targetRow = 0;
  discMethod = kDiscMethods[0];
  infoCriteria = kCriteria[0];
  combType = kCombTypes[0];
  maxCols = "1";
}

void FeatureSetup::bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile) {
  table = t;
  infoPath = parameterFile;
  const int n = columnCount();
  flags.assign(n + 1, kOff);
  counts.assign(n + 1, "");
  required.assign(n + 1, false);
  maxCols = std::to_string(n);
  targetRow = 0;
  for (int r = 1; r <= n && !targetRow; ++r)
    if (isCategory(r)) targetRow = r;
  if (targetRow) flags[targetRow] = kTarget;
}

std::vector<std::string> FeatureSetup::categoryNames() const {
  std::vector<std::string> out;
  for (int r = 1; r <= columnCount(); ++r)
    if (isCategory(r)) out.push_back(name(r));
  return out;
}

// Looks the new row up first, then frees the old target and flags the new one, so that one row at
// most is the target. With equal names the first row wins; a candidate chosen here drops out of
// the candidates because its flag is overwritten.
void FeatureSetup::chooseTarget(const std::string& text) {
  int row = 0;
  for (int r = 1; r <= columnCount() && !row; ++r)
    if (name(r) == text) row = r;
  if (targetRow) flags[targetRow] = kOff;
  targetRow = row;
  if (row) flags[row] = kTarget;
}

namespace {

// A row that is switched off loses its count and required mark too, so selecting it again starts
// empty.
void deselect(FeatureSetup& s, int r) {
  s.flags[r] = kOff;
  s.counts[r].clear();
  s.required[r] = false;
}

}  // namespace

// Interprets a mouse-up by its column. A selection over several columns only closes the editor,
// and one touching the header row is ignored. With Shift and more than one row, the top row is the
// pattern for the rows below it, whichever way the mouse was dragged.
FeatureSetup::Action FeatureSetup::mouseUp(int row, int col, int rowSel, int colSel, bool shift) {
  if (col != colSel) return Action::HideEditor;
  const int first = std::min(row, rowSel), last = std::max(row, rowSel);
  if (first < 1 || last > columnCount()) return Action::None;
  const bool range = shift && first != last;
  if (col == kSelectCol) {
    if (!range) {
      if (row == targetRow) return Action::None;  // the green target cell
      if (flags[row] == kOff) flags[row] = kSelected;
      else if (flags[row] == kSelected) deselect(*this, row);
      return Action::None;
    }
    // The first row of the range gives its state to the rows after it.
    const int16_t state = flags[first];
    for (int r = first + 1; r <= last; ++r) {
      // The target row keeps its flag inside a range. If the top row is the target itself, neither
      // branch below applies. With row 2 a candidate and the range reaching to row 5, rows 3 to 5
      // become candidates.
      if (flags[r] != kOff && flags[r] != kSelected) continue;
      if (state == kSelected) flags[r] = kSelected;
      else if (state == kOff) deselect(*this, r);
    }
    return Action::None;
  }
  if (col == kCountCol) {
    if (!range) return flags[row] == kSelected && !isCategory(row) ? Action::OpenEditor : Action::None;
    if (isCategory(first)) return Action::None;
    for (int r = first + 1; r <= last; ++r)
      if (flags[r] == kSelected && !isCategory(r)) counts[r] = counts[first];
    return Action::None;
  }
  if (col == kRequiredCol) {
    if (!range) {
      if (flags[row] == kSelected) required[row] = !required[row];
      return Action::None;
    }
    for (int r = first + 1; r <= last; ++r)
      if (flags[r] == kSelected) required[r] = required[first];
  }
  return Action::None;
}

void FeatureSetup::commitCount(int row, const std::string& text) {
  if (row >= 1 && row <= columnCount() && !isCategory(row)) counts[row] = text;
}

std::vector<int> FeatureSetup::selectedRows() const {
  std::vector<int> out;
  for (int r = 1; r <= columnCount(); ++r)
    if (flags[r] == kSelected) out.push_back(r);
  return out;
}

std::string FeatureSetup::limitMessage() const {
  return combType == "Backward" ? "組み合わせ最小列数には1以上の整数を指定してください."
                                : "組み合わせ最大列数には1以上の整数を指定してください.";
}

// Checks the counts of the selected number columns, then the limit, then the names, and stops at
// the first fault. Counts are rewritten as they pass, so rows before a faulty one are already in
// normal form.
std::string FeatureSetup::checkParameters(int& row) {
  row = 0;
  const std::vector<int> rows = selectedRows();
  if (rows.empty()) return "列が選択されていません。";
  for (int r : rows) {
    if (isCategory(r)) continue;
    if (!nodedlg::isLongString(counts[r])) {
      row = r;
      return "離散化数(" + name(r) + ")が正しく設定されていません。";
    }
    const int32_t v = nodedlg::toLong(counts[r]);
    if (v < 2) {
      row = r;
      return "離散化数(" + name(r) + ")が2以上の整数を設定して下さい。";
    }
    counts[r] = std::to_string(v);
  }
  double limit = 0;
  if (!learndlg::isNumberText(maxCols, limit) || limit < 1 || maxCols.find('.') != std::string::npos)
    return limitMessage();
  int32_t whole = nodedlg::toLong(maxCols);
  // The limit cannot exceed the number of candidates: 10 with 4 selected columns becomes 4.
  if (columnCount() > 0 && whole > static_cast<int32_t>(rows.size())) whole = static_cast<int32_t>(rows.size());
  maxCols = std::to_string(whole);
  // The file joins names with commas, so a comma inside one would shift the fields read back.
  std::vector<std::string> used = {targetRow ? name(targetRow) : std::string()};
  for (int r : rows) used.push_back(name(r));
  return nodedlg::commaNameMessage(used);
}

// restoreFromInfo reads these lines by position, 0 for the discretising method up to 6 for the key
// columns, so their order must stay. The column entry alternates name and count (a,5,b,3), and
// input starts with the target and its type before the candidates with theirs.
void FeatureSetup::writeParameterFile(const qelNode* node) const {
  nodedlg::ParameterFileWriter w(infoPath, "##FeatureSelection", node);
  const std::vector<int> rows = selectedRows();
  std::vector<std::string> pairs, keys, input;
  const std::string target = targetRow ? name(targetRow) : std::string();
  input.push_back(target);
  input.push_back(std::to_string(targetRow ? table.types[targetRow - 1] : 0));
  for (int r : rows) {
    pairs.push_back(name(r));
    pairs.push_back(counts[r]);
    if (required[r]) keys.push_back(name(r));
    input.push_back(name(r));
    input.push_back(std::to_string(table.types[r - 1]));
  }
  w.line("離散化方法", discMethod);
  w.line("目的変数名", target);
  w.line("対象列名", nodedlg::joinComma(pairs));
  w.line("情報量規準", infoCriteria);
  w.line("最大組み合わせ列数", maxCols);
  w.line("組み合わせ方法", combType);
  w.line("キー列名", nodedlg::joinComma(keys));
  w.inputQdtFile(table);
  w.maxMemory();
  w.line("input", nodedlg::joinComma(input));
  w.close();
}

void FeatureSetup::restoreFromInfo(const clsInfoReader& reader) {
  auto parts = [&](int idx) { return learndlg::entryParts(reader, idx); };
  auto field = [&](int idx) { return learndlg::entryField(reader, idx); };
  auto rowOf = [&](const std::string& text) {
    for (int r = 1; r <= columnCount(); ++r)
      if (name(r) == text) return r;
    return 0;
  };
  discMethod = field(0);
  const std::string target = field(1);
  // The saved target is taken only if it is still a string column of this input; otherwise
  // bindTable's choice stays.
  if (rowOf(target) && isCategory(rowOf(target))) chooseTarget(target);
  for (int r = 1; r <= columnCount(); ++r)
    if (flags[r] == kSelected) flags[r] = kOff;
  const auto pairs = parts(2);
  for (size_t i = 0; i < pairs.size(); i += 2) {
    const int r = rowOf(pairs[i]);
    // Names the input lacks are passed over, and so is the target, which would otherwise turn into
    // a candidate.
    if (!r || r == targetRow) continue;
    flags[r] = kSelected;
    counts[r] = i + 1 < pairs.size() ? pairs[i + 1] : "";
  }
  infoCriteria = field(3);
  maxCols = field(4);
  combType = field(5);
  for (const auto& key : parts(6))
    if (const int r = rowOf(key)) required[r] = true;
}

// This layout is matched by order alone: after two blocks and the method come one flag per column
// and then one count per column. If the file ends early, what was read until then stays.
void FeatureSetup::restorePositional(const std::string& path) {
  learndlg::PositionalCursor in(path);
  if (!in.skipBlock() || !in.skipBlock()) return;
  auto method = in.field();
  if (!method) return;
  discMethod = *method;
  for (int r = 1; r <= columnCount(); ++r) {
    auto v = in.count();
    if (!v) return;
    if (*v == 1) {
      flags[r] = kSelected;
    } else if (*v == 2) {
      if (targetRow && targetRow != r) flags[targetRow] = kOff;
      flags[r] = kTarget;
      targetRow = r;
    } else if (flags[r] != kTarget) {
      flags[r] = kOff;
    }
  }
  for (int r = 1; r <= columnCount(); ++r) {
    auto line = in.line();
    if (!line) return;
    counts[r] = *line;
  }
}

// Lists a positional file without a bound table: the first block supplies the column names, and
// flags and counts follow in the same order. A file that breaks off gives false, possibly after
// some lines have been printed.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  learndlg::PositionalCursor in(infoFileName);
  auto columnsBlock = in.block();
  if (!columnsBlock || !in.skipBlock()) return false;
  std::vector<std::string> names;
  for (const auto& l : *columnsBlock) names.push_back(nodedlg::trimmed(platform::splitAt(l, ',')[0]));
  auto print = [fn](const std::string& line) { clsInfoReader::print_message(fn, line); };
  nodedlg::printScriptListHeader(fn, kCaption, nd);
  auto method = in.field();
  if (!method || !in.field()) return false;
  print("離散化方法=" + *method);
  std::vector<int32_t> flags;
  for (size_t i = 0; i < names.size(); ++i) {
    auto v = in.count();
    if (!v) return false;
    flags.push_back(*v);
  }
  std::vector<std::string> pairs;
  std::string target;
  for (size_t i = 0; i < names.size(); ++i) {
    // A count is read for unselected columns as well, to keep the cursor in step with the names.
    auto count = in.field();
    if (!count) return false;
    if (flags[i] == 1) pairs.push_back(names[i] + "," + *count);
    if (flags[i] == 2) target = names[i];
  }
  print("対象列=" + nodedlg::joinComma(pairs));
  print("目的変数=" + target);
  return true;
}

}  // namespace featuredlg
