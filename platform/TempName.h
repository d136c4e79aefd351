#pragma once
// GetTempFileName as the callers rely on it: folder + up to three characters of
// the prefix + a hexadecimal number + ".tmp".  With unique 0 a number is drawn
// that names no existing file and the empty file is created; otherwise the name
// is made from `unique` and no file is created.
#include <string>

namespace platform {

// Returns the full name, or empty when the folder does not exist or no
// name could be made.
std::string getTempFileName(const std::string& folder, const std::string& prefix,
                            unsigned unique = 0);

}  // namespace platform
