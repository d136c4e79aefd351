/*
 * Runs a feature selection from a parameter file to a result sheet. The settings are checked
 * first, then the target and candidate columns are read, rows with missing values are dropped and
 * the rest are turned into integer codes for search. stepsSheet writes one row per step, and the
 * outcome carries that sheet with a note on the dropped rows. Each problem on the way returns a
 * failure with its own message.
 */
#include "outside/featpick/FeatPickRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "outside/featpick/FeatPick.h"
#include "outside/learnkit/LearnData.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"

namespace featpick {

using learnkit::failure;
using learnkit::RunOutcome;

namespace {

// Codes of a string column: its values in sorted order.
std::vector<int> codesOf(const std::vector<std::string>& texts, int& levels) {
  std::set<std::string> distinct(texts.begin(), texts.end());
  std::map<std::string, int> code;
  // Numbering over the sorted set makes the codes independent of row order: {"b","a","b"} gives 1,
  // 0, 1 with levels = 2. This matters for the target, where ties between classes go to the lower
  // code.
  for (const auto& t : distinct) code.emplace(t, static_cast<int>(code.size()));
  levels = static_cast<int>(code.size());
  std::vector<int> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(code[t]);
  return out;
}

template <class T>
std::vector<T> picked(const std::vector<T>& all, const std::vector<int>& rows) {
  std::vector<T> out;
  out.reserve(rows.size());
  for (int r : rows) out.push_back(all[static_cast<size_t>(r)]);
  return out;
}

// What was left out: how many rows, the columns holding missing values, the
// first such row (1-based), and the rows of an infinity.
std::string leftOutNote(const std::vector<const learnkit::RawColumn*>& used, const std::vector<int>& kept, int n) {
  std::string columns;
  int first = -1;
  for (const learnkit::RawColumn* c : used) {
    bool any = false;
    // Stops at the column's first missing row, which is enough to name the column and to keep the
    // smallest index over all columns.
    for (int r = 0; r < n && !any; ++r)
      if (c->missing(static_cast<size_t>(r))) {
        any = true;
        if (first < 0 || r < first) first = r;
      }
    if (any) columns += (columns.empty() ? "" : ", ") + c->name;
  }
  const int left = n - static_cast<int>(kept.size());
  return "欠損値のある" + std::to_string(left) + "行を除いて選択しました（列: " + columns + "、最初は" +
         std::to_string(first + 1) + "行目）。" + learnkit::infiniteNote(learnkit::infiniteRows(used, n));
}

dslib::DataSheet* stepsSheet(const Selection& sel, const std::vector<std::string>& names, int64_t memoryMB) {
  // The unique_ptr frees the unfinished sheet on each early return; only a finished one is
  // released, and the caller then owns it.
  auto sheet = std::make_unique<dslib::DataSheet>(memoryMB > 0 ? memoryMB : 500);
  const int rows = static_cast<int>(sel.steps.size());
  if (!sheet->create(5, {"ステップ", "列数", "選択列", "評価値", "採用"}, {2, 2, 1, 3, 2}, rows)) return nullptr;
  sheet->begin_strings();
  std::vector<char> row(sheet->row_width());
  // Copies raw bytes into the row buffer, so each size and type below must agree with the column
  // kinds given to create: 4 bytes for the integers and the string code, 8 for the score.
  auto put = [&](int c, const void* v, size_t size) { std::memcpy(row.data() + sheet->cell_offset(c), v, size); };
  for (int i = 0; i < rows; ++i) {
    const Step& s = sel.steps[i];
    std::vector<std::string> cols;
    for (int c : s.columns) cols.push_back(names[c]);
    std::string joined;
    for (size_t k = 0; k < cols.size(); ++k) joined += (k ? "," : "") + cols[k];
    // Steps are numbered from 0, and the last column is 1 for the chosen step only.
    const int32_t step = i, count = static_cast<int32_t>(cols.size()), taken = i == sel.chosen;
    const int32_t code = sheet->intern_string(joined.c_str(), 2);
    put(0, &step, 4);
    put(1, &count, 4);
    put(2, &code, 4);
    put(3, &s.score, 8);
    put(4, &taken, 4);
    if (!sheet->append_row(row.data())) return nullptr;
  }
  sheet->end_strings();
  if (!sheet->finish()) return nullptr;
  return sheet.release();
}

}  // namespace

RunOutcome runFeatureSelection(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input) {
  learnkit::SpecEntries spec;
  if (!learnkit::readSpecEntries(parameterFile, spec))
    return failure(dslib::kResultParameterRead,
                   platform::frameText<platform::Frame::ParameterFileNotRead>(parameterFile));
  Disc disc;
  Criterion criterion;
  Search how;
  if (!discOf(spec.value("離散化方法"), disc)) return failure(dslib::kResultParameterContent, "離散化方法が正しくありません。");
  if (!criterionOf(spec.value("情報量規準"), criterion))
    return failure(dslib::kResultParameterContent, "情報量規準が正しくありません。");
  if (!searchOf(spec.value("組み合わせ方法"), how))
    return failure(dslib::kResultParameterContent, "組み合わせ方法が正しくありません。");
  // atoi gives 0 for text that is no number, and a missing entry defaults to "0", so both are
  // refused by the check below.
  const int limit = std::atoi(spec.value("最大組み合わせ列数", "0").c_str());
  if (limit < 1) return failure(dslib::kResultParameterContent, "最大組み合わせ列数が正しくありません。");
  const int64_t memoryMB = std::atoll(spec.value("max_memory", "0").c_str());
  std::unique_ptr<dslib::DataSheet> sheet =
      learnkit::inputSheet(std::move(input), spec.value("input_qdt_file"), memoryMB);
  if (!sheet) return failure(dslib::kResultInputRead, platform::frameText<platform::Frame::InputNotRead>());

  const std::string targetName = spec.value("目的変数名");
  learnkit::RawColumn target;
  if (!learnkit::readColumn(*sheet, targetName, target) || target.type != 1)
    return failure(dslib::kResultInputContent, "目的変数(" + targetName + ")がカテゴリ列としてありません。");
  const auto pairs = learnkit::splitComma(spec.value("対象列名"));
  std::vector<std::string> names;
  std::vector<learnkit::RawColumn> candidates;
  std::vector<int> bins;
  // The list alternates name and interval count, as in "age,5,city,0". A text column ignores its
  // count, but the slot must be there when another name follows. A number column that comes last
  // without a count gets 0 and is refused.
  for (size_t i = 0; i < pairs.size(); i += 2) {
    const std::string& name = pairs[i];
    learnkit::RawColumn c;
    if (!learnkit::readColumn(*sheet, name, c))
      return failure(dslib::kResultInputContent, "対象列(" + name + ")がデータにありません。");
    bins.push_back(c.type == 1 ? 0 : i + 1 < pairs.size() ? std::atoi(pairs[i + 1].c_str()) : 0);
    if (c.type != 1 && bins.back() < 2)
      return failure(dslib::kResultParameterContent, "離散化数(" + name + ")が正しくありません。");
    candidates.push_back(std::move(c));
    names.push_back(name);
  }
  if (names.empty()) return failure(dslib::kResultParameterContent, "対象列が指定されていません。");
  // A missing value (NaN, an infinity, an empty text) has no interval and no
  // class: its row is left out, as the learners leave it out, and told.
  std::vector<const learnkit::RawColumn*> used = {&target};
  // These pointers refer to elements of candidates, so nothing may be added to that vector from
  // here on.
  for (const auto& c : candidates) used.push_back(&c);
  const int n = static_cast<int>(target.size());
  const std::vector<int> rows = learnkit::completeRows(used, n);
  if (rows.empty()) return failure(dslib::kResultInputContent, "欠損値のない行がありません。");
  std::string note;
  if (static_cast<int>(rows.size()) < n) note = leftOutNote(used, rows, n);
  Coded data;
  // The target is coded before the candidates because cutPoints needs its classes. Target and
  // candidates are all picked with the same rows, so index i means the same row in each.
  data.y = codesOf(picked(target.texts, rows), data.K);
  for (size_t k = 0; k < candidates.size(); ++k) {
    const learnkit::RawColumn& c = candidates[k];
    int levels = 0;
    if (c.type == 1) {
      data.columns.push_back(codesOf(picked(c.texts, rows), levels));
    } else {
      const std::vector<double> values = picked(c.numbers, rows);
      const std::vector<double> cuts = cutPoints(values, data.y, data.K, bins[k], disc);
      std::vector<int> codes;
      for (double v : values) codes.push_back(intervalOf(cuts, v));
      data.columns.push_back(std::move(codes));
      // The intervals number one more than the cuts: cuts {2,5} give codes 0 to 2 and 3 levels. A
      // column without cuts has one level and separates no rows.
      levels = static_cast<int>(cuts.size()) + 1;
    }
    data.levels.push_back(std::max(levels, 1));
  }
  std::vector<int> required;
  for (const auto& key : learnkit::splitComma(spec.value("キー列名"))) {
    // A position in names is also the column's position in data.columns, which is what search
    // expects. Keys that are not among the candidates are passed over.
    const auto it = std::find(names.begin(), names.end(), key);
    if (it != names.end()) required.push_back(static_cast<int>(it - names.begin()));
  }
  const Selection sel = search(data, required, limit, how, criterion);
  // Only the exhaustive search returns no steps, when more than 22 columns are free to choose
  // from; the other two record their starting set.
  if (sel.steps.empty()) return failure(dslib::kResultParameterContent, "組み合わせが多すぎます。");
  RunOutcome o;
  o.scored.reset(stepsSheet(sel, names, memoryMB));
  if (!o.scored) return failure(dslib::kResultOutputWrite, "結果のデータシートを作れません。");
  // The note stays empty when no row was left out.
  o.message = note;
  return o;
}

}  // namespace featpick
