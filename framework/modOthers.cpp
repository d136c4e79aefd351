/*
 * Gives the framework text replacement, a blocking command start and the user's parameters.
 * readSysParameters fills serverGlobals from a file read strictly by line position, and
 * formatNumber builds its format from two of those values, so it reflects the file only after that
 * reading.
 */
#include "framework/modOthers.h"

#include <stdexcept>

#include "framework/ServerGlobals.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "platform/Process.h"

namespace modOthers {

std::string replaceString(const std::string& text, const std::string& find,
                          const std::string& repl) {
  // An empty find would match at every position without moving start, and the loop would not end.
  if (find.empty()) return text;
  std::string out;
  size_t start = 0;
  while (true) {
    size_t p = text.find(find, start);
    if (p == std::string::npos) break;
    out.append(text, start, p - start);
    out += repl;
    // The search goes on in the source text behind the match, so inserted text is not searched
    // again: "aaa" with "aa" replaced by "b" gives "ba".
    start = p + find.size();
  }
  out.append(text, start, std::string::npos);
  return out;
}

std::string replaceBackslash(const std::string& text, const std::string& repl) {
  return replaceString(text, "\\", repl);
}

int shellAndWait(const std::string& commandLine, int windowStyle) {
  platform::process::StartOptions o;
  o.hidden = windowStyle == 0;
  long pid = platform::process::startCommandLine(commandLine, o);
  if (pid < 0) throw std::runtime_error("cannot start: " + commandLine);
  // A wait that yields no exit code is reported as -1.
  return platform::process::wait(pid).value_or(-1);
}

void readSysParameters() {
  using namespace serverGlobals;
  // These values stand when the file is missing, and for each field from the first unreadable line
  // on.
  maxWorkMemory = 100000000;
  numberDecimals = 6;
  numberFormatExponent = 0;
  messageMaxChars = 10000;
  maxOpenProjects = 5;

  auto lines = platform::readTextLines(systemUserRoot + "/sysParameters.txt");
  if (!lines) return;
  size_t next = 0;
  // Hands out the lines in order and null past the end; each call uses up a line, so the order of
  // the calls below is the file's layout.
  auto line = [&]() -> const std::string* {
    return next < lines->size() ? &(*lines)[next++] : nullptr;
  };
  auto readLong = [&](int32_t& field) {
    const std::string* l = line();
    auto v = l ? platform::parseLong(*l) : std::nullopt;
    if (v) field = *v;
    return v.has_value();
  };
  auto readInteger = [&](auto& field) {
    const std::string* l = line();
    auto v = l ? platform::parseInteger(*l) : std::nullopt;
    if (v) field = *v;
    return v.has_value();
  };
  // Lines 4 and 5 are read as the 32-bit values the workbench writes there,
  // so that a limit above 32767 does not end the reading before the flags.
  if (!readLong(maxWorkMemory) || !readInteger(numberDecimals) ||
      !readInteger(numberFormatExponent) || !readLong(messageMaxChars) ||
      !readLong(maxOpenProjects))
    return;
  if (!line() || !line()) return;  // lines 6 and 7: not used here
  // The flag defaults are set only once seven lines were there; a shorter file leaves the flags as
  // they were before the call.
  dataViewOnTop = 1;
  beepAtRunEnd = 0;
  messageLogOn = 0;
  dataViewSummary = 1;
  messageTimeStamp = 1;
  for (int16_t* flag : {&dataViewOnTop, &beepAtRunEnd, &messageLogOn, &dataViewSummary,
                        &messageTimeStamp})
    if (!readInteger(*flag)) return;
}

std::string formatNumber() {
  // With the defaults 6 and 0 this gives "%.6f"; any exponent setting other than 0 gives "%.6e".
  return "%." + std::to_string(serverGlobals::numberDecimals) +
         (serverGlobals::numberFormatExponent == 0 ? "f" : "e");
}

}  // namespace modOthers
