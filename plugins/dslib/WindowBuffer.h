#pragma once
// The memory of a sheet's row window.  Large windows are mapped with huge
// pages asked for, and a range about to be filled from a file is populated in
// one call: taking the pages one fault at a time costs more than the read.
#include <cstdint>

#include "platform/NamedTask.h"

namespace dslib {

class WindowBuffer {
 public:
  WindowBuffer() = default;
  ~WindowBuffer() { release(); }
  WindowBuffer(const WindowBuffer&) = delete;
  WindowBuffer& operator=(const WindowBuffer&) = delete;
  WindowBuffer(WindowBuffer&& other) noexcept { swap(other); }
  WindowBuffer& operator=(WindowBuffer&& other) noexcept {
    swap(other);
    return *this;
  }

  // Allocates `bytes` (at least 1); false when the memory cannot be had.
  bool allocate(int64_t bytes);
  void release();
  // The range [offset, offset + bytes) will be written whole.
  void prepare_fill(int64_t offset, int64_t bytes);
  // The bytes up to `end` are being written in order (rows appended): the
  // pages ahead of them are taken on a thread of their own, a few calls each
  // as long as what is written so far, rather than one fault at a time on
  // the writer's thread (the kernel clears each page it hands out).
  void prepare_through(int64_t end) {
    if (end > next_) prepare_ahead(end);
  }
  // The memory becomes a private copy-on-write mapping of the `bytes` at
  // `offset` of the open file `fd`, which must hold them all; false (and no
  // memory) when it cannot be mapped.
  bool map_file(int fd, int64_t offset, int64_t bytes);
  // The first `bytes` of the window become a private copy-on-write view of
  // the `bytes` at `offset` of the open file `fd`: the file's cached pages
  // are mapped in, every one of them, instead of being copied (a page is
  // copied only when it is written).  The rest of the window stays its own
  // memory.  False when this window cannot be a view (a small window, a
  // mapping of a whole file) or the file does not hold the bytes; then call
  // own_memory before filling the window.
  bool view_file(int fd, int64_t offset, int64_t bytes);
  // After a view, the window is its own memory again, its first `fill`
  // bytes taken for writing; nothing when it is no view.
  void own_memory(int64_t fill);

  char* data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  void swap(WindowBuffer& other) noexcept;

 private:
  char* data_ = nullptr;
  int64_t size_ = 0;
  void prepare_ahead(int64_t end);
  void* mapping_ = nullptr;  // non-null when mapped
  // The aligned start of an anonymous window's memory (null for a small
  // window or a file mapping); a view's first byte lies within a page of it.
  char* base_ = nullptr;
  bool viewing_ = false;
  bool viewsRefused_ = false;  // the kernel cannot populate a view: no more views
  int64_t mappingSize_ = 0;
  int64_t prepared_ = 0;  // the bytes from the start whose pages are taken or asked for (or left to faults)
  int64_t next_ = 0;      // the end of the writing past which the next pages are asked for
  // Taking pages ahead of the writer: a thread of its own, not a task of the
  // pool of parallel loops, whose callers wait for their loops to end.
  platform::NamedTask<void> ahead_;
};

}  // namespace dslib
