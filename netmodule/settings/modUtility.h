#pragma once
// Free functions every part of the network module uses: numbers, message
// formatting, running a program and waiting, files and paths, and number
// validation.  Paths keep their letter case and may use "/" or "\".
#include <cstdint>
#include <string>
#include <vector>

namespace cvmodule::modUtility {

int32_t maxLong(int32_t a, int32_t b);
int32_t minLong(int32_t a, int32_t b);

// Fills a message template: %1 to %99 take texts[0] to texts[98], %n is a
// CR LF line break and %% a percent sign; line breaks of the template stay.
// A numbered insert with no text, or a result over 1,024 bytes, gives "".
std::string formatMsg(const std::string& templ, const std::vector<std::string>& texts = {});

// Runs `"program" arguments` in `folder` (the current folder when empty) and
// waits for its end.  Nonzero when the program was started and waited for.
// The caller's current folder is never changed.
int32_t shellAndWait(const std::string& program, const std::string& arguments,
                     const std::string& folder);

int32_t addTo(int32_t& variable, int32_t n);
// True when the text converts to a 16-bit integer (blanks around allowed,
// a fraction rounded as the conversion does).
bool isInteger(const std::string& text);
std::string encloseStr(const std::string& text, const std::string& quote);

// A number in the picture "0." followed by `decimals` "#": at least one
// integer digit, at most `decimals` decimals rounded, no trailing zeros, and
// the point kept after a whole number (1 gives "1.").
std::string formatPicture(double value, int decimals);

// Replaces the file's content by the text; a missing file is made only when
// create is true.  Errors are ignored.
void writeTextFile(const std::string& path, const std::string& text, bool create);
// Lines that reading the file line by line yields; 0 when it does not exist.
int32_t countLines(const std::string& path);

std::string removeExtension(const std::string& path);
std::string getExtension(const std::string& path);
// The path with a ".qdt" extension (any letter case) replaced by the one
// given (".csv", ".mod"); a path with another extension, or with none, gets it
// appended.  Folders that hold "qdt" in their names stay as they are.
std::string replaceQdtExtension(const std::string& path, const std::string& extension);
// The folder of a path, its separator kept at the end; a path without a "."
// is taken as a folder.
std::string getFolderPart(const std::string& path);
// The file name after the last separator ("" for a folder path).
std::string getFileNamePart(const std::string& path);
// True for an existing file or folder.
bool fileExists(const std::string& path);

// True when the text is numeric, holds no "." for kind "int", and lies within
// the bounds that are given (texts; empty means no bound; both inclusive).
bool isValidNumber(const std::string& text, const std::string& lower, const std::string& upper,
                   const std::string& kind);
// The numeric-text test: the value when the whole text (blanks around
// allowed) reads as a decimal number.
bool parseNumber(const std::string& text, double& value);

}  // namespace cvmodule::modUtility
