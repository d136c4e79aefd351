#include "outside/norvex/NumberKeyGroups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/ParallelLoop.h"
#include "plugins/dslib/DataSheet.h"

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

// Reads the cells of some columns of a table a block of rows at a time, as
// numbers, safe on several threads at once: a column held in memory is
// copied, a column held in the table's data sheet is taken from its rows,
// read once a block for every such column.
class BlockCells {
 public:
  // False for a column of texts in the sheet (its cells are string indices).
  bool add(const Table& t, int c) {
    Source s;
    s.sheetColumn = t.sheetColumn(c);
    if (s.sheetColumn < 0) {
      s.memory = t.column(c);
    } else {
      sheet_ = t.sheet()->sheet;
      if (sheet_->column_type(s.sheetColumn) == dslib::kStringColumn) return false;
      s.offset = sheet_->cell_offset(s.sheetColumn);
      s.real = sheet_->column_type(s.sheetColumn) == dslib::kRealColumn;
    }
    sources_.push_back(s);
    return true;
  }
  // Opens the sheet's row store for the reads; false when it cannot be.
  bool prepare() { return !sheet_ || sheet_->reopen(); }
  // Rows [from, to) of the i-th column added into out[i]; `rows` is the
  // caller's buffer of sheet rows.  False when the sheet cannot be read.
  bool read(int64_t from, int64_t to, std::vector<char>& rows, std::vector<std::vector<double>>& out) const {
    const int64_t n = to - from;
    const int width = sheet_ ? std::max(sheet_->row_width(), 1) : 0;
    if (sheet_) {
      rows.resize(size_t(n * width));
      if (!sheet_->read_rows(from, n, rows.data())) return false;
    }
    out.resize(sources_.size());
    for (size_t i = 0; i < sources_.size(); ++i) {
      const Source& s = sources_[i];
      std::vector<double>& v = out[i];
      v.resize(size_t(n));
      if (s.memory) {
        for (int64_t r = 0; r < n; ++r) v[r] = s.memory->number(from + r);
        continue;
      }
      const char* cell = rows.data() + s.offset;
      for (int64_t r = 0; r < n; ++r, cell += width) {
        if (s.real) {
          std::memcpy(&v[r], cell, 8);
        } else {
          int32_t x;
          std::memcpy(&x, cell, 4);
          v[r] = x;
        }
      }
    }
    return true;
  }

 private:
  struct Source {
    ColPtr memory;
    int sheetColumn = -1, offset = 0;
    bool real = false;
  };
  std::vector<Source> sources_;
  dslib::DataSheet* sheet_ = nullptr;
};

// One block's running statistics of a target for one of its groups.  The
// extremes follow the rule of adding the rows one by one (the first value
// starts them, a later NaN changes nothing): the block keeps its first value
// and the extremes of its other values that are not NaN.
struct Partial {
  double sum = 0, product = 1, lowest = 0, highest = 0, first = 0;
  bool any = false, ranged = false;
};

// What the threads find in one block of rows: each row's group among the
// block's own groups (numbered in the order of their first row), those
// groups' keys, the cells of the number targets, and per group its rows and
// the running statistics of each number target over them.
struct BlockGroups {
  std::vector<int32_t> group;
  std::vector<double> keys;
  std::vector<std::vector<double>> cells;  // key columns, then the number targets
  std::vector<char> rows;                  // the block's rows of the sheet
  std::vector<int32_t> global;             // the block's groups as groups of the whole table
  std::vector<int64_t> counts;             // rows per block group
  std::vector<std::vector<Partial>> partials;  // per target, per block group
  bool whole = true, read = true;
};

