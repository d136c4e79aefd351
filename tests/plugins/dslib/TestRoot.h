#pragma once
// A user work folder for the tests: the user root (platform::programRoot) is
// "<scratch>/root" with its "temp/ds" folder.
#include <string>
#include <vector>

#include "tests/support/ScratchFiles.h"

namespace dslibtest {

std::string rootDir();
std::string tempDsDir();
// Files in "<root>/temp/ds" (names only).
std::vector<std::string> tempFiles();
inline std::string readAll(const std::string& path) { return testsupport::readFile(path); }
inline void writeAll(const std::string& path, const std::string& bytes) { testsupport::writeFile(path, bytes); }
std::string fixture(const std::string& name);

}  // namespace dslibtest
