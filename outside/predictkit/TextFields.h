#pragma once
// Reading the predictors' text models: fields split at one character, whole
// numbers of a field, a line of tab-separated fields that starts with a name.
#include <iosfwd>
#include <string>
#include <vector>

namespace predictkit {

// The parts between the separators ("" gives one empty part).
std::vector<std::string> splitText(const std::string& text, char separator);
// A field that is a whole finite number; false for anything else.
bool parseNumber(const std::string& field, double& out);
// The next line split at tabs; false at the end or when its first field is
// not `name`.
bool readFields(std::istream& in, const std::string& name, std::vector<std::string>& fields);

}  // namespace predictkit
