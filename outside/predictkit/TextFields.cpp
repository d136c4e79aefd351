#include "outside/predictkit/TextFields.h"

#include <cmath>
#include <cstdlib>
#include <istream>

#include "outside/learnkit/ModelText.h"

namespace predictkit {

std::vector<std::string> splitText(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (;;) {
    const size_t at = text.find(separator, pos);
    out.push_back(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
    if (at == std::string::npos) return out;
    pos = at + 1;
  }
}

bool parseNumber(const std::string& field, double& out) {
  if (field.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  if (*end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool readFields(std::istream& in, const std::string& name, std::vector<std::string>& fields) {
  std::string line;
  if (!learnkit::readLine(in, line)) return false;
  fields = splitText(line, '\t');
  return fields[0] == name;
}

}  // namespace predictkit
