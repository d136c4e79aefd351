/*
 * Splits the text into column and value pairs once, then marks pairs row by row, so that a set can
 * be satisfied by several rows together until reset starts the next transaction.
 */
#include "plugins/interact/ItemSet.h"

#include <algorithm>
#include <cstdlib>

namespace rulescan {

PrmItemset::PrmItemset(const std::string& text) {
  if (text.empty()) return;
  std::vector<std::string> fields(1);
  for (char ch : text) {
    if (ch == ',') fields.emplace_back();
    else fields.back() += ch;
  }
  // Halving drops a column without a value: "1,A,2" has 2 commas and gives 3 / 2 = 1 pair, so
  // index 2 * i + 1 always exists.
  const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), ',') + 1) / 2;
  for (size_t i = 0; i < count; ++i) {
    Pair p;
    p.column = std::atoi(fields[2 * i].c_str()) - 1;
    p.value = fields[2 * i + 1];
    pairs_.push_back(std::move(p));
  }
}

void PrmItemset::match(const RowTexts& row) {
  for (auto& p : pairs_)
    if (!p.matched && row.equals(p.column, p.value)) p.matched = true;
}

bool PrmItemset::holds() const {
  return std::all_of(pairs_.begin(), pairs_.end(), [](const Pair& p) { return p.matched; });
}

void PrmItemset::reset() {
  for (auto& p : pairs_) p.matched = false;
}

bool PrmItemset::contains(int column, const std::string& text) const {
  return std::any_of(pairs_.begin(), pairs_.end(),
                     [&](const Pair& p) { return p.column == column && p.value == text; });
}

}  // namespace rulescan
