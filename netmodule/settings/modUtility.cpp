/*
 * Helpers that keep no state between calls, for text templates, child programs, number texts,
 * files and paths. Number checks meet in parseNumber: isInteger and isValidNumber first convert
 * through it and then test the range. Input that a helper refuses gives an empty string, 0 or
 * false, so callers must test the result where it matters.
 */
#include "netmodule/settings/modUtility.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "platform/Process.h"
#include "platform/ProgramRun.h"
#include "platform/RealText.h"

namespace cvmodule::modUtility {
namespace {

constexpr size_t kFormatBuffer = 1024;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

int32_t maxLong(int32_t a, int32_t b) { return a >= b ? a : b; }
int32_t minLong(int32_t a, int32_t b) { return a <= b ? a : b; }

// Works in one pass, so a percent sign inside an inserted text is not expanded again. A lone % at
// the very end of the template is kept as it is.
std::string formatMsg(const std::string& templ, const std::vector<std::string>& texts) {
  std::string out;
  for (size_t i = 0; i < templ.size(); ++i) {
    const char c = templ[i];
    if (c != '%' || i + 1 >= templ.size()) {
      out += c;
      continue;
    }
    const char next = templ[i + 1];
    if (std::isdigit(static_cast<unsigned char>(next))) {
      int number = next - '0';
      size_t used = 1;
      // A second digit always belongs to the number: "%10" is the tenth text, never the first one
      // followed by "0", and "%123" is the twelfth followed by "3".
      if (i + 2 < templ.size() && std::isdigit(static_cast<unsigned char>(templ[i + 2]))) {
        number = number * 10 + (templ[i + 2] - '0');
        used = 2;
      }
      // "%00" ends the output as well, while "%01" is the first text.
      if (number == 0) break;  // %0 ends the output
      if (static_cast<size_t>(number) > texts.size()) return {};
      out += texts[number - 1];
      i += used;
    } else if (next == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += next;  // %% and the other escaped characters stand for themselves
      ++i;
    }
    if (out.size() > kFormatBuffer) return {};
  }
  // Plain characters skip the check inside the loop through continue, so the length is tested once
  // more here.
  return out.size() > kFormatBuffer ? std::string() : out;
}

int32_t shellAndWait(const std::string& program, const std::string& arguments,
                     const std::string& folder) {
  platform::process::StartOptions options;
  options.hidden = true;
  options.workingFolder = folder;
  // Only the program is quoted; the arguments go in as given, so the caller must quote those that
  // hold blanks.
  const long pid =
      platform::process::startCommandLine(platform::process::quoteArgument(program) + " " + arguments, options);
  if (pid < 0) return 0;
  // The exit code is not passed on: 1 says that the wait gave a result, not that the program
  // succeeded.
  return platform::process::wait(pid).has_value() ? 1 : 0;
}

int32_t addTo(int32_t& variable, int32_t n) {
  variable += n;
  return variable;
}

bool isInteger(const std::string& text) {
  double v = 0;
  if (!parseNumber(text, v)) return false;
  // Ties go to the even number in the default rounding mode: "32767.5" becomes 32768 and is
  // refused, while "-32768.5" becomes -32768 and passes.
  const double r = std::nearbyint(v);  // banker's rounding, as the conversion rounds
  return r >= -32768.0 && r <= 32767.0;
}

std::string encloseStr(const std::string& text, const std::string& quote) {
  return quote + text + quote;
}

std::string formatPicture(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  // Half away from zero, as the picture formatting rounds.
  const double scale = std::pow(10.0, decimals);
  // Rounded before printing because printf-style output rounds an exact tie to even: 0.125 with 2
  // decimals is 12.5, then 13, then 0.13, where printing alone would give 0.12.
  const double rounded = std::round(value * scale) / scale;
  std::string text = platform::printfRealText(rounded, 'f', decimals);
  // The point must be there before zeros are stripped, since it stops the loop: 10 becomes "10."
  // and not "1".
  if (text.find('.') == std::string::npos) text += '.';
  while (text.back() == '0') text.pop_back();
  // A small negative value can round to minus zero, as -0.001 does with 2 decimals.
  if (text == "-0.") text = "0.";
  return text;
}

void writeTextFile(const std::string& path, const std::string& text, bool create) {
  if (!create && !platform::fileExists(path)) return;
  platform::writeFileBytes(path, text);
}

int32_t countLines(const std::string& path) {
  const auto bytes = platform::readFileBytes(path);
  if (!bytes) return 0;
  return static_cast<int32_t>(platform::splitLines(*bytes).size());
}

std::string removeExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string getExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string replaceQdtExtension(const std::string& path, const std::string& extension) {
  const bool qdt = platform::lowerAscii(getExtension(path)) == "qdt" && getFileNamePart(path).find('.') != std::string::npos;
  return (qdt ? removeExtension(path) : path) + extension;
}

std::string getFolderPart(const std::string& path) {
  std::string t = platform::trimBlanks(path);
  if (t.find('.') == std::string::npos) {
    // The added separator follows the path's own style: "C:\data" gets a backslash; a path with
    // "/", with both kinds or with none gets "/".
    const bool backslashes = t.find('\\') != std::string::npos && t.find('/') == std::string::npos;
    if (t.empty() || !isSeparator(t.back())) t += backslashes ? '\\' : '/';
  }
  const std::string name = platform::fileNameOf(t);
  if (name.size() < t.size()) return t.substr(0, t.size() - name.size());
  // With no separator, a drive prefix still counts as the folder: "C:a.txt" gives "C:", and
  // getFileNamePart gives "a.txt".
  const size_t colon = t.find(':');
  return colon == std::string::npos ? t : t.substr(0, colon + 1);
}

std::string getFileNamePart(const std::string& path) {
  const std::string t = platform::trimBlanks(path);
  const std::string name = platform::fileNameOf(t);
  if (name.size() < t.size()) return name;
  const size_t colon = t.find(':');
  return colon == std::string::npos ? std::string() : t.substr(colon + 1);
}

bool fileExists(const std::string& path) { return !path.empty() && platform::pathExists(path); }

bool parseNumber(const std::string& text, double& value) {
  const std::string t = platform::trimSpace(text);
  if (t.empty()) return false;
  // strtod alone would also take "inf", "nan" and hexadecimal text; this filter keeps them out.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
          c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  // Text left over, as in "1-2" or "1e", fails the end test, and "1e999" overflows to infinity and
  // fails the other. The output value may have been overwritten even when the result is false.
  return end == t.c_str() + t.size() && std::isfinite(value);
}

bool isValidNumber(const std::string& text, const std::string& lower, const std::string& upper,
                   const std::string& kind) {
  double v = 0;
  if (!parseNumber(text, v)) return false;
  if (kind == "int" && text.find('.') != std::string::npos) return false;
  double bound = 0;
  // A bound that is given but not numeric makes the result false; it does not count as no bound.
  if (!lower.empty() && (!parseNumber(lower, bound) || v < bound)) return false;
  if (!upper.empty() && (!parseNumber(upper, bound) || v > bound)) return false;
  return true;
}

}  // namespace cvmodule::modUtility
