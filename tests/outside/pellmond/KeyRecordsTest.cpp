// The radix sort of key records against a stable sort on the key halves:
// keys whose top byte spreads them over many values (ordered in groups on
// the lower bytes) and keys of a few values, on one thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "outside/pellmond/KeyRecords.h"

namespace {

uint32_t halfOf(const uint64_t* record, int h) { return uint32_t(record[h >> 1] >> ((h & 1) ? 0 : 32)); }

void putHalf(uint64_t* record, int h, uint32_t value) {
  const int shift = (h & 1) ? 0 : 32;
  record[h >> 1] = (record[h >> 1] & ~(uint64_t(0xffffffffu) << shift)) | (uint64_t(value) << shift);
}

}  // namespace

TEST(KeyRecords, RadixSortGivesTheStableOrderOfTheKeys) {
  struct Case {
    const char* name;
    int words, keyHalves;
    uint32_t keyValues;  // each key half in [0x80000000, 0x80000000 + keyValues)
  } cases[] = {
      {"one half spread over 2^24 values", 1, 1, 1u << 24},
      {"one half of 1000 values", 1, 1, 1000},
      {"one half spread, ties on every key", 1, 1, 40000},
      {"two halves", 2, 2, 1u << 24},
      {"three halves", 2, 3, 1u << 20},
      {"four halves", 3, 4, 5000},
  };
  constexpr int64_t kCount = 400000;
  for (const Case& c : cases) {
    std::mt19937_64 random(11);
    std::vector<uint64_t> input(size_t(kCount * c.words), 0);
    for (int64_t i = 0; i < kCount; ++i) {
      uint64_t* r = input.data() + i * c.words;
      for (int h = 0; h < c.keyHalves; ++h) putHalf(r, h, 0x80000000u + uint32_t(random() % c.keyValues));
      putHalf(r, c.keyHalves, uint32_t(i));  // the tag: the input order
    }
    // The expected order: the key halves, ties in input order.
    std::vector<int64_t> order(static_cast<size_t>(kCount));
    for (int64_t i = 0; i < kCount; ++i) order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int64_t x, int64_t y) {
      for (int h = 0; h < c.keyHalves; ++h) {
        const uint32_t a = halfOf(input.data() + x * c.words, h), b = halfOf(input.data() + y * c.words, h);
        if (a != b) return a < b;
      }
      return false;
    });
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      std::vector<uint64_t> records = input, scratch(records.size());
      const uint64_t* sorted =
          pellmond::sort_records(records.data(), scratch.data(), kCount, c.words, c.keyHalves, threads);
      int64_t wrong = 0;
      for (int64_t i = 0; i < kCount; ++i)
        wrong += !std::equal(sorted + i * c.words, sorted + (i + 1) * c.words, input.data() + order[size_t(i)] * c.words);
      EXPECT_EQ(wrong, 0);
    }
  }
}
