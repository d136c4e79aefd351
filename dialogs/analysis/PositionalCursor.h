#pragma once
// Reads an older positional parameter file as it was written: fields
// separated by commas or line ends (a field in double quotes is taken as it
// stands), or whole lines.  Every read past the end fails.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace learndlg {

class PositionalCursor {
 public:
  explicit PositionalCursor(const std::string& path);
  std::optional<std::string> field();
  // The rest of the current line, or the next line.
  std::optional<std::string> line();
  // A field holding a whole number.
  std::optional<int32_t> count();
  // A count and that many lines, handed back.
  std::optional<std::vector<std::string>> block();
  bool skipBlock() { return block().has_value(); }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::deque<std::string> pending_;
  bool inLine_ = false;
};

}  // namespace learndlg
