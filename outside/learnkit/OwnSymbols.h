#pragma once
// dlopen flags for a solver library that must call its own functions: the
// plug-ins that hold the learners export calls of the same names (such as
// `svm_predict`), which must not take the place of the library's own inside
// it.  AddressSanitizer refuses RTLD_DEEPBIND, so its builds (the fuzz
// programs, which export no such calls) go without.
#include <dlfcn.h>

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

}  // namespace learnkit
