/*
 * Helpers for line-based text: they format labels and numbers, and read lines and numbers back
 * strictly, throwing runtime_error when a line is missing or not a number.
 */
#include "model/NodeIOText.h"

#include <charconv>
#include <stdexcept>

#include "model/qelNode.h"
#include "platform/Encoding.h"

namespace nodeiotext {

std::string parentOutputLabel(int parentNumber, const qelNode& node, const std::string& outputName) {
  return node.captionN() + "(" + std::to_string(parentNumber) + ")." + outputName;
}

std::string printNumber(long long value) {
  // The blank stands in for the sign: 5 gives " 5 ", -5 gives "-5 ".
  return (value >= 0 ? " " : "") + std::to_string(value) + " ";
}

std::string excerpt(const std::string& text, size_t limit) {
  size_t end = 0, count = 0;
  while (end < text.size() && count < limit) {
    // Takes a lead byte, then its UTF-8 continuation bytes, so limit counts characters and the cut
    // never splits one.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++count;
  }
  return end < text.size() ? text.substr(0, end) + "…" : text;
}

long long parseNumberLine(const std::string& line) {
  std::string t = platform::trimSpace(line);
  // from_chars accepts a minus but no plus.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  long long v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // "12a" stops early and an overflow sets ec; both throw.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    throw std::runtime_error("数値であるべき行が「" + excerpt(line) + "」です");
  return v;
}

std::string requireLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error("アイコンの記述が途中で終わっています");
  // getline leaves the CR of a CR LF ending.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace nodeiotext
