// The exports of the script-engine library, looked up by name.
#include "outside/norvex/Engine.h"

extern "C" {

// C linkage keeps the symbol unmangled, so a lookup by name finds it but cannot check the
// parameter types: callers must match this list exactly.
__attribute__((visibility("default"))) void exprEval(int16_t* flag, double* dbl, intptr_t* argv,
                                                     const char* script, const char* names,
                                                     dslib::KbxRunStatus* status) {
  // The norvex:: qualifier matters: unqualified, the call would recurse into this wrapper.
  norvex::exprEval(flag, dbl, argv, script, names, status);
}

// Same parameter list as exprEval, so one function pointer type fits both.
__attribute__((visibility("default"))) void exprParse(int16_t* flag, double* dbl, intptr_t* argv,
                                                      const char* script, const char* names,
                                                      dslib::KbxRunStatus* status) {
  norvex::exprParse(flag, dbl, argv, script, names, status);
}
}
