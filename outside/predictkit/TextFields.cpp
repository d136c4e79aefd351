/*
 * Splits lines of text models into fields and converts number fields strictly.
 */
#include "outside/predictkit/TextFields.h"

#include <cmath>
#include <cstdlib>
#include <istream>

#include "outside/learnkit/ModelText.h"
#include "platform/SplitAt.h"

namespace predictkit {

std::vector<std::string> splitText(const std::string& text, char separator) {
  return platform::splitAt(text, separator);
}

bool parseNumber(const std::string& field, double& out) {
  if (field.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  // Refuses trailing text ("3x") and overflow ("1e999" becomes infinite); out then keeps its old
  // value.
  if (*end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool readFields(std::istream& in, const std::string& name, std::vector<std::string>& fields) {
  std::string line;
  if (!learnkit::readLine(in, line)) return false;
  fields = splitText(line, '\t');
  // On a mismatch the line is already consumed and fields overwritten.
  return fields[0] == name;
}

}  // namespace predictkit
