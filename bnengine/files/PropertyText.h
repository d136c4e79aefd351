#pragma once
// The text of a PROPERTY element of a network file: "key = value".  A key
// holding "=" or starting with a backslash, or a key or value with blanks or
// tabs at an end, or a control character anywhere, would not read back from
// that form; such a property is written escaped: a backslash first, then key
// and value with "\\" for a backslash, "\=" for "=", "\s" for a blank, "\t"
// for a tab and "\xHH" for another control character, joined by " = ".
// Every other text is read as the engine always read it.
#include <string>
#include <utility>

namespace bn {

std::string propertyText(const std::string& key, const std::string& value);
// Key and value of a property text; std::invalid_argument
// "PROPERTY <text> is wrong format." without an "=" (a long text quoted by
// its first characters).
std::pair<std::string, std::string> parseProperty(const std::string& text);

}  // namespace bn
