/*
 * Turns a rule-mining parameter file into a MiningSpec, and the sheet it names into sorted lists
 * of item ids that the miners can work on. Binding the catalog comes first, as it fixes the target
 * columns and their ancestor relation; reading the target cells then hands out the ids, and the
 * key columns decide which rows belong together. Functions that can fail for a stated reason
 * return it as text, with "" for success. After mining, the same catalog turns ids back into
 * labels, and the finished rows are written into a new answer sheet.
 */
#include "outside/rulemine/RuleSpec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "outside/learnkit/LearnData.h"
#include "platform/FailureFrames.h"
#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"

namespace rulemine {

namespace {

// The whole text has to be one finite number: "12x" fails because parsing stops at the x, and an
// empty, infinite or NaN value fails too. `out` is written even on failure, so callers must test
// the result first.
bool number(const learnkit::SpecEntries& e, const std::string& name, double& out) {
  const std::string v = e.value(name);
  char* end = nullptr;
  out = std::strtod(v.c_str(), &end);
  return !v.empty() && !*end && std::isfinite(out);
}

// Empty pieces are dropped, so "a,,b" gives two names and an empty entry gives an empty list.
std::vector<std::string> names(const learnkit::SpecEntries& e, const std::string& name) {
  std::vector<std::string> out;
  for (auto& n : learnkit::splitComma(e.value(name)))
    if (!n.empty()) out.push_back(n);
  return out;
}

// The entries both files share; "" or the reason.
std::string readCommon(const std::string& path, MiningSpec& spec, bool& unreadable, learnkit::SpecEntries& e) {
  unreadable = !learnkit::readSpecEntries(path, e);
  if (unreadable) return platform::frameText<platform::Frame::ParameterFileNotRead>(path);
  spec.inputPath = e.value("input_qdt_file");
  // Text that is no number becomes 0, and a value of 0 or less makes the users of memoryMB fall
  // back to 500.
  spec.memoryMB = std::atoll(e.value("max_memory", "0").c_str());
  if (!number(e, "最低サポート", spec.minSupport) || spec.minSupport < 0 || spec.minSupport > 100)
    return "最低サポートが正しくありません。";
  double length = 0;
  // Read as a real and then required to be whole, so "3.0" passes and "2.5" does not. A rule needs
  // an item on both sides, hence at least 2; the upper bound also keeps the cast to int in range.
  if (!number(e, "ルールの長さ", length) || length < 2 || std::trunc(length) != length || length > 1000)
    return "ルールの長さが正しくありません。";
  spec.maxLength = static_cast<int>(length);
  spec.targets = names(e, "対象列名");
  spec.keys = names(e, "キー列名");
  const auto pairs = learnkit::splitComma(e.value("親子関係"));
  // The entry is a flat list of child, parent, child, parent; a last name without a partner is
  // passed over, so "A,B,C" gives just (A, B). Empty pieces are kept here, unlike in names(),
  // because dropping one would shift the pairs after it.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) spec.parents.emplace_back(pairs[i], pairs[i + 1]);
  const std::string option = e.value("出力オプション", "列名");
  if (option == "なし") spec.label = ItemLabel::Value;
  else if (option == "列番号") spec.label = ItemLabel::Number;
  else if (option == "列名") spec.label = ItemLabel::Name;
  else return "出力オプションが正しくありません: " + option;
  if (spec.targets.empty()) return "対象列が指定されていません。";
  return "";
}

}  // namespace

std::string readAssocSpec(const std::string& path, MiningSpec& spec, bool& unreadable) {
  learnkit::SpecEntries e;
  std::string why = readCommon(path, spec, unreadable, e);
  if (!why.empty()) return why;
  if (!number(e, "最低信頼度", spec.minConfidence) || spec.minConfidence < 0 || spec.minConfidence > 100)
    return "最低信頼度が正しくありません。";
  if (!number(e, "Lift", spec.minLift) || spec.minLift < 0) return "Liftが正しくありません。";
  if (!number(e, "Conviction", spec.minConviction) || spec.minConviction < 0) return "Convictionが正しくありません。";
  return "";
}

std::string readSequentialSpec(const std::string& path, MiningSpec& spec, bool& unreadable) {
  learnkit::SpecEntries e;
  std::string why = readCommon(path, spec, unreadable, e);
  if (!why.empty()) return why;
  const auto times = names(e, "時系列名");
  // The rows of a sequence are ordered by a single column, so two names are refused just as none
  // is.
  if (times.size() != 1) return "時系列が正しく指定されていません。";
  spec.time = times[0];
  // Without keys groupsOf would put all rows into one group, leaving a single sequence to count
  // support over.
  if (spec.keys.empty()) return "キー列が指定されていません。";
  return "";
}

namespace {

// Where several columns share the name, the first one is taken.
int positionOf(dslib::DataSheet& sheet, const std::string& name) {
  for (int c = 0; c < sheet.column_count(); ++c)
    if (sheet.column_name(c) == name) return c;
  return -1;
}

std::string realText(double v) {
  return platform::realText(v);
}

// Each cell of a read column as text.
std::vector<std::string> textsOf(learnkit::RawColumn& raw) {
  // The texts are moved out, so whatever still needs them in `raw`, such as its missing flags, has
  // to be read before this call.
  if (raw.type == dslib::kStringColumn) return std::move(raw.texts);
  std::vector<std::string> out;
  out.reserve(raw.numbers.size());
  // Integer columns also arrive as doubles; the cast writes 3 as "3" rather than as a real.
  for (double v : raw.numbers)
    out.push_back(raw.type == dslib::kIntegerColumn ? std::to_string(static_cast<int64_t>(v)) : realText(v));
  return out;
}

}  // namespace

bool columnTexts(dslib::DataSheet& sheet, const std::string& name, std::vector<std::string>& out) {
  learnkit::RawColumn raw;
  if (!learnkit::readColumn(sheet, name, raw)) return false;
  out = textsOf(raw);
  return true;
}

bool columnNumbers(dslib::DataSheet& sheet, const std::string& name, std::vector<double>& out, bool& numeric) {
  learnkit::RawColumn raw;
  if (!learnkit::readColumn(sheet, name, raw)) return false;
  numeric = raw.type != dslib::kStringColumn;
  out = std::move(raw.numbers);
  return true;
}

std::string ItemCatalog::bind(dslib::DataSheet& sheet, const MiningSpec& spec) {
  // Ids given out before a new bind lose their meaning here, since numbering starts again from 0.
  columns_.clear();
  items_.clear();
  ids_.clear();
  for (const auto& t : spec.targets) {
    const int p = positionOf(sheet, t);
    if (p < 0) return "対象列(" + t + ")がデータにありません。";
    columns_.push_back({t, p});
  }
  std::vector<int> parents(columns_.size(), -1);
  auto targetIndex = [&](const std::string& name) {
    for (size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i].name == name) return static_cast<int>(i);
    return -1;
  };
  for (const auto& [child, parent] : spec.parents) {
    const int c = targetIndex(child), p = targetIndex(parent);
    // A relation naming a column outside the targets, or a column as its own parent, is ignored.
    // If a child is listed twice, the later parent wins.
    if (c >= 0 && p >= 0 && c != p) parents[c] = p;
  }
  setParents(parents);
  return "";
}

