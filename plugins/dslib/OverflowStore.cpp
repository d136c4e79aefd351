/*
 * Keeps appended bytes in two stretches: those below flushed_ are in the file, the rest wait in
 * the tail buffer. Offsets run on across both, so a text keeps its position when the tail is
 * written out. Reads take each part from where it lies.
 */
#include "plugins/dslib/OverflowStore.h"

#include <algorithm>
#include <cstring>

#include "plugins/dslib/Vmem.h"

namespace dslib {

namespace {
constexpr int64_t kTailBytes = 1 << 20;   // appends written in pieces of this size
constexpr int64_t kAheadBytes = 1 << 20;  // read-ahead window
}  // namespace

void OverflowStore::reset() {
  tail_.clear();
  flushed_ = 0;
  aheadStart_ = aheadLength_ = 0;
  // Lies so far below zero that the first read never counts as a forward one, and the subtraction
  // in readFile cannot overflow.
  lastRead_ = kNoRead;
}

bool OverflowStore::flush(VMEM& file) {
  if (tail_.empty()) return true;
  if (!file.write_second_at(tail_.data(), flushed_, static_cast<int64_t>(tail_.size())))
    return false;
  // Moved only after a successful write; on failure the tail and its offsets stay valid.
  flushed_ += static_cast<int64_t>(tail_.size());
  tail_.clear();
  return true;
}

bool OverflowStore::append(VMEM& file, const char* data, int64_t n) {
  if (static_cast<int64_t>(tail_.size()) + n > kTailBytes && !flush(file)) return false;
  // The tail is empty here, since the test above has flushed it, so the piece lands at the right
  // offset.
  if (n >= kTailBytes) {
    if (!file.write_second_at(data, flushed_, n)) return false;
    flushed_ += n;
    return true;
  }
  if (tail_.capacity() == 0) tail_.reserve(kTailBytes);
  tail_.insert(tail_.end(), data, data + n);
  return true;
}

bool OverflowStore::readFile(VMEM& file, int64_t pos, char* out, int64_t n) {
  const int64_t aheadEnd = aheadStart_ + aheadLength_;
  if (pos >= aheadStart_ && pos + n <= aheadEnd) {
    std::memcpy(out, ahead_.data() + (pos - aheadStart_), n);
    return true;
  }
  // A read a little beyond the previous one fills the window from there; any
  // other read goes to the file alone.
  const bool forward = pos > lastRead_ && pos - lastRead_ <= kAheadBytes;
  lastRead_ = pos;
  const int64_t length = std::min(kAheadBytes, flushed_ - pos);
  if (!forward || length < n) return file.read_second_at(out, pos, n);
  ahead_.resize(kAheadBytes);
  // Emptied first, so that a failed read leaves no window over half-replaced bytes.
  aheadLength_ = 0;
  if (!file.read_second_at(ahead_.data(), pos, length)) return false;
  aheadStart_ = pos;
  aheadLength_ = length;
  std::memcpy(out, ahead_.data(), n);
  return true;
}

bool OverflowStore::read(VMEM& file, int64_t pos, char* out, int64_t n) {
  if (pos < 0 || n < 0 || pos + n > size()) return false;
  if (pos < flushed_) {
    // A read may span both parts: with 1000 bytes written, 30 bytes at 990 take 10 from the file
    // and 20 from the tail.
    const int64_t inFile = std::min(n, flushed_ - pos);
    if (!readFile(file, pos, out, inFile)) return false;
    pos += inFile;
    out += inFile;
    n -= inFile;
  }
  if (n > 0) std::memcpy(out, tail_.data() + (pos - flushed_), n);
  return true;
}

}  // namespace dslib
