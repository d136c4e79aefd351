#pragma once
// Sort keys as fixed-width unsigned records that order as the keys do: each
// key cell becomes one or two 32-bit halves (integers and text ranks one,
// reals two), descending keys inverted, and a 32-bit tag (a row or run
// number) follows the key.  Records compare word by word, so sorting them
// needs no per-type comparator, and a tag that grows with the input order
// makes equal keys keep that order.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pellmond {

enum class KeyKind { integer, real, integerAsReal, rank };

struct KeyField {
  int offset = 0;  // of the cell in the row
  KeyKind kind = KeyKind::integer;
  bool descending = false;
  const std::vector<int32_t>* ranks = nullptr;  // rank: string code -> rank; a code outside gives -1
};

class KeyCoder {
 public:
  KeyCoder() = default;
  explicit KeyCoder(std::vector<KeyField> fields);
  // Record width in 64-bit words.
  int words() const { return words_; }
  int key_halves() const { return halves_; }
  void encode(const char* row, uint32_t tag, uint64_t* out) const;
  uint32_t tag(const uint64_t* record) const {
    return static_cast<uint32_t>(record[halves_ >> 1] >> ((halves_ & 1) ? 0 : 32));
  }
  // The order of two records' keys, their tags aside: negative, zero or positive.
  int compare_keys(const uint64_t* a, const uint64_t* b) const {
    const int full = halves_ / 2;
    for (int w = 0; w < full; ++w)
      if (a[w] != b[w]) return a[w] < b[w] ? -1 : 1;
    if (halves_ & 1) {
      const uint64_t x = a[full] >> 32, y = b[full] >> 32;
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }

 private:
  std::vector<KeyField> fields_;
  int halves_ = 0;
  int words_ = 1;
};

// Room for key records, not cleared first (every record is written before
// it is read): a large room's pages are taken on several threads at once.
class RecordRoom {
 public:
  // Room for at least `words` words; what it held before is gone.
  uint64_t* fit(int64_t words);
  uint64_t* data() const { return data_.get(); }
  void release() {
    data_.reset();
    size_ = 0;
  }
  void swap(RecordRoom& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
  }

 private:
  std::unique_ptr<uint64_t[]> data_;
  int64_t size_ = 0;
};

// Sorts count records of `words` words by their key halves: a stable radix
// sort, so records made in tag order end in (key, tag) order.  `scratch`
// holds as many records; gives the buffer that holds the result.  At most
// `threads` threads share the work (0: the thread rule of platform::loopThreads, 1:
// the calling thread alone); the result is the same on any number.
uint64_t* sort_records(uint64_t* records, uint64_t* scratch, int64_t count, int words, int keyHalves,
                       int threads = 0);

}  // namespace pellmond
