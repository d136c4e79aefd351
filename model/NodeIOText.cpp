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
  return (value >= 0 ? " " : "") + std::to_string(value) + " ";
}

long long parseNumberLine(const std::string& line) {
  std::string t = platform::trimSpace(line);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  long long v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    throw std::runtime_error("number expected: \"" + line + "\"");
  return v;
}

std::string requireLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error("unexpected end of a node block");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace nodeiotext
