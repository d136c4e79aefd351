#include "plugins/dslib/WindowBuffer.h"

#include "plugins/dslib/Fatal.h"
#include "plugins/dslib/LargeFill.h"
#include "platform/FailureLog.h"
#include "platform/ParallelLoop.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <new>
#include <utility>

namespace dslib {

namespace {
constexpr int64_t kHugePage = 2 << 20;
// Pages taken together by one thread when a large range is populated.
constexpr int64_t kPopulatePart = int64_t(32) << 20;
// Rows appended one after another: the pages ahead of them are asked for
// at least kAheadLeast and at most kAheadMost at a time (a sheet ends with at
// most that much taken and not written).
constexpr int64_t kAheadMost = int64_t(16) << 20;
constexpr int64_t kAheadLeast = int64_t(1) << 20;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif
#ifndef MADV_POPULATE_READ
constexpr int MADV_POPULATE_READ = 22;
#endif
// Takes the pages of [from, to) for writing.  The kernel clears every page it
// hands out; a range of several parts is cleared by a few threads at once,
// each taking its own parts.
void populateForWrite(uintptr_t from, uintptr_t to) {
  const int64_t parts = (int64_t(to - from) + kPopulatePart - 1) / kPopulatePart;
  platform::parallelBlocks(static_cast<int>(parts), platform::loopThreads(), [&](int part) {
    const uintptr_t a = from + uintptr_t(part * kPopulatePart), b = std::min(to, a + uintptr_t(kPopulatePart));
    ::madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
  });
}

}  // namespace

bool WindowBuffer::allocate(int64_t bytes) {
  release();
  if (bytes < 1) bytes = 1;
  if (bytes < kHugePage) {
    data_ = new (std::nothrow) char[bytes];
  } else {
    const int64_t length = bytes + kHugePage;
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    mapping_ = p;
    mappingSize_ = length;
    auto aligned = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    data_ = base_ = reinterpret_cast<char*>(aligned);
    ::madvise(data_, bytes, MADV_HUGEPAGE);
  }
  size_ = data_ ? bytes : 0;
  // A small block, and the first kAheadLeast of a large one, are left to
  // their faults: a sheet of a few rows starts no thread.
  prepared_ = next_ = mapping_ ? std::min(size_, kAheadLeast) : size_;
  return data_ != nullptr;
}

void WindowBuffer::release() {
  if (ahead_.valid()) ahead_.wait();  // no pages are taken of memory given back
  if (mapping_) ::munmap(mapping_, mappingSize_);
  else delete[] data_;
  data_ = base_ = nullptr;
  mapping_ = nullptr;
  viewing_ = false;
  size_ = mappingSize_ = prepared_ = next_ = 0;
}

void WindowBuffer::prepare_fill(int64_t offset, int64_t bytes) {
  if (!mapping_ || bytes < kHugePage || offset < 0 || offset + bytes > size_) return;
  // Whole pages only: advice on a partial page is refused.
  auto from = (reinterpret_cast<uintptr_t>(data_ + offset) + 4095) & ~uintptr_t(4095);
  auto to = reinterpret_cast<uintptr_t>(data_ + offset + bytes) & ~uintptr_t(4095);
  if (to > from) populateForWrite(from, to);
  if (offset <= prepared_) prepared_ = next_ = std::max(prepared_, offset + bytes);
}

void WindowBuffer::prepare_ahead(int64_t end) {
  // The pages asked for last are still being taken: the writer meets them
  // as they come.
  if (ahead_.valid() && !ahead_.ready()) return;
  if (ahead_.valid()) ahead_.get();
  // As far ahead again as is written, within kAheadLeast and kAheadMost (a
  // short fill takes little more than it writes); the next pages are asked
  // for when the writer is half way through these.
  const int64_t from = std::max(prepared_, end);
  const int64_t to = std::min(size_, from + std::clamp(end, kAheadLeast, kAheadMost));
  prepared_ = to;
  next_ = to == size_ ? size_ : from + (to - from) / 2;
  const auto a = (reinterpret_cast<uintptr_t>(data_ + from) + 4095) & ~uintptr_t(4095);
  const auto b = reinterpret_cast<uintptr_t>(data_ + to) & ~uintptr_t(4095);
  if (b <= a) return;
  try {
    ahead_ = platform::NamedTask<void>("window pages",
                                       [a, b] { ::madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE); });
  } catch (const std::system_error&) {
    platform::logCaught("starting the thread that takes a window's pages ahead of its rows");
    next_ = size_;  // the writer takes its pages one fault at a time
  }
}

