/*
 * Turns a table's columns into the lists of a sampling dialog, checks and tidies the entered count
 * and option, writes everything to a text file and reads it back from two layouts. fillFromTable
 * comes first, because it sets up the key list and its tick list with equal lengths and the
 * restore functions only mark or move what it put there. checkFields rewrites the count and option
 * in place, and writeParameterFile stores them as they stand, so the tidied values reach the file
 * only when the check ran before. The script-option block goes another way: it reads its file
 * directly and never touches a SampleParams.
 */
#include "dialogs/prep/SampleParams.h"

#include <algorithm>
#include <optional>

#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"

namespace sampling {

namespace {

const std::string kHalfPercent = "%";
const std::string kFullPercent = "％";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The text before a trailing "%" or "％"; nullopt without a sign.
std::optional<std::string> beforePercent(const std::string& s) {
  // Cuts off the sign's whole length in bytes, since the full-width sign takes more than one byte
  // in UTF-8.
  if (endsWith(s, kHalfPercent)) return s.substr(0, s.size() - kHalfPercent.size());
  if (endsWith(s, kFullPercent)) return s.substr(0, s.size() - kFullPercent.size());
  return std::nullopt;
}

std::string countMessage(int32_t nRows) {
  return "サンプル数には1～" + std::to_string(nRows) + "間の整数、または、％を指定して下さい.";
}

bool contains(const std::vector<std::string>& items, const std::string& s) {
  return std::find(items.begin(), items.end(), s) != items.end();
}

// Moves a name from the available list to the end of the selected list;
// false when the name is not available.
bool moveToSelected(SampleParams& p, const std::string& name) {
  // Only the first match moves, so a name that occurs twice in the table has to be moved twice.
  auto it = std::find(p.available.begin(), p.available.end(), name);
  if (it == p.available.end()) return false;
  p.available.erase(it);
  p.selected.push_back(name);
  return true;
}

}  // namespace

void fillFromTable(SampleParams& p, const nodedlg::TableInfo& table) {
  p.available.assign(table.names.begin(), table.names.end());
  p.selected.clear();
  p.keys.clear();
  for (size_t i = 0; i < table.names.size(); ++i)
    if (table.types[i] != nodedlg::kTypeReal) p.keys.push_back(table.names[i]);
  // Keeps one flag per key. Columns A, B and C with B real give keys {A, C} and flags {false,
  // false}; the restore functions index the flags by key position and rely on this.
  p.keyChecked.assign(p.keys.size(), false);
  p.count = "100%";
}

MethodLabels methodLabels(const std::string& method, int32_t nRows) {
  MethodLabels l;
  // The closing bracket is part of this text, so 500 rows give "先頭からの数(最大:500)".
  const std::string max = std::to_string(nRows) + ")";
  if (method == kFromTop) {
    l.countLabel = "先頭からの数(最大:" + max;
  } else if (method == kInterval || method == kRandom) {
    l.countLabel = "選び出す数(最大:" + max;
    l.optionLabel = method == kInterval ? "間隔" : "乱数の初期値";
    l.optionVisible = true;
  } else {
    // An unknown method hides the count too, and the option stays hidden by its default.
    l.countVisible = false;
  }
  return l;
}

// Stops at the first failed check. The count may already be rewritten when the option is then
// refused.
std::string checkFields(SampleParams& p, int32_t nRows) {
  if (p.selected.empty()) return "選択列名が選択されていません。";

  const std::string count = nodedlg::trimmed(p.count);
  if (auto number = beforePercent(count)) {
    if (!nodedlg::isLongString(*number) || nodedlg::toLong(*number) <= 0) return countMessage(nRows);
    double value = platform::parseNumber(*number).value_or(0);
    // A percentage above 100 is lowered without a notice, so "250%" is stored as 100 percent. A
    // full-width sign is stored as the half-width one.
    if (value > 100) value = 100;
    p.count = nodedlg::formatReal(value) + "%";
  } else {
    if (!nodedlg::isLongString(count) || nodedlg::toLong(count) <= 0) return countMessage(nRows);
    int32_t value = nodedlg::toLong(count);
    if (value > nRows) {
      shellHooks::prtMessage("選び出す数は最大行数(" + std::to_string(nRows) + ")を超えました.");
      // The excess is no error: with 500 rows, "800" prints the notice and is stored as "500".
      value = nRows;
    }
    p.count = std::to_string(value);
  }

  // The option counts only for these two methods; for the others it is left as typed, whatever it
  // holds. Unlike the count, it may be 0.
  if (p.method == kInterval || p.method == kRandom) {
    if (!nodedlg::isLongString(p.option) || nodedlg::toLong(p.option) < 0)
      return std::string(p.method == kInterval ? "間隔" : "乱数の初期値") + "は0以上の整数を指定してください.";
    p.option = std::to_string(nodedlg::toLong(p.option));
  }
  return "";
}

// Sets no upper limit of its own; checkFields applies the limits of 100 percent or the row count
// later.
std::string stepCount(const std::string& text, int delta) {
  if (auto number = beforePercent(text)) return nodedlg::stepNumberText(*number, delta) + "%";
  return nodedlg::stepNumberText(text, delta);
}

void writeParameterFile(const std::string& path, const qelNode* node, const SampleParams& p,
                        const nodedlg::TableInfo& table) {
  std::vector<std::string> checked;
  std::vector<std::string> extraKeys;
  for (size_t i = 0; i < p.keys.size(); ++i) {
    if (i < p.keyChecked.size() && p.keyChecked[i]) checked.push_back(p.keys[i]);
    // Key candidates outside the selection go into "input" whether ticked or not. With B selected,
    // keys A, B, C and only C ticked, "キー列名" holds C while "input" covers B, then A and C.
    if (!contains(p.selected, p.keys[i])) extraKeys.push_back(p.keys[i]);
  }
  std::string input = nodedlg::columnList(table, p.selected);
  if (!extraKeys.empty()) input += (input.empty() ? "" : ",") + nodedlg::columnList(table, extraKeys);

  nodedlg::ParameterFileWriter out(path, "##Sampling", node);
  // The order of these first five lines is part of the format, as restoreFromInfo fetches them by
  // positions 0 to 4 and not by their labels.
  out.line("サンプリング方法", p.method);
  out.line("サンプル数", p.count);
  out.line("オプション", p.option);
  out.line("選択列名", nodedlg::joinComma(p.selected));
  out.line("キー列名", nodedlg::joinComma(checked));
  out.inputQdtFile(table);
  out.maxMemory();
  out.line("input", input);
  out.close();
}

// Expects the lists as fillFromTable leaves them: names are taken out of the available list, and
// ticks are only set, never cleared.
void restoreFromInfo(SampleParams& p, const clsInfoReader& reader) {
  p.method = reader.get_full_content(0);
  p.count = reader.get_full_content(1);
  p.option = reader.get_full_content(2);
  int32_t n = 0;
  std::vector<std::string> parts;
  reader.get_contents(3, n, parts);
  // A name that is not available ends the restore here. The method, count, option and names moved
  // so far stay, and no key is ticked.
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(parts.size()); ++i)
    if (!moveToSelected(p, parts[i])) return;
  reader.get_contents(4, n, parts);
  // The inner loop runs on after a match, so every key of that name is ticked.
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(parts.size()); ++i)
    for (size_t k = 0; k < p.keys.size(); ++k)
      if (p.keys[k] == parts[i]) p.keyChecked[k] = true;
}

