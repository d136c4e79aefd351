// kbxEnvTest: sets an environment variable of the calling process.
#include <cstdint>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int32_t setEnvVariable(const char* name,
                                                                        const char* value) {
  if (!name || !*name) return 1;
  return ::setenv(name, value ? value : "", 1) == 0 ? 0 : 1;
}
