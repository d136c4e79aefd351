/*
 * Hands out the contents of a text file piece by piece, as fields or as whole lines. The
 * constructor reads the file at once; a file that can't be read leaves no lines, so the first read
 * fails. field() splits the next line into pending_ and takes from its front, and line(), count()
 * and block() go on from that same position.
 */
#include "dialogs/analysis/PositionalCursor.h"

#include "dialogs/prep/NodeDialog.h"
#include "platform/Encoding.h"

namespace learndlg {

namespace {

// A trailing comma yields one more empty field: a, "b,c", gives a / b,c / an empty one. An empty
// line gives one empty field, so the result is never empty and field() can take its front.
std::deque<std::string> splitFields(const std::string& line) {
  std::deque<std::string> out;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::string f;
    if (i < line.size() && line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      f = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? line.size() : close + 1;
      const size_t comma = line.find(',', i);
      i = comma == std::string::npos ? line.size() + 1 : comma + 1;
    } else {
      const size_t comma = line.find(',', i);
      f = nodedlg::trimmed(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
      i = comma == std::string::npos ? line.size() + 1 : comma + 1;
    }
    out.push_back(f);
    if (i > line.size()) break;
  }
  return out;
}

}  // namespace

PositionalCursor::PositionalCursor(const std::string& path) {
  if (auto lines = platform::readTextLines(path)) lines_ = std::move(*lines);
}

std::optional<std::string> PositionalCursor::field() {
  if (pending_.empty()) {
    if (next_ >= lines_.size()) return std::nullopt;
    pending_ = splitFields(lines_[next_++]);
  }
  std::string f = pending_.front();
  pending_.pop_front();
  return f;
}

std::optional<std::string> PositionalCursor::line() {
  // A count that ended its line leaves nothing pending, so block() starts on the next line.
  if (!pending_.empty()) {
    std::string rest;
    for (size_t i = 0; i < pending_.size(); ++i) rest += (i ? "," : "") + pending_[i];
    pending_.clear();
    return rest;
  }
  if (next_ >= lines_.size()) return std::nullopt;
  return lines_[next_++];
}

std::optional<int32_t> PositionalCursor::count() {
  auto f = field();
  if (!f || !nodedlg::isLongString(*f)) return std::nullopt;
  return nodedlg::toLong(*f);
}

std::optional<std::vector<std::string>> PositionalCursor::block() {
  auto n = count();
  // A count of 0 gives an empty block, not a failure.
  if (!n || *n < 0) return std::nullopt;
  std::vector<std::string> out;
  for (int32_t i = 0; i < *n; ++i) {
    auto l = line();
    if (!l) return std::nullopt;
    out.push_back(*l);
  }
  return out;
}

}  // namespace learndlg
