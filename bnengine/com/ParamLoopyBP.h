#pragma once
// The parameter object of loopy belief propagation (coclass ParamLoopyBP):
// the approximation members and BPType (an eInferenceBPType, default
// Update).
#include "bnengine/com/ApproxParam.h"

namespace cvapi {

class CParamLoopyBP : public ApproxParam {
 public:
  CParamLoopyBP();

  HRESULT get_BPType(int32_t* type) const;
  // 0 and 1 are stored; any other value is error 113, the field unchanged.
  HRESULT put_BPType(int32_t type);

 private:
  int32_t bpType_ = eInferenceBPTypeUpdate;
};

}  // namespace cvapi
