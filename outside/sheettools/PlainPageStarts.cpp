#include "outside/sheettools/PlainPageStarts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KBX_WIDE_MASKS 1
#endif

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "platform/FileWrite.h"
#include "platform/ParallelLoop.h"

namespace sheettools {
namespace {

// Bytes of the body counted together: small enough that finding one line
// end inside a block costs little, large enough that the blocks are few.
constexpr size_t kBlockBytes = size_t{1} << 16;

// Bit i set where byte i of the 64 at p is LF, CR, a quote, a comma or
// not ASCII.
struct Masks {
  uint64_t lf = 0, cr = 0, quote = 0, comma = 0, high = 0;  // high: bytes above 0x7F
};
inline Masks masksAt(const char* p) {
  Masks m;
#if defined(__SSE2__)
  const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r'), quotes = _mm_set1_epi8('"'),
                commas = _mm_set1_epi8(',');
  for (int k = 0; k < 4; ++k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m.lf |= uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lfs)))) << (16 * k);
    m.cr |= uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, crs)))) << (16 * k);
    m.quote |= uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quotes)))) << (16 * k);
    m.comma |= uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, commas)))) << (16 * k);
    m.high |= uint64_t(static_cast<unsigned>(_mm_movemask_epi8(block))) << (16 * k);
  }
#else
  for (int k = 0; k < 64; ++k) {
    m.lf |= uint64_t(p[k] == '\n') << k;
    m.cr |= uint64_t(p[k] == '\r') << k;
    m.quote |= uint64_t(p[k] == '"') << k;
    m.comma |= uint64_t(p[k] == ',') << k;
    m.high |= uint64_t(static_cast<unsigned char>(p[k]) > 0x7F) << k;
  }
#endif
  return m;
}

// The masks a block's scan takes of each 64 bytes in turn; quotes and bytes
// above 0x7F, where the scan itself does not look for them, are asked for
// once at the block's end.
struct NarrowScan {
  Masks masks(const char* p) const { return masksAt(p); }
  bool quoted() const { return false; }
  bool high() const { return false; }
};

#if defined(KBX_WIDE_MASKS)
// The same 64 bytes 32 at a time, where the processor has AVX2: LF, CR and
// comma as bits, while quotes and high bytes are gathered in two registers
// for the whole block (they are rare, and a quote sends the body to the
// slower cut anyway).
struct WideScan {
  __m256i quotes, highs;
  __attribute__((target("avx2"))) WideScan() : quotes(_mm256_setzero_si256()), highs(_mm256_setzero_si256()) {}
  __attribute__((target("avx2"))) Masks masks(const char* p) {
    Masks m;
    const __m256i lfs = _mm256_set1_epi8('\n'), crs = _mm256_set1_epi8('\r'), commas = _mm256_set1_epi8(','),
                  quote = _mm256_set1_epi8('"');
    for (int k = 0; k < 2; ++k) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      const int shift = 32 * k;
      m.lf |= uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, lfs)))) << shift;
      m.cr |= uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, crs)))) << shift;
      m.comma |= uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, commas)))) << shift;
      quotes = _mm256_or_si256(quotes, _mm256_cmpeq_epi8(block, quote));
      highs = _mm256_or_si256(highs, block);
    }
    return m;
  }
  __attribute__((target("avx2"))) bool quoted() const { return _mm256_movemask_epi8(quotes) != 0; }
  __attribute__((target("avx2"))) bool high() const { return _mm256_movemask_epi8(highs) != 0; }
};
#endif

// The bits set in x.
inline int64_t ones(uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int64_t>((x * 0x0101010101010101ULL) >> 56);
#endif
}

struct BlockCount {
  int64_t lineEnds = 0;
  bool plain = true;  // no quote, no empty line ends in the block
  // For the rows to go over as they are: the commas before the block's
  // first LF and after its last (all of them when it has none), whether a
  // line between two of its LFs has another count than wanted, and whether
  // a byte is not ASCII.
  int64_t commasBefore = 0, commasAfter = 0;
  bool otherCount = false, notAscii = false;
};

