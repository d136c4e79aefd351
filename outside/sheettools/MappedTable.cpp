#include "outside/sheettools/MappedTable.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/FailureLog.h"

namespace sheettools {
namespace {

// The guarded mappings: a slot is free while its start is 0.  A cut maps
// its table once (a page's threads share the mapping), so a few slots do.
struct Guarded {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> hit{false};  // a page past the file's end was met
};
constexpr int kSlots = 32;
Guarded slots[kSlots];
uintptr_t pageBytes = 4096;
struct sigaction previous {};

// A fault in a guarded mapping: its page is replaced by one of zeros (the
// read goes on and finds them) and the mapping is marked cut short.  Any
// other fault meets the action there was before: it is put back, and the
// faulting read, done again, meets it.
void onBusError(int, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Guarded& slot : slots) {
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= slot.end.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(at & ~(pageBytes - 1));
    if (::mmap(page, pageBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
    slot.hit.store(true, std::memory_order_release);
    return;
  }
  ::sigaction(SIGBUS, &previous, nullptr);
}

void installGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) pageBytes = static_cast<uintptr_t>(page);
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previous);
  });
}

// A free slot taken for [begin, end); -1 when every slot is taken.
int guard(const char* begin, size_t size) {
  for (int i = 0; i < kSlots; ++i) {
    uintptr_t free = 0;
    if (!slots[i].begin.compare_exchange_strong(free, reinterpret_cast<uintptr_t>(begin))) continue;
    slots[i].hit.store(false);
    slots[i].end.store(reinterpret_cast<uintptr_t>(begin) + size, std::memory_order_release);
    return i;
  }
  return -1;
}

}  // namespace

MappedTable::MappedTable(const std::string& path) : path_(path) {
  installGuard();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size <= 0) return;
  void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
  if (p == MAP_FAILED) return;
  slot_ = guard(static_cast<const char*>(p), static_cast<size_t>(st.st_size));
  if (slot_ < 0) {  // no guard to be had: no mapping
    platform::logFailure("every guard of a mapped table is taken: " + path + " is not read");
    ::munmap(p, static_cast<size_t>(st.st_size));
    return;
  }
  data_ = static_cast<const char*>(p);
  size_ = static_cast<size_t>(st.st_size);
  ::madvise(p, size_, MADV_SEQUENTIAL);
}

MappedTable::~MappedTable() {
  // The guard goes first: the addresses may be mapped again at once.
  if (slot_ >= 0) {
    slots[slot_].end.store(0);
    slots[slot_].begin.store(0, std::memory_order_release);
  }
  if (data_) ::munmap(const_cast<char*>(data_), size_);
  if (fd_ >= 0) ::close(fd_);
}

bool MappedTable::cutShort() const {
  if (!data_) return false;
  if (slots[slot_].hit.load(std::memory_order_acquire)) return true;
  struct stat st {};
  return ::fstat(fd_, &st) != 0 || static_cast<size_t>(st.st_size) < size_;
}

}  // namespace sheettools
