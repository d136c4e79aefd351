#pragma once
// Whether bytes are valid UTF-8, on their own: no conversion library, so
// that the smallest programs can tell too (Encoding.h gives the test to the
// others).
#include <cstddef>
#include <string_view>

namespace platform {

bool isValidUtf8(std::string_view bytes);
// The length of the valid UTF-8 sequence at s[i], 0 when none begins there.
size_t utf8SequenceLength(std::string_view s, size_t i);

}  // namespace platform
