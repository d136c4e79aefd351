#pragma once
// The data sheets keep their paged rows under "<ROOTDIR>/temp/ds".  A
// program that knows no user root (an outside viewer started on its own)
// gives the library a home of its own first.
#include <cstdint>
#include <memory>
#include <string>

namespace dslib {

class DataSheet;

// Keeps the user root when one is known (platform::programRoot), else sets
// ROOTDIR to `fallback`; then makes "<root>/temp/ds".
void ensureRowStoreRoot(const std::string& fallback);

// A data-sheet file read whole, its rows paged within `workMemory` MB (500
// when not given) under that root; null when the file does not read.
std::unique_ptr<DataSheet> readPagedSheet(const std::string& path, int64_t workMemory, const std::string& fallback);

}  // namespace dslib
