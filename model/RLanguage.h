#pragma once
// Names and texts as they enter R statements: only a syntactic R name is
// used as an object name, and every text (a path above all) travels as an
// escaped R string literal.
#include <string>

namespace rlang {

// A syntactic R name: ASCII letters, digits, "." and "_", starting with a
// letter or "." (not "." and a digit), and no reserved word.
bool isSyntacticName(const std::string& name);
// The text as an R (and S) string literal in double quotes: backslash, quote
// and control characters escaped.
std::string stringLiteral(const std::string& text);

}  // namespace rlang