namespace {

using nodedlg::LineCursor;

std::vector<std::string> nonEmptySplit(const std::string& line) {
  // An empty line means no columns, so it must give an empty list and not an entry without a name.
  if (line.empty()) return {};
  return Module2::splitByComma(line);
}

}  // namespace

bool restoreFromPositional(SampleParams& p, const std::string& path) {
  LineCursor in(path);
  // Both blocks are read only to bring the cursor to the option line behind them.
  if (!in.countedBlock() || !in.countedBlock()) return false;
  auto option = in.next();
  if (!option) return false;
  p.option = *option;
  auto method = in.next();
  if (!method) return false;
  p.method = *method;
  auto count = in.next();
  if (!count) return false;
  p.count = *count;
  // From here on a failed read leaves lists empty instead of keeping the table's columns.
  p.available.clear();
  p.selected.clear();
  auto list1 = in.next();
  if (!list1) return false;
  p.available = nonEmptySplit(*list1);
  auto list2 = in.next();
  if (!list2) return false;
  p.selected = nonEmptySplit(*list2);
  auto flags = in.next();
  if (!flags) return false;
  std::vector<std::string> f = Module2::splitByComma(*flags);
  // Flags belong to keys by position, and a missing one counts as unticked: "0,1" with three keys
  // gives false, true, false.
  for (size_t k = 0; k < p.keys.size(); ++k) p.keyChecked[k] = k < f.size() && f[k] == "1";
  return true;
}

void restoreSaved(SampleParams& p, const std::string& path) {
  nodedlg::restoreSavedFile(
      path, [&](const clsInfoReader& reader) { restoreFromInfo(p, reader); },
      [&](const std::string& file) { restoreFromPositional(p, file); });
}

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  // Files in the "##" layout are turned away before the positional reader opens them.
  if (infoGetMod::isInfoFile(infoFileName)) return false;
  LineCursor in(infoFileName);
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return false;
  // Each read depends on the one before, so a file that ends early falls through to the single
  // test below.
  auto option = in.next();
  auto method = option ? in.next() : std::nullopt;
  auto count = method ? in.next() : std::nullopt;
  if (!count || !nodedlg::isLongString(*count) || !platform::parseLong(*count)) return false;
  if (count->find('.') != std::string::npos) return false;
  auto list1 = in.next();
  auto list2 = list1 ? in.next() : std::nullopt;
  auto flags = list2 ? in.next() : std::nullopt;
  // Last way to fail: printing starts only after all reads succeeded, which keeps a refused file
  // from leaving half a block in the output.
  if (!flags) return false;

  std::vector<std::string> keys;
  std::vector<std::string> f = Module2::splitByComma(*flags);
  for (size_t i = 0; i < columns->size() && i < f.size(); ++i)
    if (f[i] == "1") keys.push_back(Module2::splitByComma((*columns)[i])[0]);

  clsInfoReader::print_message(fn, "---------- KobixStudio Parameter List ----------");
  clsInfoReader::print_message(fn, "function=" + kCaption);
  // Without a node the block still prints, with number 0 and an empty name.
  clsInfoReader::print_message(fn, "SeqNo=" + std::to_string(nd ? nd->key() : 0));
  clsInfoReader::print_message(fn, "Icon_Name=" + (nd ? nd->captionN() : std::string()));
  clsInfoReader::print_message(fn, "サンプリング方法=" + *method);
  clsInfoReader::print_message(fn, "サンプル数=" + nodedlg::trimmed(*count));
  clsInfoReader::print_message(fn, "乱数・間隔=" + nodedlg::trimmed(*option));
  clsInfoReader::print_message(fn, "対象列=" + *list2);
  clsInfoReader::print_message(fn, "対象キー列=" + nodedlg::joinComma(keys));
  return true;
}

}  // namespace sampling
