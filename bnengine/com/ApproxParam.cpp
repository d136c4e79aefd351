/*
 * Holds two integers that reach callers both through the typed get/put methods and through
 * late-bound properties. The property setters registered in the constructor call the same put
 * methods, so a value is tested before it is stored whichever way it arrives.
 */
#include "bnengine/com/ApproxParam.h"

#include <string>

#include "bnengine/com/MessageTable.h"

namespace cvapi {

using automation::Variant;

ApproxParam::ApproxParam(const ComClass& cls) : ComObject(cls) {
  property("ApproxType", [this] { return Variant(approxType_); },
           [this](const Variant& v) { check(put_ApproxType(v.toLong())); });
  property("Value", [this] { return Variant(value_); },
           [this](const Variant& v) { check(put_Value(v.toLong())); });
}

// The enumeration name serves only as the text of the error message; the test itself is the same
// for each two-valued enumeration.
HRESULT ApproxParam::checkBinaryEnum(int32_t type, std::string_view enumeration) const {
  if (type == 0 || type == 1) return S_OK;
  return fail(E_INVALIDARG, kMsgNoSuchEnumValue, {enumeration});
}

HRESULT ApproxParam::get_ApproxType(int32_t* type) const {
  *type = approxType_;
  return S_OK;
}

HRESULT ApproxParam::put_ApproxType(int32_t type) {
  if (HRESULT hr = checkBinaryEnum(type, "eInferenceApproxType"); failed(hr)) return hr;
  approxType_ = type;
  return S_OK;
}

HRESULT ApproxParam::get_Value(int32_t* value) const {
  *value = value_;
  return S_OK;
}

HRESULT ApproxParam::put_Value(int32_t value) {
  // Zero is refused as well as negatives: put_Value(0) fails with "0" in its message.
  if (value < 1) return fail(E_INVALIDARG, kMsgNotPositive, {std::to_string(value)});
  value_ = value;
  return S_OK;
}

}  // namespace cvapi
