/*
 * Builds an R string literal in a single pass over the bytes.
 */
#include "platform/RText.h"

#include <cstdio>

namespace platform {

std::string rStringLiteral(std::string_view text) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes do not turn negative and pass for control characters.
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          // Three digits, so that a digit following in the text stays outside the escape.
          std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace platform
