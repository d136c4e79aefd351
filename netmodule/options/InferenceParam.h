#pragma once
// The inference settings as text: the algorithm name, its parameter
// "type,value", the hidden-node expressions joined by ",", the check of the
// value and the engine parameter object made from them.
#include <string>
#include <vector>

#include "platform/automation/Variant.h"

namespace cvmodule::InferenceParam {

inline constexpr const char* kMSSM = "Modified Systematic Sampling Method";
inline constexpr const char* kSample = "Sample";
inline constexpr const char* kPrecision = "Precision";
inline constexpr const char* kDefaultValue = "1000";

struct ParamParts {
  std::string type;   // the text before the first ","; the whole text without one
  std::string value;  // the text after it; "" without one
};
ParamParts splitParam(const std::string& param);

// The expressions of a `hidden` value, in order ("" gives none).
std::vector<std::string> splitHidden(const std::string& hidden);
std::string joinHidden(const std::vector<std::string>& items);

// The value must be a whole number from 1 to 9999999999: raises the
// application error (level 2) with message 118 for an empty text, else the
// range message.
void checkValue(const std::string& value);
std::string valueRangeMessage();

// A new sampling parameter object: ApproxType 1 for "Sample", 0 for
// "Precision" (other types keep the object's own), Value the whole number of
// the text (2147483647 for larger ones; a text that is no number of at least
// 1 keeps the object's own).
automation::Variant makeSmpMParam(const std::string& type, const std::string& value);

}  // namespace cvmodule::InferenceParam
