#pragma once
// The string overflow file of a data sheet, an append-only file of texts.
// Appends gather in a buffer written in large pieces, and reads that move
// forward through the file go through a read-ahead window, so that a sheet
// with many distinct texts is not read and written a text at a time.
#include <cstdint>
#include <vector>

namespace dslib {

class VMEM;

class OverflowStore {
 public:
  // Empty again: the next text goes to offset 0.
  void reset();
  // Bytes stored, written or not.
  int64_t size() const { return flushed_ + static_cast<int64_t>(tail_.size()); }
  // Appends n bytes at offset size(); false when a write of the file fails.
  bool append(VMEM& file, const char* data, int64_t n);
  // Copies the n bytes at pos (pos + n <= size()) into out.
  bool read(VMEM& file, int64_t pos, char* out, int64_t n);
  // Writes what is still buffered.
  bool flush(VMEM& file);

 private:
  bool readFile(VMEM& file, int64_t pos, char* out, int64_t n);

  std::vector<char> tail_;  // bytes from offset flushed_ on, not yet written
  int64_t flushed_ = 0;
  std::vector<char> ahead_;  // file bytes from aheadStart_, aheadLength_ of them
  int64_t aheadStart_ = 0;
  int64_t aheadLength_ = 0;
  static constexpr int64_t kNoRead = INT64_MIN / 2;
  int64_t lastRead_ = kNoRead;  // offset of the last read that missed the window
};

}  // namespace dslib
