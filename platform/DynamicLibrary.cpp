/*
 * Wraps dlopen, dlsym and dlclose around one owned handle, which open releases before loading
 * another library and the destructor releases last.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cctype>

#include "platform/Paths.h"
#include "platform/TextCase.h"

namespace platform {

std::string sharedLibraryFile(std::string_view name) {
  std::string p = toSlashPath(name);
  // A bare ".dll" is too short and stays; "lib/X.DLL" becomes "lib/X.so".
  if (p.size() > 4) {
    if (lowerAscii(p.substr(p.size() - 4)) == ".dll") p = p.substr(0, p.size() - 4) + ".so";
  }
  return p;
}

DynamicLibrary::~DynamicLibrary() { close(); }

bool DynamicLibrary::open(std::string_view name) {
  close();
  handle_ = ::dlopen(sharedLibraryFile(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

// Any older loader message is cleared first, so one pending afterwards comes from this lookup.
void* DynamicLibrary::symbol(const char* name) const {
  if (!handle_) return nullptr;
  ::dlerror();
  return ::dlsym(handle_, name);
}

void DynamicLibrary::close() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

std::string moduleFolder(const void* addr) {
  Dl_info info{};
  if (!::dladdr(addr, &info) || !info.dli_fname) return {};
  std::string file = info.dli_fname;
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return file.substr(0, slash + 1);
}

}  // namespace platform
