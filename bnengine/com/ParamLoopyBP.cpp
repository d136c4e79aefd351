/*
 * Adds the propagation type to the inherited approximation settings; scripted puts go through
 * put_BPType, which checks before it stores, so a refused number never reaches the field.
 */
#include "bnengine/com/ParamLoopyBP.h"

namespace cvapi {

using automation::Variant;

CParamLoopyBP::CParamLoopyBP() : ApproxParam(kParamLoopyBPClass) {
  property("BPType", [this] { return Variant(bpType_); },
           [this](const Variant& v) { check(put_BPType(v.toLong())); });
}

HRESULT CParamLoopyBP::get_BPType(int32_t* type) const {
  *type = bpType_;
  return S_OK;
}

HRESULT CParamLoopyBP::put_BPType(int32_t type) {
  if (HRESULT hr = checkBinaryEnum(type, "eInferenceBPType"); failed(hr)) return hr;
  bpType_ = type;
  return S_OK;
}

}  // namespace cvapi
