/*
 * Turns the summary dialog's choices into list texts, checks and the "## Summary" file, and reads
 * saved files back. Ticks are held by position: element c of keys and targets belongs to column c
 * of the TableInfo, element s of statistics to kStatistics[s]. Saving goes from Choice through
 * check to writeParameterFile. Restoring tries restoreFromInfo or restoreFromPositional, both
 * starting from cleared keys and targets. The entry order written by writeParameterFile is the
 * order restoreFromInfo reads, so the two must change together.
 */
#include "dialogs/prep/SummaryParams.h"

#include <algorithm>

#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "system/Module2.h"

namespace summarydlg {

// Any type other than string and integer gets the real-number tag.
std::string entryText(const std::string& name, int16_t type) {
  return name + (type == nodedlg::kTypeString ? "<文字>" : type == nodedlg::kTypeInteger ? "<整数>" : "<実数>");
}

// The list form stands alone, matrix and sum exclude each other, and the two ratio boxes combine
// with either of them and with each other. With kMatrix and kTate ticked, ticking kSum clears
// kMatrix and leaves kSum and kTate.
void tick(Forms& forms, Form box) {
  forms[box] = true;
  switch (box) {
    case kList:
      forms = kDefaultForms;
      break;
    case kMatrix:
      forms[kList] = forms[kSum] = false;
      break;
    case kSum:
      forms[kList] = forms[kMatrix] = false;
      break;
    case kYoko:
    case kTate:
      forms[kList] = false;
      break;
  }
}

namespace {

// A row names only the boxes it needs; extra ticked boxes don't stop a match. Rows with more boxes
// must therefore come before the rows they contain, or "マ+縦" would be found as "マトリックス".
struct FormName {
  Forms forms;
  const char* value;
};
// In the order of matching: the first row whose boxes are all ticked.
const FormName kFormNames[] = {
    {{false, true, false, true, true}, "マ+縦+横"}, {{false, false, true, true, true}, "合+縦+横"},
    {{false, false, false, true, true}, "縦+横"},   {{false, true, false, false, true}, "マ+縦"},
    {{false, true, false, true, false}, "マ+横"},   {{false, false, true, false, true}, "合+縦"},
    {{false, false, true, true, false}, "合+横"},   {{false, true, false, false, false}, "マトリックス"},
    {{false, false, true, false, false}, "合計表"}, {{false, false, false, true, false}, "割合表（横）"},
    {{false, false, false, false, true}, "割合表（縦）"},
};

}  // namespace

// With kMatrix and kTate ticked, the first three rows fail for want of kYoko or kSum, and the
// fourth gives "マ+縦". The list box is tested first because it has no row in the table.
std::optional<std::string> formValue(const Forms& forms) {
  if (forms[kList]) return std::string("リスト");
  for (const FormName& f : kFormNames) {
    bool all = true;
    for (int b = 0; b < 5; ++b)
      if (f.forms[b] && !forms[b]) all = false;
    if (all) return std::string(f.value);
  }
  return std::nullopt;
}

Forms formsOf(const std::string& value) {
  for (const FormName& f : kFormNames)
    if (value == f.value) return f.forms;
  // "リスト" itself also ends here, since the table has no row for it.
  return kDefaultForms;
}

// With 1 remembered and 4 released, entries 2, 3 and 4 take the state of entry 1, whatever they
// held before. Going upwards in the list works the same with a step of -1.
void tickRange(std::vector<bool>& ticks, int remembered, int released) {
  const int n = static_cast<int>(ticks.size());
  // The loop below has no bound of its own and stops only on reaching the released index. Equal or
  // out-of-range indexes must be turned away here, or it would run past the vector.
  if (remembered < 0 || remembered >= n || released < 0 || released >= n || remembered == released) return;
  const bool state = ticks[remembered];
  const int step = released > remembered ? 1 : -1;
  for (int i = remembered + step;; i += step) {
    ticks[i] = state;
    if (i == released) break;
  }
}

namespace {

bool anyTicked(const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) != v.end(); }

// Names come out in column order, not in the order of ticking; ticks beyond the table's columns
// are ignored.
std::vector<std::string> tickedNames(const std::vector<bool>& ticks, const nodedlg::TableInfo& table) {
  std::vector<std::string> out;
  for (size_t c = 0; c < ticks.size() && c < table.names.size(); ++c)
    if (ticks[c]) out.push_back(table.names[c]);
  return out;
}

}  // namespace

