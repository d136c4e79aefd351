#pragma once
// The error information of a failed call: set by the failing member on the
// calling thread, read (and taken) by the caller.  Each thread has its own.
#include <optional>
#include <string>
#include <string_view>

#include "bnengine/com/ComTypes.h"

namespace cvapi {

struct ErrorInfo {
  std::string source;       // "CVAPI." + coclass + ".1"
  std::string description;
  Guid iid;                 // the interface of the failed call
};

// Makes {source of clsid's class, text, iid} the thread's error information,
// replacing any earlier one.
void reportError(Guid clsid, std::string_view text, Guid iid);
// The thread's error information, which is then gone.
std::optional<ErrorInfo> takeErrorInfo();
// Drops the thread's error information.
void clearErrorInfo();

// The ProgID of a class: "CVAPI." + coclass + ".1".
std::string progId(const ComClass& cls);

}  // namespace cvapi
