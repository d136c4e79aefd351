#include "outside/norvex/NumberKeyGroups.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace norvex {

namespace {

constexpr int64_t kBlockRows = 1 << 16;

// A whole number whose text ("%.0f") is one to one with its value, sign of
// zero included; NaN and infinities are not.
inline bool wholeNumber(double v) { return std::fabs(v) < 1e15 && double(int64_t(v)) == v; }

inline uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

// Open addressing from the keys' bit patterns to group numbers; equal bits are
// equal texts for whole numbers (0 and -0 are two keys, as their texts are).
// A slot holds the first key value beside its group, so that one key column
// is found without reading the group's keys.
class KeyIndex {
 public:
  explicit KeyIndex(int width) : width_(width) { resize(10); }

  // The group of the key (width values, at least one), added at the end when new.
  int32_t find(const uint64_t* key, std::vector<double>& keys) {
    for (size_t s = slotOf(key);; s = (s + 1) & mask_) {
      const Slot& slot = slots_[s];
      if (slot.group < 0) return add(s, key, keys);
      if (slot.first == key[0] && (width_ == 1 || same(key, bits_.data() + size_t(slot.group) * width_)))
        return slot.group;
    }
  }

 private:
  struct Slot {
    uint64_t first = 0;
    int32_t group = -1;
  };

  // Fibonacci hashing: the product's top bits depend on every bit of the key
  // (whole numbers as doubles differ only in their high bits).
  size_t slotOf(const uint64_t* key) const {
    uint64_t h = key[0];
    for (int i = 1; i < width_; ++i) h = (h * 0x9E3779B97F4A7C15ULL) ^ key[i];
    return size_t((h * 0x9E3779B97F4A7C15ULL) >> shift_);
  }

  bool same(const uint64_t* a, const uint64_t* b) const {
    for (int i = 1; i < width_; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  int32_t add(size_t s, const uint64_t* key, std::vector<double>& keys) {
    const int32_t group = int32_t(bits_.size() / size_t(width_));
    for (int i = 0; i < width_; ++i) {
      bits_.push_back(key[i]);
      double v;
      std::memcpy(&v, &key[i], 8);
      keys.push_back(v);
    }
    slots_[s] = {key[0], group};
    if (size_t(group + 1) * 2 > slots_.size()) resize(64 - shift_ + 1);
    return group;
  }

  void resize(int bits) {
    slots_.assign(size_t(1) << bits, Slot{});
    mask_ = slots_.size() - 1;
    shift_ = 64 - bits;
    const size_t groups = bits_.size() / size_t(width_);
    for (size_t g = 0; g < groups; ++g) {
      size_t s = slotOf(bits_.data() + g * width_);
      while (slots_[s].group >= 0) s = (s + 1) & mask_;
      slots_[s] = {bits_[g * width_], int32_t(g)};
    }
  }

  int width_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 64;
  std::vector<uint64_t> bits_;
};

}  // namespace

bool groupByNumberKeys(const Table& input, const std::vector<int>& keyColumns, const std::vector<int>& targetColumns,
                       const std::vector<TargetNeeds>& needs, bool withRowGroups, NumberKeyGroups& out) {
  for (int c : keyColumns)
    if (input.kind(c) == Kind::Str) return false;
  const int width = int(keyColumns.size());
  const int64_t n = input.nrow();
  out = NumberKeyGroups{};
  out.targets.resize(targetColumns.size());
  if (withRowGroups) out.groupOfRow.resize(size_t(n));
  KeyIndex index(std::max(width, 1));
  std::vector<ColPtr> keyBlocks(width);
  std::vector<int32_t> group(size_t(std::min(n, kBlockRows)));
  std::vector<uint64_t> key(size_t(std::max(width, 1)));
  std::vector<std::vector<uint8_t>> begun(targetColumns.size());
  for (int64_t from = 0; from < n; from += kBlockRows) {
    const int64_t to = std::min(n, from + kBlockRows), rows = to - from;
    for (int i = 0; i < width; ++i) keyBlocks[i] = input.columnRange(keyColumns[i], from, to);
    if (width == 1) {
      const double* v = keyBlocks[0]->num.data();
      for (int64_t r = 0; r < rows; ++r) {
        if (!wholeNumber(v[r])) return false;
        key[0] = bitsOf(v[r]);
        group[r] = index.find(key.data(), out.keys);
      }
    } else if (width == 0) {  // one group of every row
      std::fill(group.begin(), group.begin() + rows, 0);
    } else {
      for (int64_t r = 0; r < rows; ++r) {
        for (int i = 0; i < width; ++i) {
          const double v = keyBlocks[i]->num[r];
          if (!wholeNumber(v)) return false;
          key[i] = bitsOf(v);
        }
        group[r] = index.find(key.data(), out.keys);
      }
    }
    const size_t groups = width ? out.keys.size() / size_t(width) : 1;
    out.counts.resize(groups, 0);
    for (auto& t : out.targets) t.resize(groups);
    for (int64_t r = 0; r < rows; ++r) ++out.counts[group[r]];
    if (withRowGroups) std::copy(group.begin(), group.begin() + rows, out.groupOfRow.begin() + from);
    for (size_t t = 0; t < targetColumns.size(); ++t) {
      const TargetNeeds& need = needs[t];
      if (!need.sum && !need.product && !need.extremes) continue;
      const ColPtr block = input.columnRange(targetColumns[t], from, to);
      std::vector<double> text;  // text cells count as their leading number
      if (block->kind == Kind::Str) {
        text.resize(size_t(rows));
        for (int64_t r = 0; r < rows; ++r) text[r] = block->number(r);
      }
      const double* v = block->kind == Kind::Str ? text.data() : block->num.data();
      std::vector<RunningStats>& stats = out.targets[t];
      if (need.sum)
        for (int64_t r = 0; r < rows; ++r) stats[group[r]].sum += v[r];
      if (need.product)
        for (int64_t r = 0; r < rows; ++r) stats[group[r]].product *= v[r];
      if (need.extremes) {
        // As the first smallest and the first largest of the group's rows are found.
        std::vector<uint8_t>& started = begun[t];
        started.resize(groups, 0);
        for (int64_t r = 0; r < rows; ++r) {
          RunningStats& s = stats[group[r]];
          const double x = v[r];
          if (!started[group[r]]) {
            started[group[r]] = 1;
            s.lowest = s.highest = x;
            continue;
          }
          if (x < s.lowest) s.lowest = x;
          if (s.highest < x) s.highest = x;
        }
      }
    }
  }
  return true;
}

}  // namespace norvex
