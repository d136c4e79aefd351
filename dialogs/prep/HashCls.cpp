/*
 * Gives each distinct text a number in order of arrival and finds that number again by hashing.
 * The texts, counts and types are stored under that number, while slots_ maps hash positions to
 * numbers, with -1 for a free slot. hash must run before the first text is added, because it
 * creates the storage that add writes into. A text keeps its number when the table grows.
 */
#include "dialogs/prep/HashCls.h"

#include <cmath>
#include <cstdlib>

#include "plugins/dslib/Primes.h"

namespace {

// The text's characters as Unicode code points (a malformed byte stands for
// itself).
std::vector<int32_t> codePoints(const std::string& text) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the text is read as a single byte, so the loop below cannot
    // run past the end.
    if (extra && i + extra >= text.size()) extra = 0;
    int32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      cp = b;
      extra = 0;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace

int32_t HashCls::primarySlot(const std::string& text, int32_t size) {
  const std::vector<int32_t> codes = codePoints(text);
  double s = 0;
  for (int32_t code : codes) s = 10 * s + (std::abs(code % 256) % size);
  const size_t length = codes.size();
  const double x = length <= 10 ? s * 0.610339887 : s / std::pow(10.0, double(length) - 5) * 0.610339887;
  // The distance is at most 0.5, so the first slot falls in about the lower half of the table. "A"
  // (65) in a table of 11 gives s = 10, x = 6.1034, distance 0.1034 and slot 1.
  const double distance = std::fabs(x - std::nearbyint(x));
  return static_cast<int32_t>(std::nearbyint(distance * size));
}

int32_t HashCls::probeStep(const std::string& text, int32_t size) {
  const std::vector<int32_t> codes = codePoints(text);
  int32_t step = 0;
  if (codes.size() < 3)
    step = std::abs(256 - std::abs(codes.empty() ? 0 : codes[0] % 256)) % size;
  else
    step = std::abs(256 - std::abs(codes[0] + codes[1] % 256)) % size;
  // A step of 0 would probe the same slot forever. With a prime size, a step from 1 to size - 1
  // reaches every slot.
  return step == 0 ? 1 : step;
}

void HashCls::hash(int32_t& m) {
  m = static_cast<int32_t>(dslib::next_prime(m));
  size_ = m;
  count_ = 0;
  slots_.assign(size_, -1);
  elements_.assign(size_, std::string());
  counts_.assign(size_, 0);
  types_.assign(size_, 0);
}

void HashCls::dHash() {
  slots_.clear();
  elements_.clear();
  counts_.clear();
  types_.clear();
  count_ = 0;
  size_ = 0;
}

int32_t HashCls::ret_element_num(const std::string& text) const {
  if (size_ <= 0) return -1;
  const int32_t step = probeStep(text, size_);
  int32_t slot = primarySlot(text, size_) % size_;
  // Texts are not removed singly, so a free slot on the path proves that the text is not stored.
  for (int32_t probes = 0; probes < size_ && slots_[slot] != -1; ++probes) {
    if (elements_[slots_[slot]] == text) return slots_[slot];
    slot = (slot + step) % size_;
  }
  return -1;
}

void HashCls::place(int32_t element) {
  const std::string& text = elements_[element];
  const int32_t step = probeStep(text, size_);
  int32_t slot = primarySlot(text, size_) % size_;
  while (slots_[slot] != -1) slot = (slot + step) % size_;
  slots_[slot] = element;
}

void HashCls::add(const std::string& text, int16_t type) {
  const int32_t found = ret_element_num(text);
  if (found >= 0) {
    ++counts_[found];
    return;
  }
  const int32_t element = count_++;
  elements_[element] = text;
  counts_[element] = 1;
  types_[element] = type;
  place(element);
  // Growing here leaves free slots, which the loop in place needs to end. In a table of 11 the
  // ninth text triggers it (9 > 8.8).
  if (count_ > 0.8 * size_) rebuild();
}

void HashCls::rebuild() {
  size_ = static_cast<int32_t>(dslib::next_prime(2 * int64_t(size_)));
  elements_.resize(size_);
  counts_.resize(size_, 0);
  types_.resize(size_, 0);
  slots_.assign(size_, -1);
  // Slot and step depend on the table size, so each text is placed anew.
  for (int32_t e = 0; e < count_; ++e) place(e);
}

void HashCls::add_element(const std::string& text) { add(text, 0); }

void HashCls::add_element_type(const std::string& text, int16_t type) { add(text, type); }

std::string HashCls::add_element2(const std::string& text) {
  if (ret_element_num(text) < 0) {
    add(text, 0);
    return text;
  }
  for (int64_t i = 0;; ++i) {
    const std::string candidate = text + std::to_string(i);
    if (ret_element_num(candidate) < 0) {
      add(candidate, 0);
      return candidate;
    }
  }
}

std::string HashCls::get_element(int32_t i) const {
  return i >= 0 && i < count_ ? elements_[i] : std::string();
}

int32_t HashCls::get_element_num(int32_t i) const { return i >= 0 && i < count_ ? counts_[i] : 0; }

int16_t HashCls::get_element_type(int32_t i) const { return i >= 0 && i < count_ ? types_[i] : 0; }
