#include "netmodule/settings/ModuleHome.h"

#include <cstdlib>

namespace cvmodule {
namespace {

std::string& currentHome() {
  static std::string home;
  return home;
}

}  // namespace

std::string moduleHomeFolder(const std::string& userDir) {
  if (const char* env = std::getenv("CVPRO_HOME"); env && *env) return env;
  std::string base = userDir;
  if (base.empty()) {
    const char* home = std::getenv("HOME");
    base = home && *home ? home : ".";
  }
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  if (base == "/") base.clear();  // "/.corvane module" is still below the root
  return base + "/.corvane module";
}

std::string homePath() {
  return currentHome().empty() ? moduleHomeFolder("") : currentHome();
}

void setHomePath(const std::string& folder) { currentHome() = folder; }

std::string cutAtCharacter(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t n = maxBytes;
  // step back over UTF-8 continuation bytes to the start of the cut character
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace cvmodule
