#pragma once
// dlopen flags for a solver library that must call its own functions: the
// plug-ins that hold the learners export calls of the same names (such as
// `svm_predict`), which must not take the place of the library's own inside
// it.  AddressSanitizer refuses RTLD_DEEPBIND, so its builds (the fuzz
// programs, which export no such calls) go without.
#include <dlfcn.h>

#include <initializer_list>

namespace learnkit {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KBX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KBX_ADDRESS_SANITIZER 1
#endif
#ifdef KBX_ADDRESS_SANITIZER
inline constexpr int kOwnSymbolsFlags = RTLD_NOW | RTLD_LOCAL;
#else
inline constexpr int kOwnSymbolsFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

// The first of the library's names that opens, its own symbols first; null
// when none does.
inline void* openOwnSymbols(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (void* library = ::dlopen(name, kOwnSymbolsFlags)) return library;
  return nullptr;
}

// fn is the library's function of that name (null when it has none).
template <class Fn>
void bindSymbol(void* library, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(::dlsym(library, name));
}

}  // namespace learnkit
