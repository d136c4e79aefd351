#include "outside/pellmond/KeyRecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ParallelLoop.h"
#include "plugins/dslib/LargeFill.h"

namespace pellmond {

KeyCoder::KeyCoder(std::vector<KeyField> fields) : fields_(std::move(fields)) {
  halves_ = 0;
  for (const KeyField& f : fields_) halves_ += f.kind == KeyKind::real || f.kind == KeyKind::integerAsReal ? 2 : 1;
  words_ = (halves_ + 1 + 1) / 2;  // the tag takes one more half
}

void KeyCoder::encode(const char* row, uint32_t tag, uint64_t* out) const {
  for (int w = 0; w < words_; ++w) out[w] = 0;
  int h = 0;
  auto put = [&](uint32_t half) {
    out[h >> 1] |= static_cast<uint64_t>(half) << ((h & 1) ? 0 : 32);
    ++h;
  };
  for (const KeyField& f : fields_) {
    const char* at = row + f.offset;
    if (f.kind == KeyKind::integer || f.kind == KeyKind::rank) {
      int32_t x;
      std::memcpy(&x, at, 4);
      if (f.kind == KeyKind::rank)
        x = x >= 0 && static_cast<size_t>(x) < f.ranks->size() ? (*f.ranks)[x] : -1;
      uint32_t u = static_cast<uint32_t>(x) ^ 0x80000000u;
      put(f.descending ? ~u : u);
      continue;
    }
    double d;
    if (f.kind == KeyKind::integerAsReal) {
      int32_t x;
      std::memcpy(&x, at, 4);
      d = x;
    } else {
      std::memcpy(&d, at, 8);
    }
    if (d == 0) d = 0;  // -0 and 0 are equal keys
    uint64_t b;
    std::memcpy(&b, &d, 8);
    b = (b >> 63) ? ~b : b | (uint64_t(1) << 63);
    if (f.descending) b = ~b;
    put(static_cast<uint32_t>(b >> 32));
    put(static_cast<uint32_t>(b));
  }
  put(tag);
}

namespace {

// One pass of the radix sort on the byte at `shift` of word `word`; W = 0
// for a width known only at run time.
template <int W>
void scatter(const uint64_t* src, uint64_t* dst, int64_t count, int width, int word, int shift, int64_t* next) {
  const int n = W ? W : width;
  for (int64_t i = 0; i < count; ++i) {
    const uint64_t* r = src + i * n;
    uint64_t* d = dst + next[(r[word] >> shift) & 255]++ * n;
    for (int k = 0; k < n; ++k) d[k] = r[k];
  }
}

// The pass with the record width known at compile time where it is small.
void scatterRecords(const uint64_t* src, uint64_t* dst, int64_t count, int width, int word, int shift, int64_t* next) {
  switch (width) {
    case 1: scatter<1>(src, dst, count, width, word, shift, next); break;
    case 2: scatter<2>(src, dst, count, width, word, shift, next); break;
    case 3: scatter<3>(src, dst, count, width, word, shift, next); break;
    default: scatter<0>(src, dst, count, width, word, shift, next); break;
  }
}

}  // namespace

uint64_t* RecordRoom::fit(int64_t words) {
  if (words > size_ || !data_) {
    data_.reset();
    data_.reset(new uint64_t[static_cast<size_t>(std::max<int64_t>(words, 1))]);
    size_ = std::max<int64_t>(words, 1);
    dslib::prepareLargeFill(data_.get(), size_ * int64_t(sizeof(uint64_t)));
  }
  return data_.get();
}

namespace {

// The stable radix sort of sort_records.  The records are cut into
// consecutive parts (a part of at least kMinPart records); each pass counts
// each part's bytes, then every part scatters its records to the places its
// counts give.  Parts keep their order and each part its records' order, so
// each pass is stable and the result is the one of a single part.
class RecordSorter {
 public:
  RecordSorter(uint64_t* records, uint64_t* scratch, int64_t count, int words, int keyBytes, int threads)
      : records_(records), scratch_(scratch), count_(count), words_(words), keyBytes_(keyBytes), threads_(threads) {
    // Four parts a thread, so that a thread the scheduler sets aside holds up
    // no pass while the others take its parts.
    parts_ = static_cast<int>(std::clamp<int64_t>(count / kMinPart, 1, std::max(threads, 1) * 4));
    partRecords_ = (count + parts_ - 1) / parts_;
    next_.resize(parts_);
  }

