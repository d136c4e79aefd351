/*
 * Counts, in one pass over the transactions, how often each candidate item occurs where the
 * premise holds and how often the conclusion holds there too, then turns the counts into rated
 * rules. count must run before evaluate_and_write: it fills the item table, the totals and the
 * parent links, and finally marks the items that the premise and conclusion already cover. The
 * second step passes over those, filters the others by the minimums, sorts them and writes the
 * file.
 */
#include "plugins/interact/InteractiveRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/interact/RowScan.h"

namespace interact {

int read_parameters(const std::string& path, Parameters& p) {
  auto lines = rulescan::read_parameter_lines(path);
  if (!lines) return dslib::kResultParameterRead;
  // Padding to 12 lines keeps the fixed indexes valid; a missing number then reads as 0 and a
  // missing text as empty.
  lines->resize(std::max<size_t>(lines->size(), 12));
  const auto& l = *lines;
  p.inputFile = l[0];
  p.ruleFile = l[1];
  p.codes = rulescan::int_list_minus_one(l[2]);
  p.keys = rulescan::int_list_minus_one(l[3]);
  p.minSupport = std::atof(l[4].c_str());
  p.minConfidence = std::atof(l[5].c_str());
  p.minLift = std::atof(l[6].c_str());
  p.minConviction = std::atof(l[7].c_str());
  p.maxRules = std::atoi(l[8].c_str());
  p.premise = l[9];
  p.conclusion = l[10];
  p.budget = std::atoll(l[11].c_str());
  return 0;
}

InteractiveRules::InteractiveRules(const Parameters& p, dslib::KbxRunStatus* status)
    : p_(p), status_(status), premise_(p.premise), conclusion_(p.conclusion) {}

bool InteractiveRules::is_candidate(int column) const {
  return column >= 0 && column < static_cast<int>(candidate_.size()) && candidate_[column];
}

int InteractiveRules::count(dslib::DataSheet& sheet, const std::vector<int>& keys) {
  const int columns = sheet.column_count();
  candidate_.assign(columns, 0);
  // Codes are already shifted: -1 is a candidate without parent, 2 a candidate whose parent is
  // column 2 (0-based), -2 no candidate. Columns beyond the code list stay out.
  for (int c = 0; c < columns && c < static_cast<int>(p_.codes.size()); ++c)
    candidate_[c] = p_.codes[c] >= -1 && sheet.column_type(c) != dslib::kRealColumn;
  for (int k : keys)
    if (k >= 0 && k < columns) candidate_[k] = 0;
  rowItems_.assign(columns, nullptr);

  // The rows of the transaction are kept until it ends: an item counts once
  // per transaction, with the conclusion judged over the whole transaction.
  std::vector<rulescan::RowTexts> kept;
  auto onRow = [&](const rulescan::RowTexts& row) {
    premise_.match(row);
    conclusion_.match(row);
    kept.push_back(row);
  };
  auto onEnd = [&](int transaction) {
    // The pairs of a set may be matched by different rows, so neither set can be judged before the
    // last row. The conclusion is counted even where the premise fails, because lift and
    // conviction need its overall frequency.
    const bool concluded = conclusion_.holds();
    if (concluded) ++conclusionCount_;
    if (premise_.holds())
      for (const auto& row : kept) count_row(row, transaction, concluded);
    premise_.reset();
    conclusion_.reset();
    kept.clear();
  };
  transactions_ = rulescan::walk_transactions(sheet, keys, 100, status_, onRow, onEnd);
  if (transactions_ < 0) return -1;
  mark_rule_items();
  return transactions_;
}

void InteractiveRules::count_row(const rulescan::RowTexts& row, int transaction, bool conclusionHolds) {
  const int columns = static_cast<int>(candidate_.size());
  for (int j = 0; j < columns; ++j) {
    if (!candidate_[j]) continue;
    VItem* item = table_.find_or_insert(row.text(j), j);
    rowItems_[j] = item;
    if (item->lastTransaction != transaction) {
      ++item->count;
      if (conclusionHolds) ++item->hitCount;
      item->lastTransaction = transaction;
    }
  }
  // A second loop, because a parent column may lie to the right of its child and its item must
  // already be in rowItems_. The last row counted decides an item's parent.
  for (int j = 0; j < columns; ++j) {
    const int parent = j < static_cast<int>(p_.codes.size()) ? p_.codes[j] : -2;
    if (!candidate_[j] || parent < 0) continue;
    VItem* item = rowItems_[j];
    if (is_candidate(parent)) {
      item->parent = rowItems_[parent];
      continue;
    }
    // A parent column that is no candidate has no item to link to, so its text is compared with
    // the conclusion directly.
    item->parent = nullptr;
    if (row.has_text(parent) && conclusion_.contains(parent, row.text(parent))) {
      item->inRule = true;
      item->excluded = true;
    }
  }
}

// A chain of parents runs through distinct columns; a longer walk has met a
// cycle of parent columns and stops.
void InteractiveRules::mark_rule_items() {
  const size_t limit = candidate_.size() + 1;
  for (const auto* set : {&premise_, &conclusion_})
    for (const auto& pair : set->pairs()) {
      // An item that never occurred under the premise is not in the table and needs no mark.
      VItem* item = table_.find(pair.value, pair.column);
      if (!item) continue;
      item->inRule = true;
      size_t steps = 0;
      for (VItem* a = item; a && steps < limit; a = a->parent, ++steps) a->excluded = true;
    }
}

// Drops rule items, their ancestors and their descendants, but not their siblings. If item X with
// parent P is in the rule, P is excluded without being inRule, so another child of P is still
// rated.
bool InteractiveRules::skipped(const VItem* item) const {
  if (item->excluded) return true;
  const size_t limit = candidate_.size() + 1;
  size_t steps = 0;
  for (const VItem* a = item->parent; a && steps < limit; a = a->parent, ++steps)
    if (a->inRule) return true;
  return false;
}

int InteractiveRules::evaluate_and_write() {
  if (transactions_ < 1) return dslib::kResultInputContent;
  if (table_.entries() == 0) return dslib::kResultNoResult;
  const double n = transactions_, b = conclusionCount_;
  std::vector<VItem*> passed;
  for (VItem* item : table_.in_bucket_order()) {
    if (skipped(item) || item->hitCount <= 0) continue;
    const double d = item->hitCount, h = item->count;
    item->support = d / n * 100;
    if (!(item->support >= p_.minSupport)) continue;
    item->confidence = d / h * 100;
    if (!(item->confidence >= p_.minConfidence)) continue;
    // With n = 200, b = 50, h = 40 and d = 20, support is 10, confidence 50, lift 4000 / 2000 = 2
    // and conviction 6000 / 4000 = 1.5. When h equals d the conviction has no finite value; -1
    // stands for that and passes any minimum.
    item->lift = b * h > 0 ? n * d / (b * h) : 0;
    item->conviction = (h - d) * n > 0 ? (n - b) * h / ((h - d) * n) : -1;
    if (!(item->lift >= p_.minLift) || !(item->conviction >= p_.minConviction || item->conviction == -1))
      continue;
    passed.push_back(item);
  }
  if (passed.empty()) return dslib::kResultNoResult;
  // Confidence first, then support, both descending; equal items keep the
  // order of the bucket visit.
  std::stable_sort(passed.begin(), passed.end(), [](const VItem* x, const VItem* y) {
    return x->confidence > y->confidence || (x->confidence == y->confidence && x->support > y->support);
  });

  // Opened only once a rule has passed, so a run without result leaves an existing rule file as it
  // was.
  std::FILE* f = std::fopen(p_.ruleFile.c_str(), "wb");
  if (!f) return dslib::kResultOutputWrite;
  const std::string prefix = p_.premise.empty() ? "" : p_.premise + ",";
  std::fputs("前提,信頼度(%),サポート(%),Lift,Conviction", f);
  // A maximum of 0 or less writes the heading alone and still reports success.
  const size_t limit = p_.maxRules > 0 ? static_cast<size_t>(p_.maxRules) : 0;
  for (size_t i = 0; i < passed.size() && i < limit; ++i) {
    const VItem* item = passed[i];
    std::string line = "\n";
    line.append(prefix.c_str()).append(std::to_string(item->column + 1)).append(",").append(item->value.c_str());
    for (const double measure : {item->confidence, item->support, item->lift, item->conviction}) {
      line += ',';
      platform::appendPrintfRealText(line, measure, 'f', 4);
    }
    std::fputs(line.c_str(), f);
  }
  // ferror must be asked before fclose ends the stream; fclose itself can still fail on the last
  // buffered bytes.
  const bool written = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !written) return dslib::kResultOutputWrite;
  return dslib::kResultSuccess;
}

}  // namespace interact
