#pragma once
// How the loader's host process takes its memory.  The host lives for one
// routine call, so every large block a routine writes (columns, scores, its
// result sheet) is new memory: the C library is asked for huge pages (one
// page fault per 2 MB instead of 512), blocks up to 32 MB come from the heap,
// which it extends in whole huge pages, rather than from mappings of their
// own whose unaligned ends fault per 4 kB, and nothing is given back before
// the end.  Header only: the benchmarks that call a routine in their own
// process set themselves up the same way, as the routine runs for a user.
#include <malloc.h>

#include <string>

namespace kbxdynload {

inline constexpr const char* kHostMallocTunable = "glibc.malloc.hugetlb=1";
// Blocks up to this size come from the heap; this much free at its top stays.
inline constexpr int kHostMmapThreshold = 32 << 20;
inline constexpr int kHostTrimThreshold = 1 << 30;

// GLIBC_TUNABLES for the host: the ones given (may be null) and ours.
inline std::string hostTunables(const char* given) {
  std::string tunables = kHostMallocTunable;
  if (given && *given) tunables = std::string(given) + ":" + tunables;
  return tunables;
}

// The heap settings of the host, set at its start.
inline void useHostHeap() {
  mallopt(M_MMAP_THRESHOLD, kHostMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kHostTrimThreshold);
}

// GLIBC_TUNABLES for a program that takes its memory as the host does but
// does not set the heap itself (the script runner): hostTunables and the
// heap settings, so that a column freed by one statement is reused by the
// next instead of being mapped and faulted in again.
inline std::string hostHeapTunables(const char* given) {
  return hostTunables(given) + ":glibc.malloc.mmap_threshold=" + std::to_string(kHostMmapThreshold) +
         ":glibc.malloc.trim_threshold=" + std::to_string(kHostTrimThreshold);
}

}  // namespace kbxdynload