// The LFs of bytes[from, end) and whether a quote or an empty line
// (nothing, or one CR, before its LF) is among them; the commas of its
// lines against `commas`.  The bytes before `from` (at most two are looked
// at) tell whether the first line ends are empty lines; before the bytes'
// start counts as a line end.
template <class Scan>
BlockCount countBlockWith(std::string_view bytes, size_t from, int64_t commas) {
  Scan scan;
  const char* p = bytes.data();
  const size_t to = bytes.size();
  auto byteIs = [&](size_t back, char c) { return from >= back ? p[from - back] == c : c == '\n'; };
  uint64_t lf1 = byteIs(1, '\n'), cr1 = byteIs(1, '\r'), lf2 = byteIs(2, '\n');
  BlockCount count;
  int64_t line = 0;  // commas of the line so far
  auto lineEnds = [&] {
    if (count.lineEnds++ == 0) count.commasBefore = line;
    else if (line != commas) count.otherCount = true;
    line = 0;
  };
  size_t i = from;
  for (; i + 64 <= to; i += 64) {
    const Masks m = scan.masks(p + i);
    const uint64_t lfBefore = (m.lf << 1) | lf1, crBefore = (m.cr << 1) | cr1, lfTwoBefore = (m.lf << 2) | (lf1 << 1) | lf2;
    if (m.quote || (m.lf & (lfBefore | (crBefore & lfTwoBefore)))) return count.plain = false, count;
    if (m.high) count.notAscii = true;
    uint64_t comma = m.comma;
    for (uint64_t lf = m.lf; lf; lf &= lf - 1) {
      const uint64_t below = (lf & (~lf + 1)) - 1;  // the bytes before this LF
      line += ones(comma & below);
      comma &= ~below;
      lineEnds();
    }
    line += ones(comma);
    lf2 = (m.lf >> 62) & 1;
    lf1 = m.lf >> 63;
    cr1 = m.cr >> 63;
  }
  if (scan.quoted()) return count.plain = false, count;
  if (scan.high()) count.notAscii = true;
  for (; i < to; ++i) {
    const char c = p[i];
    if (c == '"' || (c == '\n' && (lf1 || (cr1 && lf2)))) return count.plain = false, count;
    if (static_cast<unsigned char>(c) > 0x7F) count.notAscii = true;
    line += c == ',';
    if (c == '\n') lineEnds();
    lf2 = lf1;
    lf1 = c == '\n';
    cr1 = c == '\r';
  }
  if (count.lineEnds == 0) count.commasBefore = line;
  else count.commasAfter = line;
  return count;
}

#if defined(KBX_WIDE_MASKS)
// Everything it calls is compiled into it, so that the wide masks are
// inlined where AVX2 may be used.
__attribute__((target("avx2"), flatten)) BlockCount countBlockWide(std::string_view bytes, size_t from,
                                                                  int64_t commas) {
  return countBlockWith<WideScan>(bytes, from, commas);
}
#endif

BlockCount countBlock(std::string_view bytes, size_t from, int64_t commas) {
#if defined(KBX_WIDE_MASKS)
  if (__builtin_cpu_supports("avx2")) return countBlockWide(bytes, from, commas);
#endif
  return countBlockWith<NarrowScan>(bytes, from, commas);
}

// The offset in `bytes` of their n-th LF (n >= 1), which they hold.
size_t nthLineEnd(std::string_view bytes, int64_t n) {
  const char* p = bytes.data();
  const size_t to = bytes.size();
  size_t i = 0;
  for (; i + 64 <= to; i += 64) {
    uint64_t lf = masksAt(p + i).lf;
    const int64_t here = ones(lf);
    if (n > here) {
      n -= here;
      continue;
    }
    while (--n > 0) lf &= lf - 1;
    return i + static_cast<size_t>(__builtin_ctzll(lf));
  }
  for (; i < to; ++i)
    if (p[i] == '\n' && --n == 0) return i;
  return to;
}

