#pragma once
// Reading a whole text file.
#include <string>

namespace cvmodule::FSOHelper {

// The whole text of the file; a missing file is made empty when create is
// true.  Every error gives "".
std::string readTextFile(const std::string& path, bool create = false);

}  // namespace cvmodule::FSOHelper
