#pragma once
// String replacement, running a command and waiting, and the user's system
// parameters with the number format derived from them.
#include <string>

namespace modOthers {

// Every occurrence of find (exact, left to right, not overlapping) replaced;
// an empty find leaves the text unchanged.
std::string replaceString(const std::string& text, const std::string& find,
                          const std::string& repl);
std::string replaceBackslash(const std::string& text, const std::string& repl);
// Starts the command line and waits without time limit; throws
// std::runtime_error when it cannot be started.  Returns the exit code.
// windowStyle 0 starts it hidden (no window exists on this platform either way).
int shellAndWait(const std::string& commandLine, int windowStyle);
// Reads systemUserRoot + "/sysParameters.txt" into serverGlobals.
void readSysParameters();
// "%.<numberDecimals>f", or "e" in the exponent form: the user's format
// for numbers people read.  Never for a file a program reads back, which
// takes every real in its shortest exact text (platform::realText).
std::string formatNumber();

}  // namespace modOthers