  uint64_t* sort() {
    countBytes();
    if (uint64_t* sorted = sortByTopGroups()) return sorted;
    return sortByteByByte();
  }

 private:
  static constexpr int64_t kMinPart = 1 << 16;
  // A group's records and their scratch within a core's own cache.
  static constexpr int64_t kGroupRecords = 1 << 17;
  using Histogram = std::array<int64_t, 256>;

  template <class Work>
  void eachPart(Work&& work) {
    platform::forEachRowBlockOn(threads_, static_cast<int>(count_),
                                [&](int p, int from, int to) { work(p, int64_t(from), int64_t(to)); },
                                static_cast<int>(partRecords_));
  }

  // Every byte's histogram in one reading, per part and in all.
  void countBytes() {
    partCounts_.assign(parts_, std::vector<Histogram>(keyBytes_));
    eachPart([&](int p, int64_t from, int64_t to) {
      auto& counts = partCounts_[p];
      for (auto& c : counts) c.fill(0);
      for (int64_t i = from; i < to; ++i) {
        const uint64_t* r = records_ + i * words_;
        for (int j = 0; j < keyBytes_; ++j) ++counts[j][(r[j >> 3] >> ((7 - (j & 7)) * 8)) & 255];
      }
    });
    counts_.assign(keyBytes_, Histogram{});
    for (int j = 0; j < keyBytes_; ++j)
      for (int p = 0; p < parts_; ++p)
        for (int b = 0; b < 256; ++b) counts_[j][b] += partCounts_[p][j][b];
  }

  // A byte that is the same in every record needs no pass.
  bool constantByte(int j) const {
    for (int b = 0; b < 256; ++b)
      if (counts_[j][b] == count_) return true;
    return false;
  }

  // Scatters every part of `src` to `dst` on the digit at (word, shift),
  // each part from the places next_ gives it.
  void scatterParts(const uint64_t* src, uint64_t* dst, int word, int shift) {
    eachPart([&](int p, int64_t from, int64_t to) {
      scatterRecords(src + from * words_, dst, to - from, words_, word, shift, next_[p].data());
    });
  }

  // Orders one group of n records at `home` on the bytes below byte `top`
  // that differ (least significant first, stable), with `spare` as scratch.
  void orderGroup(uint64_t* home, uint64_t* spare, int64_t n, int top) const {
    uint64_t* a = home;
    uint64_t* b = spare;
    Histogram places;
    for (int j = keyBytes_ - 1; j > top; --j) {
      if (constantByte(j)) continue;
      const int word = j >> 3, shift = (7 - (j & 7)) * 8;
      places.fill(0);
      for (int64_t i = 0; i < n; ++i) ++places[(a[i * words_ + word] >> shift) & 255];
      bool same = false;
      for (int v = 0; v < 256 && !same; ++v) same = places[v] == n;
      if (same) continue;
      int64_t at = 0;
      for (int v = 0; v < 256; ++v) {
        const int64_t k = places[v];
        places[v] = at;
        at += k;
      }
      scatterRecords(a, b, n, words_, word, shift, places.data());
      std::swap(a, b);
    }
    if (a != home) std::copy(a, a + n * words_, home);
  }

  // The groups of a digit in `src`, each ordered by the thread that takes
  // it, with the same part of `dst` as its scratch.
  void orderGroups(uint64_t* src, uint64_t* dst, const Histogram& digits, int top) const {
    std::array<int64_t, 257> groupStart{};
    for (int b = 0; b < 256; ++b) groupStart[b + 1] = groupStart[b] + digits[b];
    platform::forEachRowBlockOn(threads_, 256, [&](int g, int, int) {
      const int64_t from = groupStart[g], n = groupStart[g + 1] - from;
      if (n >= 2) orderGroup(src + from * words_, dst + from * words_, n, top);
    }, 1);
  }

