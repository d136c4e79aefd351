#pragma once
// Cutting and replacing in strings.  The "cut..." forms change the string
// given to them, the "get..." forms give a changed copy.  Separators and
// tokens are one character long in use; a string stays unchanged when its
// separator does not occur.
#include <string>

namespace cvmodule::StringManager {

bool isEmptyStr(const std::string& text);
// Removes the token from the end of the text as long as the text ends with it.
void trimRightToken(std::string& text, const std::string& token);
void cutAfterFirst(std::string& text, const std::string& separator);
std::string getRightOfFirst(std::string text, const std::string& separator);
void cutBeforeLast(std::string& text, const std::string& separator);
std::string getLeftOfLast(std::string text, const std::string& separator);
void cutAfterLast(std::string& text, const std::string& separator);
std::string getRightOfLast(std::string text, const std::string& separator);
void cutBeforeFirst(std::string& text, const std::string& separator);
// Replaces the NUL-separated tokens of `from` by the tokens of `to` with the
// same index, walking the text once from its start; lists that do not pair
// up (or hold an empty from-token) leave the text unchanged.
void replaceTokensInPlace(std::string& text, const std::string& from, const std::string& to);
std::string replaceTokens(std::string text, const std::string& from, const std::string& to);

}  // namespace cvmodule::StringManager
