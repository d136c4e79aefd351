#pragma once
// Reader of the older positional parameter files: values separated by commas
// or line ends, read one after the other.  A value ends at a comma, a line
// feed, the end of the file or the byte 255; a carriage return before a line
// feed is dropped.
#include <cstdint>
#include <string>

namespace dslib {

class PositionalFields {
 public:
  static constexpr size_t kMaxValue = 1023;

  // strictLength: a value longer than kMaxValue bytes fails the read; else
  // the rest of it is dropped.
  explicit PositionalFields(bool strictLength) : strict_(strictLength) {}

  bool open(const std::string& path);
  // The next value; false when the file has no more values or the value is
  // too long (strict reading).
  bool next(std::string& value);
  // The next value as a decimal integer or real (conversion as strtol/strtod).
  bool next_int(int64_t& value);
  bool next_double(double& value);

 private:
  std::string data_;
  size_t pos_ = 0;
  bool strict_;
};

}  // namespace dslib
