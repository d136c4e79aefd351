/*
 * Converts a property between its key and value and the single text stored in a network file.
 * propertyText picks the plain form unless that would not read back, and marks the escaped form
 * with a leading backslash; parseProperty looks at that first character to choose how to read. The
 * rules in needsEscape, escaped and unescaped therefore have to change together.
 */
#include "bnengine/files/PropertyText.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "platform/Encoding.h"

namespace bn {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

bool needsEscape(const std::string& key, const std::string& value) {
  const auto outerBlank = [](const std::string& t) { return !t.empty() && (blank(t.front()) || blank(t.back())); };
  const auto control = [](const std::string& t) {
    for (unsigned char c : t)
      if (c < 0x20 || c == 0x7F) return true;
    return false;
  };
  // An "=" in the value needs no escape, because reading cuts at the first one. A key starting
  // with a backslash would be mistaken for the escaped form.
  return key.find('=') != std::string::npos || outerBlank(key) || outerBlank(value) ||
         (!key.empty() && key.front() == '\\') || control(key) || control(value);
}

// Blanks inside the text are escaped as well as outer ones. Key "a=b" with value "c " is stored as
// \a\=b = c\s.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '=': out += "\\="; break;
      case ' ': out += "\\s"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    // Without two hexadecimal digits after it, the x is treated like any other escaped character
    // and only the backslash is dropped.
    if (c == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
      continue;
    }
    out += c == 's' ? ' ' : c == 't' ? '\t' : c;
  }
  return out;
}

std::invalid_argument wrongFormat(const std::string& text) {
  return std::invalid_argument("PROPERTY " + platform::inputExcerpt(text) + " is wrong format.");
}

}  // namespace

std::string propertyText(const std::string& key, const std::string& value) {
  if (!needsEscape(key, value)) return key + " = " + value;
  return "\\" + escaped(key) + " = " + escaped(value);
}

std::pair<std::string, std::string> parseProperty(const std::string& text) {
  if (!text.empty() && text.front() == '\\') {
    // The first "=" that no backslash escapes parts key and value.
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] == '\\') {
        ++i;
        continue;
      }
      // Trimming comes before unescaping: it removes the blanks around the separator, while outer
      // blanks of the value are still \s and survive.
      if (text[i] == '=')
        return {unescaped(platform::trimSpace(text.substr(1, i - 1))), unescaped(platform::trimSpace(text.substr(i + 1)))};
    }
    throw wrongFormat(text);
  }
  // Cut at the first "=", without the blanks and tabs around key and value.
  // Double quotes are kept: the engine's trim would cut a value holding a
  // double quote at its last one.
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) throw wrongFormat(text);
  return {platform::trimSpace(text.substr(0, eq)), platform::trimSpace(text.substr(eq + 1))};
}

}  // namespace bn
