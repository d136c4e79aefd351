#pragma once
// The data sheets keep their paged rows under "<ROOTDIR>/temp/ds".  A
// program started without ROOTDIR (an outside viewer) gives the library a
// home of its own first.
#include <string>

namespace dslib {

// Keeps ROOTDIR when it is set, else sets it to `fallback`; then makes
// "<root>/temp/ds".
void ensureRowStoreRoot(const std::string& fallback);

}  // namespace dslib