// The running statistics of `count` values into their groups' partials, in
// the order given; groupOf(i) is the group of the i-th value.
void addValues(const TargetNeeds& need, std::vector<Partial>& parts, const double* v, int64_t count,
               const int32_t* groupOf) {
  if (need.sum)
    for (int64_t r = 0; r < count; ++r) parts[size_t(groupOf[r])].sum += v[r];
  if (need.product)
    for (int64_t r = 0; r < count; ++r) parts[size_t(groupOf[r])].product *= v[r];
  if (need.extremes) {
    for (int64_t r = 0; r < count; ++r) {
      Partial& p = parts[size_t(groupOf[r])];
      const double x = v[r];
      if (!p.any) {
        p.any = true;
        p.first = x;
      }
      if (std::isnan(x)) continue;
      if (!p.ranged) {
        p.ranged = true;
        p.lowest = p.highest = x;
        continue;
      }
      if (x < p.lowest) p.lowest = x;
      if (p.highest < x) p.highest = x;
    }
  }
}

// A block's partial added to its group's running statistics, as its rows
// one by one would change them: sums and products by the block's sum and
// product, the first and smallest and largest values as the rows' own.
void addPartial(const TargetNeeds& need, const Partial& p, RunningStats& s, uint8_t& started) {
  if (need.sum) s.sum += p.sum;
  if (need.product) s.product *= p.product;
  if (!need.extremes || !p.any) return;
  if (!started) {
    started = 1;
    if (std::isnan(p.first)) {  // a first NaN stays: no value compares below or above it
      s.lowest = s.highest = p.first;
      return;
    }
    s.lowest = p.lowest;
    s.highest = p.highest;
    return;
  }
  if (std::isnan(s.lowest) || !p.ranged) return;
  if (p.lowest < s.lowest) s.lowest = p.lowest;
  if (s.highest < p.highest) s.highest = p.highest;
}

}  // namespace