void ItemCatalog::setParents(const std::vector<int>& parents) {
  parentOf = parents;
  const size_t n = parents.size();
  related_.assign(n, std::vector<char>(n, 0));
  for (size_t c = 0; c < n; ++c) {
    std::set<int> seen = {static_cast<int>(c)};
    // Walks up from c and marks each ancestor in both directions, so compatible() needs one lookup
    // whichever item comes first. With parents {1, 2, -1}, column 0 is related to 1 and 2, and
    // column 1 to 2. With the loop {1, 0}, the walk from 0 marks 1, meets 0 again in `seen` and
    // stops.
    for (int p = parents[c]; p >= 0 && seen.insert(p).second; p = parents[p]) {
      related_[c][p] = 1;
      related_[p][c] = 1;
    }
  }
}

// Ids run from 0 without gaps in order of first use, so they index items_ directly. The target is
// part of the key: the same value in two columns makes two items.
int ItemCatalog::idOf(int target, const std::string& value) {
  auto [it, added] = ids_.try_emplace({target, value}, static_cast<int>(items_.size()));
  if (added) items_.emplace_back(target, value);
  return it->second;
}

bool ItemCatalog::compatible(int a, int b) const {
  const int ca = items_[a].first, cb = items_[b].first;
  // A column is not marked as related to itself, so two values of one column may stand together,
  // as happens when keys join several rows.
  return related_.empty() || !related_[ca][cb];
}

std::string ItemCatalog::label(int item, ItemLabel how) const {
  const auto& [target, value] = items_[item];
  switch (how) {
    case ItemLabel::Value: return value;
    // Positions count from 0 and labels from 1: value "x" of the first sheet column is written
    // "1-x".
    case ItemLabel::Number: return std::to_string(columns_[target].position + 1) + "-" + value;
    case ItemLabel::Name: return columns_[target].name + "-" + value;
  }
  return value;
}

