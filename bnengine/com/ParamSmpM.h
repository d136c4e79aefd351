#pragma once
// The parameter object of the sampling methods, stratified sampling and
// Markov-chain Monte Carlo (coclass ParamSmpM).
#include "bnengine/com/ApproxParam.h"

namespace cvapi {

class CParamSmpM : public ApproxParam {
 public:
  CParamSmpM() : ApproxParam(kParamSmpMClass) {}
};

}  // namespace cvapi
