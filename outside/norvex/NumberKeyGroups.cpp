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

// What the threads find in one block of rows: each row's group among the
// block's own groups (numbered in the order of their first row), those
// groups' keys, and the cells of the number targets.
struct BlockGroups {
  std::vector<int32_t> group;
  std::vector<double> keys;
  std::vector<std::vector<double>> cells;  // key columns, then the number targets
  std::vector<char> rows;                  // the block's rows of the sheet
  std::vector<int32_t> global;             // the block's groups as groups of the whole table
  std::vector<int64_t> counts;             // per group its rows here, then where they go
  bool whole = true, read = true;
};

// Groups times blocks above which a round's targets are added up row after
// row rather than gathered group by group.
constexpr uint64_t kMostBlockGroupCells = uint64_t(1) << 22;

// Adds `count` values to their groups' running statistics in the order
// given; groupOf(i) is the group of the i-th value.
template <class GroupOf>
void addValues(const TargetNeeds& need, std::vector<RunningStats>& stats, std::vector<uint8_t>& started,
               const double* v, int64_t count, GroupOf groupOf) {
  if (need.sum)
    for (int64_t r = 0; r < count; ++r) stats[size_t(groupOf(r))].sum += v[r];
  if (need.product)
    for (int64_t r = 0; r < count; ++r) stats[size_t(groupOf(r))].product *= v[r];
  if (need.extremes) {
    // As the first smallest and the first largest of the group's rows are found.
    for (int64_t r = 0; r < count; ++r) {
      const size_t group = size_t(groupOf(r));
      RunningStats& s = stats[group];
      const double x = v[r];
      if (!started[group]) {
        started[group] = 1;
        s.lowest = s.highest = x;
        continue;
      }
      if (x < s.lowest) s.lowest = x;
      if (s.highest < x) s.highest = x;
    }
  }
}

// A round of blocks' counts and number targets added up on several threads:
// each block's rows counted by group, each target's values gathered group
// after group (a group's values in row order), then the groups shared among
// the threads, each group's values added in that order: the very sums of
// adding the rows one after another.
void addByGroups(std::vector<BlockGroups>& found, int count, size_t groups, int threads,
                 const std::vector<int>& numberTarget, const std::vector<TargetNeeds>& needs, NumberKeyGroups& out,
                 std::vector<std::vector<uint8_t>>& begun, std::vector<std::vector<double>>& gathered) {
  const int64_t rows = int64_t(count - 1) * kBlockRows + int64_t(found[size_t(count - 1)].group.size());
  platform::forEachRowBlockOn(threads, int(rows), [&](int b, int, int) {
    BlockGroups& g = found[size_t(b)];
    g.counts.assign(groups, 0);
    for (const int32_t group : g.group) ++g.counts[size_t(group)];
  }, int(kBlockRows));
  // Where each block's values of each group go: after the group's values of
  // the blocks before it.
  std::vector<int64_t> start(groups + 1, 0);
  for (size_t group = 0; group < groups; ++group) {
    int64_t at = start[group];
    for (int b = 0; b < count; ++b) {
      BlockGroups& g = found[size_t(b)];
      const int64_t n = g.counts[group];
      g.counts[group] = at;  // from here on the block's next place for the group
      at += n;
    }
    start[group + 1] = at;
    out.counts[group] += at - start[group];
  }
  gathered.resize(numberTarget.size());
  for (size_t t = 0; t < numberTarget.size(); ++t) {
    if (!(needs[t].sum || needs[t].product || needs[t].extremes)) continue;
    std::vector<double>& values = gathered[t];
    values.resize(size_t(rows));
    platform::forEachRowBlockOn(threads, int(rows), [&](int b, int, int) {
      BlockGroups& g = found[size_t(b)];
      std::vector<int64_t> place(g.counts.begin(), g.counts.end());
      const std::vector<double>& v = g.cells[size_t(numberTarget[t])];
      for (size_t r = 0; r < g.group.size(); ++r) values[size_t(place[size_t(g.group[r])]++)] = v[r];
    }, int(kBlockRows));
    const int perPart = int(std::max<size_t>(1, groups / size_t(threads * 4)));
    platform::forEachRowBlockOn(threads, int(groups), [&](int, int from, int to) {
      for (int group = from; group < to; ++group)
        addValues(needs[t], out.targets[t], begun[t], values.data() + start[size_t(group)],
                  start[size_t(group) + 1] - start[size_t(group)], [group](int64_t) { return group; });
    }, perPart);
  }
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
  // block by block and the targets added up row by row in row order on this
  // thread, so that every sum is the one of adding the group's rows in turn.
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
  std::vector<std::vector<double>> gathered;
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
    platform::forEachRowBlockOn(threads, int(end - first), [&](int b, int from, int) {
      BlockGroups& g = found[size_t(b)];
      for (int32_t& group : g.group) group = g.global[size_t(group)];
      if (withRowGroups) std::copy(g.group.begin(), g.group.end(), out.groupOfRow.begin() + first + from);
    }, int(kBlockRows));
    // The targets added up group by group on several threads, from each
    // group's values gathered in row order; with a text target, or groups
    // too many for counting each block's, row after row on this thread.
    bool byGroups = threads > 1 && uint64_t(groups) * uint64_t(count) <= kMostBlockGroupCells;
    for (size_t t = 0; t < targetColumns.size(); ++t)
      byGroups = byGroups && (numberTarget[t] >= 0 || !(needs[t].sum || needs[t].product || needs[t].extremes));
    if (byGroups) {
      addByGroups(found, count, groups, threads, numberTarget, needs, out, begun, gathered);
      continue;
    }
    for (int64_t from = first, b = 0; from < end; from += kBlockRows, ++b) {
      const BlockGroups& g = found[size_t(b)];
      const int64_t to = std::min(end, from + kBlockRows), rows = to - from;
      const std::vector<int32_t>& group = g.group;
      for (int64_t r = 0; r < rows; ++r) ++out.counts[group[r]];
      for (size_t t = 0; t < targetColumns.size(); ++t) {
        std::vector<double> text;  // text cells count as their leading number
        if (numberTarget[t] < 0 && (needs[t].sum || needs[t].product || needs[t].extremes)) {
          const ColPtr block = input.columnRange(targetColumns[t], from, to);
          text.resize(size_t(rows));
          for (int64_t r = 0; r < rows; ++r) text[r] = block->number(r);
        }
        const double* v = numberTarget[t] < 0 ? text.data() : g.cells[size_t(numberTarget[t])].data();
        addValues(needs[t], out.targets[t], begun[t], v, rows, [&](int64_t r) { return group[r]; });
      }
    }
  }
  return true;
}

}  // namespace norvex
