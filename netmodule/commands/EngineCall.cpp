#include "netmodule/commands/EngineCall.h"

#include "bnengine/com/ErrorInfo.h"
#include "netmodule/settings/modCVError.h"

namespace cvmodule {

void checkHr(cvapi::HRESULT hr) {
  std::optional<cvapi::ErrorInfo> info = cvapi::takeErrorInfo();
  if (cvapi::succeeded(hr)) return;
  if (!info || info->description.empty()) throw EngineError(hr, "Automation error", info ? info->source : "");
  throw EngineError(hr, info->description, info->source);
}

}  // namespace cvmodule
