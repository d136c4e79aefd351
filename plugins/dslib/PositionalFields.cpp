/*
 * Loads a parameter file whole and hands out its values in order; the number readers convert what
 * next returns, so all share one position.
 */
#include "plugins/dslib/PositionalFields.h"

#include <cstdio>
#include <cstdlib>

namespace dslib {

bool PositionalFields::open(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  // A failed open keeps the earlier text and position.
  if (!f) return false;
  data_.clear();
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data_.append(buf, n);
  std::fclose(f);
  pos_ = 0;
  return true;
}

bool PositionalFields::next(std::string& value) {
  value.clear();
  if (pos_ >= data_.size()) return false;
  size_t end = pos_;
  while (end < data_.size()) {
    char c = data_[end];
    if (c == ',' || c == '\n' || static_cast<unsigned char>(c) == 255) break;
    ++end;
  }
  size_t stop = end;
  if (end < data_.size() && data_[end] == '\n' && stop > pos_ && data_[stop - 1] == '\r') --stop;
  value.assign(data_, pos_, stop - pos_);
  // Steps over the separator: "1,,3" gives an empty second value, while "1,2," ends after 2. The
  // position moves before the length check, so a refused value is not read again.
  pos_ = end < data_.size() ? end + 1 : end;
  if (value.size() > kMaxValue) {
    if (strict_) return false;
    value.resize(kMaxValue);
  }
  return true;
}

bool PositionalFields::next_int(int64_t& value) {
  std::string text;
  if (!next(text)) return false;
  // Text that is not a number gives 0 and still counts as read.
  value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

bool PositionalFields::next_double(double& value) {
  std::string text;
  if (!next(text)) return false;
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

}  // namespace dslib
