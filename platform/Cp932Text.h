#pragma once
// CP932 bytes to UTF-8 as cp932ToUtf8 converts them (platform/Encoding.h),
// but a byte that is no character becomes `bad` instead of "?", so that a
// reader can tell where the source could not be read.
#include <string>
#include <string_view>

namespace platform {

std::string cp932ToUtf8With(std::string_view bytes, std::string_view bad);
// UTF-8 bytes with each byte that begins no valid sequence replaced by `bad`.
std::string utf8With(std::string_view bytes, std::string_view bad);

}  // namespace platform
