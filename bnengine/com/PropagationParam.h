#pragma once
// Turns a propagation method and its Param argument into the engine's
// algorithm name and parameter set.  Param is a parameter object of the
// method's class (ParamSmpM for stratified sampling and the Markov chain,
// ParamLoopyBP for loopy propagation); anything that is no object stands for
// a new object of that class at its defaults.
#include <memory>
#include <string>

#include "bnengine/com/ComTypes.h"
#include "platform/automation/Variant.h"

namespace bn {
class AlgorithmParam;
}

namespace cvapi {

struct EngineParam {
  std::string algorithm;  // the factory's name
  std::unique_ptr<bn::AlgorithmParam> set;
};

// Failures are reported under the Network class: a method other than 1 to 3
// is error 113 ("eInferenceMethod") with a parameter object and error 105
// without one; an object of another class is error 105; an enumeration
// value out of range is error 113.  All E_INVALIDARG.
HRESULT toEngineParam(int32_t method, const automation::Variant& param, EngineParam* out);

}  // namespace cvapi
