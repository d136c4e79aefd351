/*
 * Carries a failure from a typed member to a late-bound caller: fail and failWithText leave a
 * description in the thread's error information, and check takes it out again and throws it with
 * the result code.
 */
#include "bnengine/com/ComObject.h"

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"

namespace cvapi {

namespace {

// The text a failure without error information is described by.
const char* plainText(HRESULT hr) {
  switch (hr) {
    case E_INVALIDARG: return "The parameter is incorrect.";
    case E_NOINTERFACE: return "No such interface supported.";
    case E_OUTOFMEMORY: return "Not enough memory.";
    default: return "Unspecified error.";
  }
}

}  // namespace

HRESULT ComObject::InterfaceSupportsErrorInfo(Guid iid) const { return iid == cls_.iid ? S_OK : S_FALSE; }

automation::Variant ComObject::invoke(std::string_view name, automation::CallKind kind,
                                      automation::Args& args) {
  clearErrorInfo();
  return Dispatch::invoke(name, kind, args);
}

HRESULT ComObject::fail(HRESULT hr, int id, std::initializer_list<std::string_view> args) const {
  return failWithText(hr, formatMessage(id, args));
}

HRESULT ComObject::failWithText(HRESULT hr, std::string_view text) const {
  reportError(cls_.clsid, text, cls_.iid);
  return hr;
}

void ComObject::check(HRESULT hr) {
  // S_FALSE is 1 and so counts as success here; negative codes go on to throw.
  if (succeeded(hr)) return;
  std::optional<ErrorInfo> info = takeErrorInfo();
  // A member that returned a code without reporting anything leaves no information, so the code
  // alone picks the text.
  throw automation::Error(hr, info ? info->description : plainText(hr));
}

}  // namespace cvapi