  // Where the eight bits from the highest bit that differs spread the
  // records over many values, one pass on them cuts the records into groups
  // small enough for a thread's cache, and each group is ordered on the
  // lower bytes there: one pass through memory in place of one a byte.
  // Gives the sorted buffer, or nullptr where the keys do not spread so.
  uint64_t* sortByTopGroups() {
    int top = 0;
    while (top < keyBytes_ && constantByte(top)) ++top;
    if (top >= keyBytes_) return nullptr;
    const auto& c = counts_[top];
    int lo = 0, hi = 255;
    while (c[lo] == 0) ++lo;
    while (c[hi] == 0) --hi;
    const int highBit = 31 - __builtin_clz(unsigned(lo ^ hi));  // the byte differs: lo < hi
    const int word = top >> 3, byteShift = (7 - (top & 7)) * 8;
    const int shift = byteShift + highBit >= 7 ? byteShift + highBit - 7 : byteShift;
    const int enough = std::max(threads_, 1) * 8;
    const int64_t reach = std::min<int64_t>(256, (int64_t(hi - lo) << (shift == byteShift ? 0 : 7 - highBit)) + 1);
    if (reach < enough) return nullptr;
    std::vector<Histogram> digitCounts(parts_);
    Histogram digits{};
    if (shift == byteShift) {
      for (int p = 0; p < parts_; ++p) digitCounts[p] = partCounts_[p][top];
      digits = c;
    } else {
      eachPart([&](int p, int64_t from, int64_t to) {
        auto& mine = digitCounts[p];
        mine.fill(0);
        for (int64_t i = from; i < to; ++i) ++mine[(records_[i * words_ + word] >> shift) & 255];
      });
      for (int p = 0; p < parts_; ++p)
        for (int v = 0; v < 256; ++v) digits[v] += digitCounts[p][v];
    }
    int values = 0;
    for (int v = 0; v < 256; ++v) values += digits[v] > 0;
    if (values < enough || count_ / values > kGroupRecords) return nullptr;
    int64_t at = 0;
    for (int v = 0; v < 256; ++v)
      for (int p = 0; p < parts_; ++p) {
        next_[p][v] = at;
        at += digitCounts[p][v];
      }
    scatterParts(records_, scratch_, word, shift);
    orderGroups(scratch_, records_, digits, top);
    return scratch_;
  }

  // One pass a byte that differs, least significant first.
  uint64_t* sortByteByByte() {
    uint64_t* src = records_;
    uint64_t* dst = scratch_;
    bool first = true;
    for (int j = keyBytes_ - 1; j >= 0; --j) {
      if (constantByte(j)) continue;
      const int word = j >> 3, shift = (7 - (j & 7)) * 8;
      // Each part's counts of this byte: read at the start for the first
      // pass, counted again for a later one (the records have moved between
      // parts).
      if (!first && parts_ > 1)
        eachPart([&](int p, int64_t from, int64_t to) {
          auto& mine = partCounts_[p][j];
          mine.fill(0);
          for (int64_t i = from; i < to; ++i) ++mine[(src[i * words_ + word] >> shift) & 255];
        });
      first = false;
      int64_t at = 0;
      for (int b = 0; b < 256; ++b)
        for (int p = 0; p < parts_; ++p) {
          next_[p][b] = at;
          at += parts_ > 1 ? partCounts_[p][j][b] : counts_[j][b];
        }
      scatterParts(src, dst, word, shift);
      std::swap(src, dst);
    }
    return src;
  }

  uint64_t* records_;
  uint64_t* scratch_;
  int64_t count_;
  int words_, keyBytes_, threads_;
  int parts_ = 1;
  int64_t partRecords_ = 0;
  std::vector<std::vector<Histogram>> partCounts_;
  std::vector<Histogram> counts_;
  std::vector<Histogram> next_;
};

}  // namespace

uint64_t* sort_records(uint64_t* records, uint64_t* scratch, int64_t count, int words, int keyHalves, int threads) {
  const int keyBytes = keyHalves * 4;
  if (count < 2 || keyBytes == 0) return records;
  if (threads <= 0) threads = platform::loopThreads();
  return RecordSorter(records, scratch, count, words, keyBytes, threads).sort();
}

}  // namespace pellmond
