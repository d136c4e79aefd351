#pragma once
// A large block about to be written whole (a vector's storage after its
// reserve): huge pages are asked for and its pages taken in one call rather
// than one fault at a time.  Smaller blocks are left alone.
#include <cstdint>

namespace dslib {

void prepareLargeFill(void* data, int64_t bytes);

}  // namespace dslib
