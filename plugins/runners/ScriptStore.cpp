/*
 * Turns script text into its stored form and back with one substitution table and its inverse,
 * both built at compile time. The first stored byte carries the period, so unscrambling needs
 * nothing but the stored bytes. Changing the seed, the constants or the loop in makeTable would
 * make scripts stored earlier unreadable.
 */
#include "plugins/runners/ScriptStore.h"

#include <array>
#include <cstdint>
#include <ctime>

#include "platform/CRand.h"

namespace runners {

namespace {

// A fixed permutation of the byte values: a shuffle driven by a fixed linear
// congruential sequence, made once at compile time.
constexpr std::array<uint8_t, 256> makeTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  uint32_t state = 20061205u;
  for (int i = 255; i > 0; --i) {
    state = state * 1103515245u + 12345u;
    const int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
    const uint8_t v = t[i];
    t[i] = t[j];
    t[j] = v;
  }
  return t;
}

constexpr std::array<uint8_t, 256> invert(const std::array<uint8_t, 256>& t) {
  std::array<uint8_t, 256> inv{};
  for (int i = 0; i < 256; ++i) inv[t[i]] = static_cast<uint8_t>(i);
  return inv;
}

constexpr auto kTable = makeTable();
constexpr auto kInverse = invert(kTable);

}  // namespace

std::string scrambleScript(std::string_view text, int period) {
  std::string out;
  out.reserve(text.size() + 1);
  out += static_cast<char>(~kTable[static_cast<uint8_t>(period)]);
  // Positions count from 1 because byte 0 holds the period: with period 3, text bytes 3, 6 and 9
  // are inverted. A period of 0 would divide by zero here, and one outside 2 to 15 could not be
  // read back.
  for (size_t i = 1; i <= text.size(); ++i) {
    uint8_t b = kTable[static_cast<uint8_t>(text[i - 1])];
    if (i % static_cast<size_t>(period) == 0) b = static_cast<uint8_t>(~b);
    out += static_cast<char>(b);
  }
  return out;
}

std::optional<std::string> unscrambleScript(std::string_view stored) {
  if (stored.empty()) return std::string();
  const int period = kInverse[static_cast<uint8_t>(~static_cast<uint8_t>(stored[0]))];
  if (period < 2 || period > 15) return std::nullopt;
  std::string text;
  text.reserve(stored.size() - 1);
  for (size_t i = 1; i < stored.size(); ++i) {
    auto b = static_cast<uint8_t>(stored[i]);
    if (i % static_cast<size_t>(period) == 0) b = static_cast<uint8_t>(~b);
    text += static_cast<char>(kInverse[b]);
  }
  return text;
}

int randomPeriod() {
  platform::CRand generator(static_cast<uint32_t>(std::time(nullptr)));
  // A draw of 16000 gives 2 + 6 = 8; only a draw of 32767 reaches 15.
  return 2 + static_cast<int>(generator.next() / 32767.0 * 13);
}

}  // namespace runners
