#pragma once
// Text encoding and text files.  Inside the system strings are UTF-8; files made
// by the Windows system may be Shift_JIS (CP932), so readers take a file's bytes
// as UTF-8 when they are valid UTF-8 and as CP932 otherwise.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Utf8Check.h"

namespace platform {

// isValidUtf8 (Utf8Check.h) over a whole file, read in blocks; false when the file
// cannot be read.
bool isValidUtf8File(const std::string& path);
// Conversions through iconv; characters that cannot be converted become "?".
std::string cp932ToUtf8(std::string_view bytes);
std::string utf8ToCp932(std::string_view text);
// The UTF-8 byte-order mark the bytes begin with, "" when they begin with
// none: a writer that keeps a file's bytes puts it back.
std::string_view utf8ByteOrderMark(std::string_view bytes);
// Bytes of a text file to UTF-8: a UTF-8 byte-order mark is dropped, bytes that
// are not valid UTF-8 are taken as CP932.
std::string decodeText(std::string_view bytes);
// The same for bytes the caller gives up: UTF-8 is kept without a copy.
std::string decodeOwnedText(std::string&& bytes);

// An input as a message quotes it: whole when it has at most `characters`
// characters, else its first ones and "..." (a byte that begins no UTF-8
// character counts as one), so that no message grows with its input.
std::string inputExcerpt(std::string_view text, size_t characters = 40);

// Splits at CR LF, LF or a lone CR.  A final line end does not make an empty
// last line.
std::vector<std::string> splitLines(std::string_view text);

std::optional<std::string> readFileBytes(const std::string& path);
// Whole file decoded to UTF-8; nullopt when it cannot be opened.
std::optional<std::string> readTextFile(const std::string& path);
std::optional<std::vector<std::string>> readTextLines(const std::string& path);

// Writes the whole file, every write and the close checked; false when
// any failed, the file's name and the reason written to standard error
// (platform/FileWrite.h gives the reason to a caller that tells the user).
bool writeFileBytes(const std::string& path, std::string_view bytes);
// Writes the bytes beside the file, flushed to disk, and renames them over
// it, so that the file is either the old one or the whole new one; false
// (the old file kept) when that fails.
bool replaceFileBytes(const std::string& path, std::string_view bytes);
// Every line followed by `eol` (CR LF by default, the form of project and
// shell files).
bool writeTextLines(const std::string& path, const std::vector<std::string>& lines,
                    std::string_view eol = "\r\n");

// Blank trimming as the Basic Trim does (spaces only) and a trim of blanks and tabs.
std::string trimBlanks(std::string_view s);
std::string trimSpace(std::string_view s);

}  // namespace platform
