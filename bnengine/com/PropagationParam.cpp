/*
 * Translates a client's method number and parameter object into an algorithm name and a filled
 * engine parameter set. toEngineParam picks the branch: loopy propagation goes to fromLoopyBP, the
 * two sampling methods share fromSmpM. Both read the object through its getters, map its
 * enumeration values to the engine's own, and write the result only once these are accepted, so a
 * failure leaves the caller's EngineParam unchanged.
 */
#include "bnengine/com/PropagationParam.h"

#include <limits>

#include "bnengine/com/Enums.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "bnengine/com/ParamLoopyBP.h"
#include "bnengine/com/ParamSmpM.h"
#include "bnengine/inference/MCMC.h"
#include "bnengine/inference/MSSM.h"
#include "bnengine/loopybp/BpParams.h"

namespace cvapi {

namespace {

// These are free functions with no object to report for, so the Network class is named as the
// source. The result is E_INVALIDARG whatever the message.
HRESULT fail(int id, std::initializer_list<std::string_view> args = {}) {
  reportError(kNetworkClass.clsid, formatMessage(id, args), kNetworkClass.iid);
  return E_INVALIDARG;
}

HRESULT badEnum(std::string_view enumeration) { return fail(kMsgNoSuchEnumValue, {enumeration}); }

// 1 for Precision, 0 for Count: the engine's codes of both sampling methods.
HRESULT samplingApprox(const ApproxParam& p, int* code) {
  int32_t approx = 0;
  p.get_ApproxType(&approx);
  if (approx == eInferenceApproxTypePrecision) *code = 1;
  else if (approx == eInferenceApproxTypeCount) *code = 0;
  else return badEnum("eInferenceApproxType");
  return S_OK;
}

HRESULT fromSmpM(int32_t method, const CParamSmpM& p, EngineParam* out) {
  int32_t value = 0;
  p.get_Value(&value);
  int approx = 0;
  if (HRESULT hr = samplingApprox(p, &approx); failed(hr)) return hr;
  // The caller has already ruled out loopy propagation and unknown numbers, so the else branch
  // means the Markov chain.
  if (method == eInferenceMethodTypeMSSM) {
    auto set = std::make_unique<bn::MSSMParam>();
    set->setType(approx);
    set->setValue(static_cast<uint32_t>(value));
    out->algorithm = "mssm";
    out->set = std::move(set);
  } else {
    auto set = std::make_unique<bn::MCMCParam>();
    set->setSampler(1);  // Metropolis
    set->setApprox(approx);
    set->setValue(static_cast<uint32_t>(value));
    out->algorithm = "mcmc";
    out->set = std::move(set);
  }
  return S_OK;
}

HRESULT fromLoopyBP(const CParamLoopyBP& p, EngineParam* out) {
  auto set = std::make_unique<bn::LoopyBPParam>();
  int32_t value = 0, bpType = 0, approx = 0;
  p.get_Value(&value);
  p.get_BPType(&bpType);
  p.get_ApproxType(&approx);
  set->setValue(value);
  // Both enumerations are checked before returning; if both are unknown, the approximation type is
  // the one reported last.
  HRESULT hr = S_OK;
  if (bpType == eInferenceBPTypeUpdate) set->setType(bn::LoopyBPParam::Update);
  else if (bpType == eInferenceBPTypeRevision) set->setType(bn::LoopyBPParam::Revision);
  else hr = badEnum("eInferenceBPType");
  if (approx == eInferenceApproxTypePrecision) {
    // A precision run keeps the set's own finite step limit.
    set->setApprox(bn::LoopyBPParam::Precision);
  } else if (approx == eInferenceApproxTypeCount) {
    set->setApprox(bn::LoopyBPParam::Repeat);
    // A repeat run has its step limit raised to the largest double, so no finite step exceeds it.
    set->setStepLimit(std::numeric_limits<double>::max());
  } else {
    hr = badEnum("eInferenceApproxType");
  }
  if (failed(hr)) return hr;
  out->algorithm = "loopyBP";
  out->set = std::move(set);
  return S_OK;
}

bool knownMethod(int32_t method) {
  return method == eInferenceMethodTypeMSSM || method == eInferenceMethodTypeLoopyBP ||
         method == eInferenceMethodTypeMCMC;
}

}  // namespace

HRESULT toEngineParam(int32_t method, const automation::Variant& param, EngineParam* out) {
  // A Variant holding a null object ends up the same way as one holding no object: the defaults
  // are used.
  const automation::ObjectPtr object = param.isObject() ? param.toObject() : nullptr;
  if (!object) {
    if (!knownMethod(method)) return fail(kMsgArgumentTypeInvalid);
    // The temporary lives until the call returns, which is long enough because its values are
    // copied into the new set.
    if (method == eInferenceMethodTypeLoopyBP) return fromLoopyBP(CParamLoopyBP(), out);
    return fromSmpM(method, CParamSmpM(), out);
  }
  if (!knownMethod(method)) return badEnum("eInferenceMethod");
  if (method == eInferenceMethodTypeLoopyBP) {
    const auto* p = dynamic_cast<const CParamLoopyBP*>(object.get());
    return p ? fromLoopyBP(*p, out) : fail(kMsgArgumentTypeInvalid);
  }
  // Only the two sampling methods get here. They take the same class, so the method number goes
  // along to tell them apart.
  const auto* p = dynamic_cast<const CParamSmpM*>(object.get());
  return p ? fromSmpM(method, *p, out) : fail(kMsgArgumentTypeInvalid);
}

}  // namespace cvapi