// The block of the body a thread reads into, kept from block to block.
std::string& blockBuffer() {
  thread_local std::string bytes;
  return bytes;
}

}  // namespace

bool plainPageStarts(int fd, size_t size, size_t bodyStart, int64_t rows, int64_t headerCommas, PlainBody& body) {
  body = PlainBody{};
  if (bodyStart >= size) return true;  // no data row: the one page, as read
  char edge[2];
  if (bodyStart == 0 || !platform::readAllAt(fd, bodyStart - 1, edge, 1) || edge[0] != '\n') return false;
  // A last line of one CR without its LF is an empty line too.
  if (!platform::readAllAt(fd, size - 2, edge, 2) || (edge[0] == '\n' && edge[1] == '\r')) return false;

  // Each block is read with the two bytes before it, which tell whether its
  // first line ends are empty lines.
  const size_t blocks = (size - bodyStart + kBlockBytes - 1) / kBlockBytes;
  auto blockFrom = [&](size_t b) { return bodyStart + b * kBlockBytes; };
  auto blockEnd = [&](size_t b) { return std::min(size, blockFrom(b) + kBlockBytes); };
  std::vector<BlockCount> counts(blocks);
  std::atomic<bool> plain{true};
  platform::parallelBlocks(static_cast<int>(blocks), platform::loopThreads(), [&](int block) {
    if (!plain.load(std::memory_order_relaxed)) return;
    const size_t b = static_cast<size_t>(block), from = blockFrom(b), before = std::min<size_t>(from, 2);
    std::string& bytes = blockBuffer();
    bytes.resize(blockEnd(b) - from + before);
    if (!platform::readAllAt(fd, from - before, bytes.data(), bytes.size())) counts[b].plain = false;
    else counts[b] = countBlock(bytes, before, headerCommas);
    if (!counts[b].plain) plain = false;
  });
  if (!plain) return false;
  // The lines across blocks: the commas of a line are those after the last
  // LF of the blocks before it and before the first LF of its own.
  bool asRead = true;
  int64_t line = 0;
  for (const auto& c : counts) {
    asRead = asRead && !c.otherCount && !c.notAscii;
    if (c.lineEnds == 0) {
      line += c.commasBefore;
      continue;
    }
    asRead = asRead && line + c.commasBefore == headerCommas;
    line = c.commasAfter;
  }
  // A last line without its LF.
  if (edge[1] != '\n') asRead = asRead && line == headerCommas;

  // Every line is a row: page k + 1 begins after the (k * rows)-th line end,
  // when a line follows it.  Each such line end is looked up in its block.
  struct Wanted {
    size_t block;
    int64_t nth;  // within the block
    size_t next = 0;
  };
  std::vector<Wanted> wanted;
  int64_t before = 0, want = rows;  // line ends in the blocks before b; the next one wanted
  for (size_t b = 0; b < blocks; ++b) {
    for (; want <= before + counts[b].lineEnds; want += rows) wanted.push_back({b, want - before});
    before += counts[b].lineEnds;
  }
  std::atomic<bool> read{true};
  platform::parallelBlocks(static_cast<int>(wanted.size()), platform::loopThreads(), [&](int k) {
    Wanted& w = wanted[static_cast<size_t>(k)];
    const size_t from = blockFrom(w.block);
    std::string& bytes = blockBuffer();
    bytes.resize(blockEnd(w.block) - from);
    if (!platform::readAllAt(fd, from, bytes.data(), bytes.size())) read = false;
    else w.next = from + nthLineEnd(bytes, w.nth) + 1;
  });
  if (!read) return false;
  for (const auto& w : wanted)
    if (w.next < size) body.starts.push_back(static_cast<int64_t>(w.next));
  body.rows = before + (edge[1] != '\n');
  body.asRead = asRead;
  return true;
}

}  // namespace sheettools
