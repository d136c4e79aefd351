#pragma once
// The client/server package for tests: the package-type file beside the test
// program, so such a program runs from a folder of its own.
#include <filesystem>
#include <string>

#include "system/Module2.h"

namespace testsupport {

inline void setClientServerPackage(bool on) {
  const std::string file = Module2::getPackageTypeFilePath();
  if (on)
    Module2::writePackageTypeFile(1, 0, file);
  else
    std::filesystem::remove(file);
  Module2::resetPackageTypeCache();
}

}  // namespace testsupport
