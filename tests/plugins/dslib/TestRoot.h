#pragma once
// A user work folder for the tests: the user root (platform::programRoot) is
// "<scratch>/root" with its "temp/ds" folder.
#include <string>
#include <vector>

namespace dslibtest {

std::string rootDir();
std::string tempDsDir();
// Files in "<root>/temp/ds" (names only).
std::vector<std::string> tempFiles();
std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& bytes);
std::string fixture(const std::string& name);

}  // namespace dslibtest
