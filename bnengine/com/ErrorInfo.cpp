/*
 * Keeps one optional error record per thread, which reportError overwrites and takeErrorInfo
 * empties.
 */
#include "bnengine/com/ErrorInfo.h"

namespace cvapi {

namespace {

thread_local std::optional<ErrorInfo> current;

}  // namespace

std::string progId(const ComClass& cls) { return "CVAPI." + std::string(cls.coclass) + ".1"; }

void reportError(Guid clsid, std::string_view text, Guid iid) {
  // Stays the source when clsid matches no class in the table.
  std::string source = "CVAPI";
  for (const ComClass* cls : kAllClasses)
    if (cls->clsid == clsid) source = progId(*cls);
  current = ErrorInfo{std::move(source), std::string(text), iid};
}

std::optional<ErrorInfo> takeErrorInfo() {
  std::optional<ErrorInfo> info = std::move(current);
  // A moved-from optional still counts as filled, so the reset is what empties it.
  current.reset();
  return info;
}

void clearErrorInfo() { current.reset(); }

}  // namespace cvapi
