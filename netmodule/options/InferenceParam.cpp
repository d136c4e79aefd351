/*
 * Splits and joins the settings text, checks a typed value and builds the engine parameter from
 * it. makeSmpMParam does not depend on checkValue having run: it skips or caps what it cannot use.
 */
#include "netmodule/options/InferenceParam.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "bnengine/com/ParamSmpM.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule::InferenceParam {

// Only the first comma divides: "Sample,10,5" gives "Sample" and "10,5".
ParamParts splitParam(const std::string& param) {
  const size_t comma = param.find(',');
  if (comma == std::string::npos) return {param, ""};
  return {param.substr(0, comma), param.substr(comma + 1)};
}

std::vector<std::string> splitHidden(const std::string& hidden) {
  std::vector<std::string> items;
  if (hidden.empty()) return items;
  size_t start = 0;
  for (;;) {
    const size_t comma = hidden.find(',', start);
    // For the last item comma is npos, and substr cuts the oversized length at the end of the
    // text. Empty items are kept, so "a,,b" gives three.
    items.push_back(hidden.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

std::string joinHidden(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

std::string valueRangeMessage() {
  return "Value 欄は1以上" + std::to_string(10000000000LL) + "未満の整数値を入力してください。";
}

void checkValue(const std::string& value) {
  // Tested first so that an empty box gets its own message instead of the range one.
  if (value.empty()) modCVError::raiseAppError(2, loadResString(118), "");
  if (!modUtility::isValidNumber(value, "1", "9999999999", "int"))
    modCVError::raiseAppError(2, valueRangeMessage(), "");
}

automation::Variant makeSmpMParam(const std::string& type, const std::string& value) {
  auto param = std::make_shared<cvapi::CParamSmpM>();
  if (type == kSample) param->put_ApproxType(cvapi::eInferenceApproxTypeCount);
  else if (type == kPrecision) param->put_ApproxType(cvapi::eInferenceApproxTypePrecision);
  double number = 0;
  if (modUtility::parseNumber(value, number) && number >= 1) {
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double whole = std::nearbyint(number);  // halves to the even neighbour
    const double top = std::numeric_limits<int32_t>::max();
    // Capped before the cast, since converting a double beyond int32_t is undefined. 9999999999
    // passes checkValue and ends here as 2147483647.
    param->put_Value(static_cast<int32_t>(whole > top ? top : whole));
  }
  return automation::Variant(std::shared_ptr<automation::Object>(param));
}

}  // namespace cvmodule::InferenceParam