// The first failing check decides the message, so later ones can rely on at least one target and,
// for a summary, one statistic being ticked.
std::string check(const Choice& choice, const nodedlg::TableInfo& table) {
  const bool summary = choice.method == kSummary;
  if (!anyTicked(choice.targets)) return "集計対象列が選択されていません。";
  if (summary && !anyTicked(choice.statistics)) return "集計情報を選択してください。";
  for (size_t c = 0; c < choice.keys.size() && c < table.types.size(); ++c)
    if (choice.keys[c] && table.types[c] == nodedlg::kTypeReal)
      return "実数列（" + table.names[c] + "）を集計キー列として指定することができません。";
  if (summary) {
    // The three counting statistics work on any column type. One other ticked statistic is enough
    // to bar string targets.
    bool numeric = false;
    for (size_t s = 0; s < choice.statistics.size() && s < kStatistics.size(); ++s)
      if (choice.statistics[s] && kStatistics[s] != "件数" && kStatistics[s] != "項目数" && kStatistics[s] != "件数割合")
        numeric = true;
    if (numeric)
      for (size_t c = 0; c < choice.targets.size() && c < table.types.size(); ++c)
        if (choice.targets[c] && table.types[c] == nodedlg::kTypeString)
          return "文字列（" + table.names[c] + "）を「件数」、「項目数」以外のサマリの対象列として指定することができません。";
  } else {
    for (size_t c = 0; c < choice.targets.size() && c < table.types.size(); ++c)
      if (choice.targets[c] && table.types[c] == nodedlg::kTypeReal)
        return "実数列（" + table.names[c] + "）をカウンタの対象列として指定することができません。";
  }
  // Keys come before targets, and a column ticked as both appears twice in the names passed on.
  std::vector<std::string> names = tickedNames(choice.keys, table);
  const std::vector<std::string> targets = tickedNames(choice.targets, table);
  names.insert(names.end(), targets.begin(), targets.end());
  return nodedlg::commaNameMessage(names);
}

// Method, statistics, keys and targets must stay in this order, because they are read back by
// position. The statistics line exists only for a summary, which shifts the entries after it by
// one.
void writeParameterFile(const std::string& path, const qelNode* node, const Choice& choice,
                        const nodedlg::TableInfo& table) {
  const bool summary = choice.method == kSummary;
  nodedlg::ParameterFileWriter out(path, "## Summary", node);
  out.line("集計方法", choice.method);
  if (summary) {
    std::vector<std::string> stats;
    for (size_t s = 0; s < kStatistics.size() && s < choice.statistics.size(); ++s)
      if (choice.statistics[s]) stats.push_back(kStatistics[s]);
    out.line("サマリ項目", nodedlg::joinComma(stats));
  }
  const std::vector<std::string> keys = tickedNames(choice.keys, table);
  const std::vector<std::string> targets = tickedNames(choice.targets, table);
  out.line("集計キー列名", nodedlg::joinComma(keys));
  out.line("集計対象列名", nodedlg::joinComma(targets));
  // A summary is written as a list whatever the boxes say. An item counter with no box ticked gets
  // no result-form line at all.
  if (summary) out.line("結果形式", "リスト");
  else if (auto form = formValue(choice.forms)) out.line("結果形式", *form);
  out.inputQdtFile(table);
  out.maxMemory();
  // Each chosen column adds two items, its name and its type number, first for the keys and then
  // for the targets. One key and two targets give six items.
  std::vector<std::string> input;
  for (const std::vector<bool>* ticks : {&choice.keys, &choice.targets})
    for (size_t c = 0; c < ticks->size() && c < table.names.size(); ++c)
      if ((*ticks)[c]) {
        input.push_back(table.names[c]);
        input.push_back(std::to_string(table.types[c]));
      }
  out.line("input", nodedlg::joinComma(input));
  out.close();
}