std::string ItemCatalog::setText(const std::vector<int>& items, ItemLabel how) const {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + label(items[i], how);
  return out;
}

std::string ItemCatalog::sequenceText(const std::vector<Element>& elements, ItemLabel how) const {
  std::string out;
  for (const auto& e : elements) out += "(" + setText(e, how) + ")";
  return out;
}

namespace {

// The texts of the key columns; "" or the reason.
std::string keyTexts(dslib::DataSheet& sheet, const MiningSpec& spec, std::vector<std::vector<std::string>>& keys) {
  for (const auto& k : spec.keys) {
    keys.emplace_back();
    if (!columnTexts(sheet, k, keys.back())) return "キー列(" + k + ")がデータにありません。";
  }
  return "";
}

// The group of each row by its key values compared value by value.
std::vector<int> groupsOf(const std::vector<std::vector<std::string>>& keys, int rows, int& groupCount) {
  std::vector<int> group(rows, 0);
  std::map<std::vector<std::string>, int> index;
  std::vector<std::string> tuple(keys.size());
  for (int r = 0; r < rows; ++r) {
    for (size_t k = 0; k < keys.size(); ++k) tuple[k] = keys[k][r];
    // A new key tuple gets the number of tuples seen before it, so groups are numbered by first
    // appearance: keys a, b, a give 0, 1, 0. Comparing whole tuples keeps ("a", "bc") apart from
    // ("ab", "c"), which joined text would not.
    group[r] = index.try_emplace(tuple, static_cast<int>(index.size())).first->second;
  }
  groupCount = static_cast<int>(index.size());
  return group;
}

// Each target cell's item, -1 for a missing cell (an absent item).
std::string targetItems(dslib::DataSheet& sheet, ItemCatalog& catalog, std::vector<std::vector<int>>& items,
                        ReadNotes& notes) {
  for (int t = 0; t < catalog.targetCount(); ++t) {
    learnkit::RawColumn raw;
    if (!learnkit::readColumn(sheet, catalog.columns()[t].name, raw))
      return platform::frameText<platform::Frame::InputNotRead>();
    std::vector<bool> missing(raw.type == dslib::kStringColumn ? raw.texts.size() : raw.numbers.size());
    // The flags are copied first because textsOf may move the texts out of `raw`.
    for (size_t r = 0; r < missing.size(); ++r) missing[r] = raw.missing(r);
    const std::vector<std::string> texts = textsOf(raw);
    items.emplace_back();
    items.back().reserve(texts.size());
    for (size_t r = 0; r < texts.size(); ++r) {
      if (missing[r]) ++notes.absentCells;
      // The missing test comes before idOf, so an absent value does not enter the catalog as an
      // item.
      items.back().push_back(missing[r] ? -1 : catalog.idOf(t, texts[r]));
    }
  }
  return "";
}

// The catalog bound to the sheet, each target cell's item and the key texts.
std::string itemsAndKeys(dslib::DataSheet& sheet, const MiningSpec& spec, ItemCatalog& catalog,
                         std::vector<std::vector<int>>& items, std::vector<std::vector<std::string>>& keys,
                         ReadNotes& notes) {
  // The order matters: targetItems reads the columns that bind sets up, and a failed step leaves
  // the later ones undone.
  std::string why = catalog.bind(sheet, spec);
  if (why.empty()) why = targetItems(sheet, catalog, items, notes);
  if (why.empty()) why = keyTexts(sheet, spec, keys);
  return why;
}

// The row's items of the target columns, absent ones left out.
void addItems(const std::vector<std::vector<int>>& items, int row, std::vector<int>& to) {
  for (const auto& column : items)
    if (column[row] >= 0) to.push_back(column[row]);
}

// The miners rely on ascending distinct ids; grouped rows often repeat an item, and it must count
// once per transaction or element.
void normalise(std::vector<int>& items) {
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

}  // namespace

std::string readTransactions(dslib::DataSheet& sheet, const MiningSpec& spec, ItemCatalog& catalog,
                             Transactions& out, ReadNotes& notes) {
  std::vector<std::vector<int>> items;
  std::vector<std::vector<std::string>> keys;
  std::string why = itemsAndKeys(sheet, spec, catalog, items, keys, notes);
  if (!why.empty()) return why;
  const int rows = sheet.row_count();
  int groups = rows;
  const std::vector<int> group = keys.empty() ? std::vector<int>() : groupsOf(keys, rows, groups);
  // Without keys each row is its own transaction. One whose target cells are all missing stays as
  // an empty list and still counts in the total that support is measured against.
  out.assign(groups, {});
  for (int r = 0; r < rows; ++r) addItems(items, r, out[keys.empty() ? r : group[r]]);
  for (auto& t : out) normalise(t);
  return "";
}

std::string readSequences(dslib::DataSheet& sheet, const MiningSpec& spec, ItemCatalog& catalog,
                          std::vector<Sequence>& out, ReadNotes& notes) {
  std::vector<std::vector<int>> items;
  std::vector<std::vector<std::string>> keys;
  std::string why = itemsAndKeys(sheet, spec, catalog, items, keys, notes);
  if (!why.empty()) return why;
  learnkit::RawColumn time;
  if (!learnkit::readColumn(sheet, spec.time, time)) return "時系列(" + spec.time + ")がデータにありません。";
  const bool numeric = time.type != dslib::kStringColumn;
  const int rows = sheet.row_count();
  int groups = 0;
  const std::vector<int> group = groupsOf(keys, rows, groups);
  // Per sequence: the rows' time values in order, each with its items.
  std::vector<std::map<std::pair<double, std::string>, Element>> byTime(groups);
  for (int r = 0; r < rows; ++r) {
    // Tested before the map key is built: a NaN in the key would break the ordering that the map
    // depends on.
    if (time.missing(r)) {
      ++notes.untimedRows;
      continue;
    }
    // One key type serves both kinds of time column: numbers use (value, "") and texts use (0,
    // text), so the unused half is equal throughout and the other half decides the order.
    const std::pair<double, std::string> when{numeric ? time.numbers[r] : 0.0, numeric ? "" : time.texts[r]};
    addItems(items, r, byTime[group[r]][when]);
  }
  // A group whose rows all lack a time stays as an empty sequence, so it still counts in the
  // number of sequences.
  out.assign(groups, {});
  for (int g = 0; g < groups; ++g)
    for (auto& [when, e] : byTime[g]) {
      normalise(e);
      out[g].push_back(std::move(e));
    }
  return "";
}

std::string ReadNotes::text() const {
  std::string out;
  if (absentCells > 0) out += "対象列の欠損値" + std::to_string(absentCells) + "個は項目なしとして扱いました。";
  if (untimedRows > 0) out += "時系列に欠損値のある" + std::to_string(untimedRows) + "行は系列から除きました。";
  return out;
}

std::vector<int64_t> itemTextBytes(const ItemCatalog& catalog, ItemLabel how) {
  std::vector<int64_t> out(catalog.itemCount());
  // A label of 9 bytes is counted as 3 * (9 + 1) = 30 bytes.
  for (int i = 0; i < catalog.itemCount(); ++i) out[i] = 3 * (static_cast<int64_t>(catalog.label(i, how).size()) + 1);
  return out;
}

// The caller owns the returned sheet; null tells that creating, filling or finishing it failed,
// and the partial sheet is then freed here.
dslib::DataSheet* makeRuleSheet(const std::vector<RuleRow>& rows, int64_t memoryMB) {
  const std::vector<std::string> names = {"前提", "結論", "サポート(%)", "信頼度(%)", "Lift", "Conviction"};
  const std::vector<int32_t> types = {1, 1, 3, 3, 3, 3};
  auto sheet = std::make_unique<dslib::DataSheet>(memoryMB > 0 ? memoryMB : 500);
  if (!sheet->create(6, names, types, static_cast<int>(rows.size()))) return nullptr;
  sheet->begin_strings();
  // One buffer serves all rows, which works because the six cells are overwritten for each row.
  std::vector<char> row(sheet->row_width());
  auto put = [&](int c, const void* v, size_t size) { std::memcpy(row.data() + sheet->cell_offset(c), v, size); };
  for (const auto& r : rows) {
    int32_t code = sheet->intern_string(r.premise.c_str(), 0);
    put(0, &code, 4);
    code = sheet->intern_string(r.conclusion.c_str(), 1);
    put(1, &code, 4);
    const double values[4] = {r.measures.support, r.measures.confidence, r.measures.lift, r.measures.conviction};
    for (int k = 0; k < 4; ++k) put(2 + k, &values[k], 8);
    if (!sheet->append_row(row.data())) return nullptr;
  }
  // Strings are interned between begin_strings and end_strings, and the sheet is finished after
  // that.
  sheet->end_strings();
  if (!sheet->finish()) return nullptr;
  return sheet.release();
}

}  // namespace rulemine
