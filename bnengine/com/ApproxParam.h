#pragma once
// The approximation members the inference parameter objects share:
// ApproxType (an eInferenceApproxType, default Precision) and Value (a
// positive integer, default 3).
#include "bnengine/com/ComObject.h"
#include "bnengine/com/Enums.h"

namespace cvapi {

class ApproxParam : public ComObject {
 public:
  HRESULT get_ApproxType(int32_t* type) const;
  // 0 and 1 are stored; any other value is error 113, the field unchanged.
  HRESULT put_ApproxType(int32_t type);
  HRESULT get_Value(int32_t* value) const;
  // 1 or more is stored; a smaller value is error 112, the field unchanged.
  HRESULT put_Value(int32_t value);

 protected:
  explicit ApproxParam(const ComClass& cls);
  // Error 113 naming enumeration when type is not 0 or 1.
  HRESULT checkBinaryEnum(int32_t type, std::string_view enumeration) const;

 private:
  int32_t approxType_ = eInferenceApproxTypePrecision;
  int32_t value_ = 3;
};

}  // namespace cvapi