bool groupByNumberKeys(const Table& input, const std::vector<int>& keyColumns, const std::vector<int>& targetColumns,
                       const std::vector<TargetNeeds>& needs, bool withRowGroups, NumberKeyGroups& out,
                       int threads) {
  for (int c : keyColumns)
    if (input.kind(c) == Kind::Str) return false;
  const int width = int(keyColumns.size());
  const int64_t n = input.nrow();
  out = NumberKeyGroups{};
  out.targets.resize(targetColumns.size());
  if (withRowGroups) out.groupOfRow.resize(size_t(n));
  // The keys and the number targets are read and the keys' groups found on
  // several threads, a run of blocks at a time; the groups are then numbered
  // block by block on this thread.
  BlockCells cells;
  for (int c : keyColumns) cells.add(input, c);
  std::vector<int> numberTarget(targetColumns.size(), -1);  // its place among the cells read, -1 for a text target
  for (size_t t = 0, place = size_t(width); t < targetColumns.size(); ++t) {
    const TargetNeeds& need = needs[t];
    if ((need.sum || need.product || need.extremes) && input.kind(targetColumns[t]) != Kind::Str &&
        cells.add(input, targetColumns[t]))
      numberTarget[t] = int(place++);
  }
  if (!cells.prepare()) throw std::runtime_error("データシートの読み込みに失敗しました");
  if (threads <= 0) threads = platform::loopThreads();
  const int64_t blocksAtOnce = int64_t(std::max(threads, 1)) * 4;
  std::vector<BlockGroups> found(static_cast<size_t>(blocksAtOnce));
  KeyIndex index(std::max(width, 1));
  std::vector<uint64_t> key(size_t(std::max(width, 1)));
  std::vector<std::vector<uint8_t>> begun(targetColumns.size());
  for (int64_t first = 0; first < n; first += blocksAtOnce * kBlockRows) {
    const int64_t end = std::min(n, first + blocksAtOnce * kBlockRows);
    platform::forEachRowBlockOn(threads, int(end - first), [&](int b, int from, int to) {
      BlockGroups& g = found[size_t(b)];
      const int64_t count = to - from;
      g.keys.clear();
      g.whole = true;
      g.read = cells.read(first + from, first + to, g.rows, g.cells);
      if (!g.read) return;
      g.group.resize(size_t(count));
      if (width == 0) {  // one group of every row
        std::fill(g.group.begin(), g.group.end(), 0);
        return;
      }
      KeyIndex local(width);
      std::vector<uint64_t> bits(static_cast<size_t>(width));
      for (int64_t r = 0; r < count; ++r) {
        for (int i = 0; i < width; ++i) {
          const double v = g.cells[size_t(i)][size_t(r)];
          if (!wholeNumber(v)) {
            g.whole = false;
            return;
          }
          bits[size_t(i)] = bitsOf(v);
        }
        g.group[size_t(r)] = local.find(bits.data(), g.keys);
      }
    }, int(kBlockRows));
    // The groups of every block's keys, block after block, in the order of
    // their first rows.
    const int count = static_cast<int>((end - first + kBlockRows - 1) / kBlockRows);
    for (int b = 0; b < count; ++b) {
      BlockGroups& g = found[size_t(b)];
      if (!g.read) throw std::runtime_error("データシートの読み込みに失敗しました");
      if (!g.whole) return false;
      g.global.clear();
      if (width == 0) g.global.push_back(0);
      for (size_t k = 0; width > 0 && k < g.keys.size(); k += size_t(width)) {
        for (int i = 0; i < width; ++i) key[size_t(i)] = bitsOf(g.keys[k + size_t(i)]);
        g.global.push_back(index.find(key.data(), out.keys));
      }
    }
    const size_t groups = width ? out.keys.size() / size_t(width) : 1;
    out.counts.resize(groups, 0);
    for (auto& t : out.targets) t.resize(groups);
    for (auto& started : begun) started.resize(groups, 0);
    // Each block's rows counted and its number targets' statistics taken by
    // the block's groups on several threads; then added to the table's
    // groups block after block on this thread, so that every result is the
    // same on any number of threads.
    platform::forEachRowBlockOn(threads, int(end - first), [&](int b, int from, int to) {
      BlockGroups& g = found[size_t(b)];
      const size_t local = g.global.size();
      g.counts.assign(local, 0);
      for (const int32_t group : g.group) ++g.counts[size_t(group)];
      g.partials.resize(targetColumns.size());
      for (size_t t = 0; t < targetColumns.size(); ++t) {
        g.partials[t].assign(numberTarget[t] >= 0 ? local : 0, Partial{});
        if (numberTarget[t] >= 0)
          addValues(needs[t], g.partials[t], g.cells[size_t(numberTarget[t])].data(), to - from, g.group.data());
      }
      if (withRowGroups)
        for (int r = from; r < to; ++r) out.groupOfRow[size_t(first + r)] = g.global[size_t(g.group[size_t(r - from)])];
    }, int(kBlockRows));
    for (int64_t from = first, b = 0; from < end; from += kBlockRows, ++b) {
      BlockGroups& g = found[size_t(b)];
      const int64_t to = std::min(end, from + kBlockRows), rows = to - from;
      for (size_t l = 0; l < g.global.size(); ++l) out.counts[size_t(g.global[l])] += g.counts[l];
      for (size_t t = 0; t < targetColumns.size(); ++t) {
        if (!(needs[t].sum || needs[t].product || needs[t].extremes)) continue;
        if (numberTarget[t] < 0) {  // text cells count as their leading number
          const ColPtr block = input.columnRange(targetColumns[t], from, to);
          std::vector<double> text(static_cast<size_t>(rows));
          for (int64_t r = 0; r < rows; ++r) text[size_t(r)] = block->number(r);
          g.partials[t].assign(g.global.size(), Partial{});
          addValues(needs[t], g.partials[t], text.data(), rows, g.group.data());
        }
        for (size_t l = 0; l < g.global.size(); ++l)
          addPartial(needs[t], g.partials[t][l], out.targets[t][size_t(g.global[l])], begun[t][size_t(g.global[l])]);
      }
    }
  }
  return true;
}

}  // namespace norvex
