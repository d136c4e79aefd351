/*
 * Checks numeric option text and turns a refused settings write into an exception.
 */
#include "netmodule/options/OptionChecks.h"

#include <stdexcept>

#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modUtility.h"
#include "platform/FailureFrames.h"

namespace cvmodule::OptionChecks {

// A failing text is left untouched, while "3000000000" comes back as "2000000000". The comparison
// is made in double because the text may exceed 32 bits.
bool checkCount(std::string& text) {
  if (!modUtility::isValidNumber(text, "1", "", "int")) return false;
  double value = 0;
  modUtility::parseNumber(text, value);
  if (value > 2000000000.0) text = kMaxCount;
  return true;
}

// Fractions pass, so "0.5" is accepted.
bool isPositiveNumber(const std::string& text) {
  double value = 0;
  return modUtility::parseNumber(text, value) && value > 0;
}

void writeSetting(clsProperty& store, const std::string& key, const std::string& value) {
  if (!store.SetValue(key, value))
    throw std::runtime_error(platform::frameText<platform::Frame::NotWrittenSpaced>(store.path()));
}

}  // namespace cvmodule::OptionChecks
