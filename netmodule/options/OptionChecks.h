#pragma once
// The number checks the option pages share, and the write of one setting
// that reports a refused write.
#include <string>

namespace cvmodule {

class clsProperty;

namespace OptionChecks {

// The largest count a page stores.
inline constexpr const char* kMaxCount = "2000000000";

// True when the text is a whole number of at least 1; a value above
// 2000000000 is replaced in the text by "2000000000" and passes.
bool checkCount(std::string& text);
// True when the text reads as a number greater than 0.
bool isPositiveNumber(const std::string& text);
// Writes key=value into the store's current section and path; a write the
// platform refuses throws, naming the file.
void writeSetting(clsProperty& store, const std::string& key, const std::string& value);

}  // namespace OptionChecks
}  // namespace cvmodule
