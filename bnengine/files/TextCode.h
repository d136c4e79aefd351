#pragma once
// Conversions between Japanese code-page text (code page 932, Shift_JIS as
// Windows has it), UTF-16 in the machine's byte order, and UTF-8.  The code
// page goes through iconv.
#include <string>
#include <string_view>

namespace bn::TextCode {

// Code-page bytes to UTF-16; bytes that are not code-page text become U+FFFD.
std::u16string multibyteToUtf16(std::string_view text);
// UTF-16 to code-page bytes.  A leading byte-order mark (0xFEFF or 0xFFFE) is
// skipped; a character without a code-page form becomes one blank.
std::string utf16ToMultibyte(std::u16string_view text);
// One to three bytes a unit; a surrogate pair becomes one four-byte character.
std::string utf16ToUtf8(std::u16string_view text);
// By lead byte, continuation bytes taken as they come; a four-byte character
// becomes a surrogate pair; a character cut off by the end of the input is dropped.
std::u16string utf8ToUtf16(std::string_view text);
std::string multibyteToUtf8(std::string_view text);
std::string utf8ToMultibyte(std::string_view text);
inline std::string utf8ToMultibyteString(std::string_view text) { return utf8ToMultibyte(text); }
// UTF-8 to code-page bytes for the content of an XML element: a character
// without a code-page form, or whose code-page bytes read back as another
// character, is written as a numeric character reference, so that it reads
// back unchanged.
std::string utf8ToMultibyteXml(std::string_view text);

}  // namespace bn::TextCode
