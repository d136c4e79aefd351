#pragma once
// The data sheets keep their paged rows under "<ROOTDIR>/temp/ds".  A
// program that knows no user root (an outside viewer started on its own)
// gives the library a home of its own first.
#include <string>

namespace dslib {

// Keeps the user root when one is known (platform::programRoot), else sets
// ROOTDIR to `fallback`; then makes "<root>/temp/ds".
void ensureRowStoreRoot(const std::string& fallback);

}  // namespace dslib
