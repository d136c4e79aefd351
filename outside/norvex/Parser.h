#pragma once
// Reads script text into a syntax tree.  The text ends at the first line that
// begins with "##" (the parameter blocks that a script may carry at its end).
#include <stdexcept>
#include <string>

#include "outside/norvex/Ast.h"

namespace norvex {

// A fault in a script, with its 1-based line.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Throws ScriptError("構文エラー ...") for text that is not a script.
Program parseScript(const std::string& text);

// The script part of a file's text (before the first "##" line).
std::string scriptPart(const std::string& text);

}  // namespace norvex