namespace {

// Expects keys and targets already sized to the table and statistics sized to kStatistics, since
// all are written by index. An empty first entry list leaves the choice as it was.
void restoreFromInfo(Choice& choice, const clsInfoReader& reader, const nodedlg::TableInfo& table) {
  int32_t n = 0;
  std::vector<std::string> parts;
  reader.get_contents(0, n, parts);
  if (parts.empty()) return;
  // Any method text other than kSummary is taken as the item counter.
  choice.method = parts[0] == kSummary ? kSummary : kCounter;
  choice.forms = kDefaultForms;
  auto has = [](const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
  };
  // For a counter the keys are entry 1 and the targets entry 2; for a summary the statistics take
  // entry 1 and push these to 2 and 3.
  int32_t entry = 1;
  if (choice.method == kSummary) {
    reader.get_contents(entry++, n, parts);
    for (size_t s = 0; s < kStatistics.size(); ++s) choice.statistics[s] = has(parts, kStatistics[s]);
  }
  reader.get_contents(entry++, n, parts);
  // A single empty part means no keys were saved, so the cleared ticks are kept. Otherwise columns
  // are matched by name, and saved names the table lacks are dropped.
  if (parts.size() > 1 || (!parts.empty() && !parts[0].empty()))
    for (size_t c = 0; c < table.names.size(); ++c) choice.keys[c] = has(parts, table.names[c]);
  reader.get_contents(entry, n, parts);
  for (size_t c = 0; c < table.names.size(); ++c) choice.targets[c] = has(parts, table.names[c]);
  if (choice.method == kCounter && reader.get_contents_by_name("結果形式", n, parts) && !parts.empty())
    choice.forms = formsOf(parts[0]);
}

// The result has exactly count elements: "1,0,1" with a count of 5 gives true, false, true, false,
// false. Surplus fields are ignored.
std::vector<bool> flagsOf(const std::string& line, size_t count) {
  const std::vector<std::string> f = Module2::splitByComma(line);
  std::vector<bool> out(count, false);
  for (size_t i = 0; i < count && i < f.size(); ++i) out[i] = f[i] == "1";
  return out;
}

// Ticks here belong to column positions, not names. The choice is filled while reading, so a false
// return can leave the method or keys already replaced; the form boxes are not touched.
bool restoreFromPositional(Choice& choice, const std::string& path, const nodedlg::TableInfo& table) {
  nodedlg::LineCursor in(path);
  // The two leading blocks are read only to move the cursor to the method code.
  if (!in.countedBlock() || !in.countedBlock()) return false;
  auto code = in.count();
  if (!code || (*code != 0 && *code != 1)) return false;
  choice.method = *code == 1 ? kSummary : kCounter;
  if (*code == 1) {
    auto l = in.next();
    if (!l) return false;
    choice.statistics = flagsOf(*l, kStatistics.size());
  }
  auto keys = in.next();
  if (!keys) return false;
  choice.keys = flagsOf(*keys, table.names.size());
  auto targets = in.next();
  if (!targets) return false;
  choice.targets = flagsOf(*targets, table.names.size());
  return true;
}

}  // namespace

void restoreSaved(Choice& choice, const std::string& path, const nodedlg::TableInfo& table) {
  // Both readers index these vectors by column, so they are sized before either runs.
  choice.keys.assign(table.names.size(), false);
  choice.targets.assign(table.names.size(), false);
  nodedlg::restoreSavedFile(
      path, [&](const clsInfoReader& reader) { restoreFromInfo(choice, reader, table); },
      [&](const std::string& file) { restoreFromPositional(choice, file, table); });
}

// Reads the same line order as restoreFromPositional but prints names instead of setting ticks.
// The header goes out before the method code is read, so a false return may follow some output.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  nodedlg::LineCursor in(infoFileName);
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return false;
  std::vector<std::string> names;
  // A line without fields still adds an empty name, which keeps names in step with the flag
  // positions.
  for (const std::string& l : *columns) names.push_back(Module2::splitByComma(l).empty() ? "" : Module2::splitByComma(l)[0]);
  nodedlg::printScriptListHeader(fn, "集計", nd);
  auto code = in.count();
  if (!code) return false;
  if (*code == 0) clsInfoReader::print_message(fn, "集計方法=" + kCounter);
  if (*code == 1) clsInfoReader::print_message(fn, "集計方法=" + kSummary);
  std::vector<std::string> stats;
  if (*code == 1) {
    auto l = in.next();
    if (!l) return false;
    const std::vector<bool> flags = flagsOf(*l, kStatistics.size());
    for (size_t s = 0; s < flags.size(); ++s)
      if (flags[s]) stats.push_back(kStatistics[s]);
  }
  // Printed for the item counter too, with no statistics in it.
  clsInfoReader::print_message(fn, "サマリ項目=" + nodedlg::joinComma(stats));
  // The key line precedes the target line in the file, so the order of these two labels matters.
  for (const char* entry : {"集計キー列名=", "集計対象列名="}) {
    auto l = in.next();
    if (!l) return false;
    const std::vector<bool> flags = flagsOf(*l, names.size());
    std::vector<std::string> chosen;
    for (size_t c = 0; c < names.size(); ++c)
      if (flags[c]) chosen.push_back(names[c]);
    clsInfoReader::print_message(fn, entry + nodedlg::joinComma(chosen));
  }
  return true;
}

}  // namespace summarydlg
