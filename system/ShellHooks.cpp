#include "system/ShellHooks.h"

namespace shellHooks {

Hooks& hooks() {
  static Hooks h;
  return h;
}

void prtMessage(const std::string& text) {
  if (auto& f = hooks().prtMessage) f(text);
}

void writeDebugLine(const std::string& text) {
  if (auto& f = hooks().writeDebugLine) f(text);
}

void writeDebugLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) writeDebugLine(l);
}

}  // namespace shellHooks
