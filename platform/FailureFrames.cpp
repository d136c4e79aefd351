/*
 * Builds a message in one pass over its frame, copying the text between marks.
 */
#include "platform/FailureFrames.h"

namespace platform {

std::string fillFrame(std::string_view frame, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(frame.size());
  const std::string_view* value = values.begin();
  size_t from = 0;
  for (size_t at = frame.find("{}"); at != std::string_view::npos && value != values.end();
       at = frame.find("{}", from)) {
    out.append(frame, from, at - from);
    out.append(*value++);
    // The search goes on in the frame, so "{}" inside a value stays.
    from = at + 2;
  }
  out.append(frame, from);
  return out;
}

}  // namespace platform
