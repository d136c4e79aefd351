#pragma once
// Operations on delimited text files: normalising to a rectangular
// comma-separated file, checking field counts, adding a header, applying row
// corrections, splitting by columns or rows, appending rows, cutting out one
// column and copying the first lines.
//
// Files are UTF-8, or CP932 when their first bytes are not UTF-8; no byte of a
// multi-byte character is taken as a delimiter.  A line ends at LF (a CR
// before it belongs to the line end); lines are written with CR LF.
#include <functional>
#include <string>
#include <string_view>

namespace textformat {

enum class Encoding { Utf8, Cp932 };

// Reports a message about a file: (message text, file path).
using Reporter = std::function<void(const std::string& text, const std::string& file)>;

// Bytes of the character starting at s[i] (at least 1).
size_t charLength(std::string_view s, size_t i, Encoding encoding);
// 0 for an empty line, else the number of delimiters + 1.
int fieldCount(std::string_view line, char delim, Encoding encoding);
// Leading blanks, tabs and full-width blanks and trailing blanks and
// full-width blanks removed.
std::string trimField(std::string_view field, Encoding encoding);
// UTF-8 when the first bytes of the file are UTF-8 (a cut character at the
// end of the sample allowed), else CP932.
Encoding detectEncoding(std::string_view sample);

int purifyContents(const std::string& in, const std::string& out, char delim, char repl, bool trim,
                   const Reporter& report);
int getInformation(const std::string& in, const std::string& out, char delim, const Reporter& report);
// headerFile empty: the header A1 .. AW.
int addHeader(const std::string& in, const std::string& headerFile, const std::string& out,
              const Reporter& report);
int splitInColumn(const std::string& in, const std::string& outBase, int columnsPerFile,
                  const Reporter& report);
int splitInRow(const std::string& in, const std::string& outBase, int rowsPerFile, const Reporter& report);
int rowAppend(const std::string& target, const std::string& source, const Reporter& report);
int getOneCol(const std::string& in, const std::string& out, const std::string& rest, int column,
              const Reporter& report);
int readOneBlock(const std::string& in, const std::string& out, int lines);
// Copies in to out with the rows of the correction file ("row=%d" and the new
// text) in place; rows are numbered as getInformation numbers them.
int teisei(const std::string& in, const std::string& out, const std::string& corrections,
           const Reporter& report);
// Copies in to copy (the first line of headerFile in place of the first line
// when useHeader), then purifies copy back into in.
int formatProcessX(const std::string& in, char delim, char repl, bool trim, const std::string& headerFile,
                   bool useHeader, const std::string& copy, const Reporter& report);
// The first lines of in (up to 150,000,000 characters) to "<out>.header",
// then getInformation.
int getInformationX(const std::string& in, const std::string& out, char delim, const Reporter& report);

}  // namespace textformat
