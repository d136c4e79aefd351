/*
 * Works on whole files, line by line: each call loads the lines afresh through lines(), and
 * nothing is kept between calls. sectionOf and keyOf tell the lines apart, and a flag remembers
 * whether the latest header matched the wanted section, so repeated sections read as one.
 * writeString copies the lines into a new list with its change made, then saves that list whole.
 */
#include "platform/Profile.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Encoding.h"
#include "platform/TextCase.h"

namespace platform::profile {
namespace {

bool sameName(std::string_view a, std::string_view b) { return equalsNoCase(a, b); }

// Section header text of a line, or nullopt.
std::optional<std::string> sectionOf(const std::string& line) {
  std::string t = trimSpace(line);
  if (t.size() >= 2 && t.front() == '[') {
    // Text after the bracket is ignored: "[ A ] x" gives "A". Without a closing bracket the line
    // is no header.
    auto close = t.find(']');
    if (close != std::string::npos) return trimSpace(t.substr(1, close - 1));
  }
  return std::nullopt;
}

// Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". On false, key and value are
// left as they were.
bool keyOf(const std::string& line, std::string& key, std::string& value) {
  std::string t = trimSpace(line);
  if (t.empty() || t[0] == ';') return false;
  auto eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = trimSpace(t.substr(0, eq));
  value = trimSpace(t.substr(eq + 1));
  return true;
}

std::vector<std::string> lines(const std::string& file) {
  auto l = readTextLines(file);
  return l ? *l : std::vector<std::string>{};
}

}  // namespace

std::string getString(const std::string& section, const std::string& key,
                      const std::string& defaultValue, const std::string& file,
                      size_t bufferSize) {
  std::string result = defaultValue;
  bool in = false;
  for (const auto& line : lines(file)) {
    if (auto s = sectionOf(line)) {
      in = sameName(*s, section);
      continue;
    }
    std::string k, v;
    if (in && keyOf(line, k, v) && sameName(k, key)) {
      // The size test leaves a lone quote, which is both front and back, as it stands.
      if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') ||
                            (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
      result = v;
      break;
    }
  }
  // Must come first, as bufferSize - 1 would wrap round for zero. The default is cut as well.
  if (bufferSize == 0) return {};
  if (result.size() > bufferSize - 1) result.resize(bufferSize - 1);
  return result;
}

int getInt(const std::string& section, const std::string& key, int defaultValue,
           const std::string& file) {
  std::string v = getString(section, key, "", file);
  // A missing key and an empty value look the same here. Text without a leading number gives 0,
  // not the default.
  if (v.empty()) return defaultValue;
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

std::vector<std::string> sectionNames(const std::string& file) {
  std::vector<std::string> names;
  for (const auto& line : lines(file))
    if (auto s = sectionOf(line)) names.push_back(*s);
  return names;
}

std::vector<std::string> keyNames(const std::string& section, const std::string& file) {
  std::vector<std::string> names;
  bool in = false;
  for (const auto& line : lines(file)) {
    if (auto s = sectionOf(line)) {
      in = sameName(*s, section);
      continue;
    }
    std::string k, v;
    if (in && keyOf(line, k, v)) names.push_back(k);
  }
  return names;
}

bool writeString(const std::string& section, const std::optional<std::string>& key,
                 const std::optional<std::string>& value, const std::string& file) {
  auto all = lines(file);
  std::vector<std::string> out;
  bool in = false, sectionFound = false, done = false;
  size_t sectionEnd = 0;  // index in out after the last line of the section
  for (const auto& line : all) {
    if (auto s = sectionOf(line)) {
      in = sameName(*s, section);
      if (in) sectionFound = true;
      if (in && !key) continue;  // drop the header of a deleted section
      out.push_back(line);
      if (in) sectionEnd = out.size();
      continue;
    }
    if (in) {
      if (!key) continue;
      std::string k, v;
      // Only the first match is replaced or dropped, and a replaced key keeps the file's own
      // spelling.
      if (!done && keyOf(line, k, v) && sameName(k, *key)) {
        done = true;
        if (value) out.push_back(k + "=" + *value);
        sectionEnd = out.size();
        continue;
      }
      out.push_back(line);
      // Blank lines do not move the insertion point: adding y=2 to "[A]", "x=1", "", "[B]" puts it
      // at index 2, before the blank line.
      if (!trimSpace(line).empty()) sectionEnd = out.size();
      continue;
    }
    out.push_back(line);
  }
  if (key && value && !done) {
    if (sectionFound) {
      out.insert(out.begin() + static_cast<long>(sectionEnd), *key + "=" + *value);
    } else {
      out.push_back("[" + section + "]");
      out.push_back(*key + "=" + *value);
    }
  }
  return writeTextLines(file, out, "\r\n");
}

}  // namespace platform::profile
