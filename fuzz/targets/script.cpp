// The script language's syntax check, as the script engine's check entry
// runs it on a script file: a script it refuses gets its message in the
// answer file.
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "outside/norvex/Engine.h"

KBX_FUZZ_TARGET(script) {
  const std::string path =
      kbxfuzz::writeInput("script.txt", {reinterpret_cast<const char*>(data), size});
  int16_t flag = -1;
  norvex::exprParse(&flag, nullptr, nullptr, path.c_str(), "", nullptr);
  if (flag != 0 && flag != 1) __builtin_trap();
  return 0;
}