bool WindowBuffer::map_file(int fd, int64_t offset, int64_t bytes) {
  release();
  if (fd < 0 || offset < 0 || bytes < 1) return false;
  const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  const int64_t lead = offset % page;
  void* p = ::mmap(nullptr, bytes + lead, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, offset - lead);
  if (p == MAP_FAILED) return false;
  mapping_ = p;
  mappingSize_ = bytes + lead;
  data_ = static_cast<char*>(p) + lead;
  size_ = prepared_ = next_ = bytes;
  // The file's cached pages are mapped at once, without copying them; a page
  // is copied only when a cell of it is changed.
  ::madvise(p, mappingSize_, MADV_POPULATE_READ);
  return true;
}

bool WindowBuffer::view_file(int fd, int64_t offset, int64_t bytes) {
  if (!base_ || viewsRefused_ || fd < 0 || offset < 0 || bytes < 1 || bytes > size_) return false;
  if (ahead_.valid()) ahead_.wait();  // no pages are being taken of the memory replaced
  const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  const int64_t lead = offset % page;
  const int64_t length = (lead + bytes + page - 1) / page * page;
  // The reservation has a huge page to spare past the window, so a view
  // that starts up to a page late still ends inside it.
  if (base_ + lead + size_ > static_cast<char*>(mapping_) + mappingSize_) return false;
  void* p = ::mmap(base_, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd,
                   offset - lead);
  viewing_ = true;  // a failed fixed mapping may already have taken the old memory away
  if (p == MAP_FAILED) return false;
  data_ = base_ + lead;
  prepared_ = next_ = size_;  // nothing is taken ahead of rows written into a view
  // Every page is mapped now, as a read would have brought every byte in;
  // a page the file no longer holds fails here instead of at its first use.
  int done;
  while ((done = ::madvise(base_, static_cast<size_t>(length), MADV_POPULATE_READ)) != 0 && errno == EINTR) {
  }
  if (done != 0 && errno == EINVAL) viewsRefused_ = true;  // a kernel without populating
  return done == 0;
}

void WindowBuffer::own_memory(int64_t fill) {
  if (!viewing_) return;
  char* end = static_cast<char*>(mapping_) + mappingSize_;
  if (::mmap(base_, static_cast<size_t>(end - base_), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
             -1, 0) == MAP_FAILED)
    outOfMemoryExit("DataSheet::行ウィンドウのメモリ確保に失敗しました.");
  viewing_ = false;
  data_ = base_;
  ::madvise(data_, static_cast<size_t>(size_), MADV_HUGEPAGE);
  prepared_ = next_ = std::min(size_, kAheadLeast);
  prepare_fill(0, std::min(fill, size_));
}

void prepareLargeFill(void* data, int64_t bytes) {
  if (!data || bytes < kHugePage) return;
  // Whole pages only: advice on a partial page is refused.
  const auto from = (reinterpret_cast<uintptr_t>(data) + 4095) & ~uintptr_t(4095);
  const auto to = (reinterpret_cast<uintptr_t>(data) + uintptr_t(bytes)) & ~uintptr_t(4095);
  if (to <= from) return;
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  populateForWrite(from, to);
}

void WindowBuffer::swap(WindowBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(mapping_, other.mapping_);
  std::swap(base_, other.base_);
  std::swap(viewing_, other.viewing_);
  std::swap(viewsRefused_, other.viewsRefused_);
  std::swap(mappingSize_, other.mappingSize_);
  std::swap(prepared_, other.prepared_);
  std::swap(next_, other.next_);
  std::swap(ahead_, other.ahead_);
}

}  // namespace dslib
