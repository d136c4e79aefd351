/*
 * Turns the state of the interactive-rule dialog into the text its step runs and files use, and
 * parses that text back. For a step, parentList, keyColumnList, premiseList and makeConclusionList
 * build fields that stepFileLines puts in order, and readStepRows splits a result file into rows
 * labelled "column-item", the form premiseList takes for the next step. ruleChainLines and
 * formatRuleLine produce six-field rule lines, the shape exitScript declares. Column references in
 * step files are 1-based numbers, while the node parameter file keeps names; its writer, its
 * reader and makeScriptOptions depend on one line order. No state is kept here between calls.
 */
#include "dialogs/analysis/IntRuleSetup.h"

#include <algorithm>

#include "dialogs/analysis/ParentLoop.h"
#include "dialogs/analysis/RuleParamFile.h"
#include "dialogs/prep/NodeDialog.h"
#include "model/clsInfoReader.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "platform/ScriptText.h"

namespace intrule {

namespace {

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

std::string flags(const std::vector<bool>& on) {
  std::vector<std::string> parts;
  for (bool b : on) parts.push_back(b ? "1" : "0");
  return join(parts, ",");
}

// The name of a 1-based column number given as text; the text itself when
// it names no column.
std::string nameOfNumber(const std::vector<std::string>& names, const std::string& number) {
  if (nodedlg::isLongString(number)) {
    const int32_t c = nodedlg::toLong(number);
    if (c >= 1 && c <= static_cast<int32_t>(names.size())) return names[c - 1];
  }
  return number;
}

// Out-of-range indexes, negative ones included, give an empty string. Callers rely on this when
// they count back from the end of a line that may be too short, where u - 3 can fall below zero.
std::string fieldAt(const std::vector<std::string>& f, long i) {
  return i >= 0 && i < static_cast<long>(f.size()) ? f[i] : std::string();
}

}  // namespace

// Gives the 1-based position of the first match and 0 when there is none, so callers that index
// from zero must subtract 1.
int16_t columnIndexOf(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int16_t>(i + 1);
  return 0;
}

// Lists of different length count as a failure, because parents[i] belongs to names[i].
bool parentsWithoutLoop(const std::vector<std::string>& parents, const std::vector<std::string>& names) {
  if (parents.size() != names.size()) return false;
  // A name of no column (an edited file) ends its chain like "なし".
  std::vector<int> parentOf(parents.size(), -1);
  // An unknown name gives 0 - 1 = -1, the same value as an entry that was never set.
  for (size_t i = 0; i < parents.size(); ++i)
    if (parents[i] != kNoParent) parentOf[i] = columnIndexOf(names, parents[i]) - 1;
  return !ruledlg::parentsFormLoop(parentOf);
}

// Gives one entry per column: -1 for an unticked one, 0 for a ticked one without a known parent,
// otherwise the parent's number. With names A,B,C, parents B,なし,A and only C unticked the result
// is "2,0,-1". The empty string means the parents were rejected; unticked columns take part in
// that check too.
std::string parentList(const std::vector<std::string>& parents, const std::vector<std::string>& names,
                       const std::vector<bool>& ticked) {
  if (!parentsWithoutLoop(parents, names)) return "";
  std::vector<std::string> entries;
  for (size_t j = 0; j < names.size(); ++j) {
    // A column beyond the end of ticked counts as ticked.
    if (j < ticked.size() && !ticked[j]) {
      entries.push_back("-1");
      continue;
    }
    entries.push_back(std::to_string(columnIndexOf(names, parents[j])));
  }
  return join(entries, ",");
}

// Marks on rows 2 and 3 give "2,3"; "0" stands for no key, so the field is not left empty.
std::string keyColumnList(const std::vector<bool>& keys) {
  std::vector<std::string> rows;
  for (size_t r = 0; r < keys.size(); ++r)
    if (keys[r]) rows.push_back(std::to_string(r + 1));
  return rows.empty() ? "0" : join(rows, ",");
}

std::string stepItemToPair(const std::string& text) {
  // Only the first dash separates column and item, so an item may contain dashes itself: "3-a-b"
  // becomes "3,a-b".
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return "";
  return text.substr(0, dash) + "," + text.substr(dash + 1);
}

// Joins the choices of the first current steps, so "1-a" and "3-b" with current 2 give "1,a,3,b".
// Zero or less means no premise, and a current beyond the list stops at its end.
std::string premiseList(const std::vector<std::string>& stepTexts, int current) {
  if (current <= 0) return "";
  std::vector<std::string> pairs;
  for (int i = 0; i < current && i < static_cast<int>(stepTexts.size()); ++i)
    pairs.push_back(stepItemToPair(stepTexts[i]));
  return join(pairs, ",");
}

// Rows with both cells empty are skipped, but a half-filled row fails the whole list with nullopt.
// That differs from a list with no rows filled, which succeeds with empty text.
std::optional<ConclusionList> makeConclusionList(const std::vector<std::string>& names,
                                                 const std::vector<Conclusion>& rows) {
  ConclusionList out;
  std::vector<std::string> parts;
  for (const auto& r : rows) {
    if (r.column.empty() && r.item.empty()) continue;
    if (r.column.empty() || r.item.empty()) return std::nullopt;
    const std::string c = std::to_string(columnIndexOf(names, r.column));
    parts.push_back(c);
    parts.push_back(r.item);
    out.items.push_back(c + "-" + r.item);
  }
  out.list = join(parts, ",");
  return out;
}

// The values are identified by position alone, so an empty premise or parent list still takes up
// its line. Blank thresholds become 0 and a blank count becomes 1000.
std::vector<std::string> stepFileLines(const StepFile& f) {
  auto orZero = [](const std::string& t) { return t.empty() ? std::string("0") : t; };
  return {f.inputFile,          f.resultFile,       f.parents,           f.keys,
          orZero(f.support),    orZero(f.confidence), orZero(f.lift),    orZero(f.conviction),
          f.count.empty() ? std::string("1000") : f.count, f.premises, f.conclusions,
          std::to_string(f.workMemory)};
}

// Row 0 is the header cut or padded to five fields; the rows after it hold the k-th premise pair
// and four measures. k starts at 1.
std::optional<std::vector<std::vector<std::string>>> readStepRows(const std::string& path, int k) {
  auto lines = platform::readTextLines(path);
  if (!lines || lines->empty()) return std::nullopt;
  std::vector<std::vector<std::string>> rows;
  const auto head = platform::splitAt((*lines)[0], ',');
  std::vector<std::string> header;
  for (long i = 0; i < 5; ++i) header.push_back(fieldAt(head, i));
  rows.push_back(header);
  for (size_t l = 1; l < lines->size(); ++l) {
    if ((*lines)[l].empty()) continue;
    const auto f = platform::splitAt((*lines)[l], ',');
    const long u = static_cast<long>(f.size()) - 1;
    // Pairs are counted from the front and measures from the back, since the number of pairs
    // varies. For k = 2, "1,a,3,b,10,80,1.5,2" has u = 7 and gives "3-b",10,80,1.5,2.
    rows.push_back({fieldAt(f, 2L * k - 2) + "-" + fieldAt(f, 2L * k - 1), fieldAt(f, u - 3), fieldAt(f, u - 2),
                    fieldAt(f, u - 1), fieldAt(f, u)});
  }
  return rows;
}

// The code is the second field of the first line. A missing or empty file, a missing field and a
// non-number all give -1, which a caller cannot tell from a written -1.
int32_t readRunResultCode(const std::string& path) {
  auto lines = platform::readTextLines(path);
  if (!lines || lines->empty()) return -1;
  const auto f = platform::splitAt((*lines)[0], ',');
  if (f.size() < 2 || !nodedlg::isLongString(f[1])) return -1;
  return nodedlg::toLong(f[1]);
}

std::string formatRuleLine(const std::string& line, const std::vector<std::string>& names,
                           const std::vector<Conclusion>& conclusions) {
  std::vector<std::string> concl;
  for (const auto& c : conclusions)
    if (!nodedlg::trimmed(c.column).empty()) concl.push_back(c.column + "-" + c.item);
  const auto f = platform::splitAt(line, ',');
  const long u = static_cast<long>(f.size()) - 1;
  std::vector<std::string> premise;
  // The last four fields are measures, so pairs stop at u - 4. With u = 7 the pairs start at 0 and
  // 2, and "1,a,3,b,..." becomes "A-a+C-b" when columns 1 and 3 are named A and C.
  for (long k = 0; k <= u - 4; k += 2) premise.push_back(nameOfNumber(names, f[k]) + "-" + fieldAt(f, k + 1));
  return join(premise, "+") + "," + join(concl, "+") + "," + fieldAt(f, u - 3) + "," + fieldAt(f, u - 2) + "," +
         fieldAt(f, u - 1) + "," + fieldAt(f, u);
}

// Writes the rules of the first current step lists, with rows set to their count without the
// header line.
std::vector<std::string> ruleChainLines(const std::vector<StepList>& lists, int current,
                                        const std::string& conclusionText, int32_t& rows) {
  std::vector<std::string> out{kRuleHeader};
  rows = 0;
  const int m = std::min<int>(current, static_cast<int>(lists.size()));
  std::string before;
  for (int i = 0; i < m; ++i) {
    const auto& list = lists[i];
    // Starts at 1 because row 0 is the header, as readStepRows builds it.
    for (size_t r = 1; r < list.rows.size(); ++r) {
      const auto& row = list.rows[r];
      bool complete = row.size() >= 5;
      for (size_t c = 0; complete && c < 5; ++c) complete = !row[c].empty();
      if (!complete) continue;
      out.push_back(before + row[0] + "," + conclusionText + "," + row[1] + "," + row[2] + "," + row[3] + "," +
                    row[4]);
      ++rows;
    }
    // Extended only after the list's own rows are written, so a list's chosen text prefixes later
    // steps alone. If step 1 chose "1-a", a step 2 row "3-b" is written as "1-a+3-b".
    before += list.text + "+";
  }
  return out;
}

std::string exitScript(const std::string& textPath, const std::string& target) {
  return platform::tableCopyScript(textPath, "6,str,str,dbl,dbl,dbl,dbl", target);
}

std::string refusedPathMessage(const std::string& path) {
  return platform::unscriptablePathText(path);
}

bool writeNodeParameterFile(const std::string& path, const std::vector<std::string>& names,
                            const std::vector<int16_t>& types, const Saved& saved) {
  std::vector<std::string> lines = rulefile::headLines(names, types);
  // Missing texts are padded with empty lines, because the reader expects the flag lists straight
  // after exactly five texts.
  for (size_t i = 0; i < 5; ++i) lines.push_back(i < saved.texts.size() ? saved.texts[i] : "");
  lines.push_back(flags(saved.ticked));
  lines.push_back(flags(saved.keys));
  lines.push_back(join(saved.parents, ","));
  for (const auto& c : saved.conclusions)
    if (!c.column.empty() && !c.item.empty()) lines.push_back(c.column + "," + c.item);
  return platform::writeTextLines(path, lines);
}

// Stops at the first part that is missing or does not fit and returns what was read so far.
// listsRead turns true only when all three lists have n entries, so check it before using ticked,
// keys or parents.
Saved readNodeParameterFile(const std::string& path, size_t n) {
  Saved s;
  nodedlg::LineCursor in(path);
  if (!in.countedBlock() || !in.countedBlock()) return s;
  for (int i = 0; i < 5; ++i) {
    auto l = in.next();
    if (!l) return s;
    s.texts.push_back(*l);
  }
  // Held back until all three lists have passed the length check, so a file made for another
  // number of columns fills none of them.
  std::vector<std::vector<std::string>> lists;
  for (int i = 0; i < 3; ++i) {
    auto l = in.next();
    if (!l) return s;
    auto f = platform::splitAt(*l, ',');
    if (f.size() != n) return s;
    lists.push_back(f);
  }
  for (const auto& f : lists[0]) s.ticked.push_back(f == "1");
  for (const auto& f : lists[1]) s.keys.push_back(f == "1");
  s.parents = lists[2];
  s.listsRead = true;
  while (auto l = in.next()) {
    if (l->empty()) continue;
    const auto f = platform::splitAt(*l, ',');
    s.conclusions.push_back({fieldAt(f, 0), fieldAt(f, 1)});
  }
  return s;
}

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  // The 8 values are the five texts, then the ticked, key and parent lists, in the order
  // writeNodeParameterFile writes them; the conclusions follow as items. On failure nothing has
  // been printed yet.
  const auto saved = rulefile::readListing(infoFileName, 8);
  if (!saved) return false;
  const auto& values = saved->values;
  auto print = [fn](const std::string& line) { clsInfoReader::print_message(fn, line); };
  nodedlg::printScriptListHeader(fn, kCaption, nd);
  const char* labels[] = {"最低サポート(%)=", "最低信頼度(%)=", "Lift=", "Conviction=", "選び出す数="};
  for (int i = 0; i < 5; ++i) print(labels[i] + values[i]);
  print("対象列名=" + rulefile::flaggedNames(values[5], saved->names));
  print("キー列名=" + rulefile::flaggedNames(values[6], saved->names));
  std::vector<std::string> parents;
  const auto p = platform::splitAt(values[7], ',');
  for (size_t i = 0; i < p.size() && i < saved->names.size(); ++i)
    if (!p[i].empty() && p[i] != kNoParent) parents.push_back(saved->names[i] + "," + p[i]);
  print("親指定=" + join(parents, ","));
  print("結論指定数=" + std::to_string(saved->items.size()));
  for (const auto& c : saved->items) print("結論指定=" + c);
  return true;
}

}  // namespace intrule
