#pragma once
// Small text forms shared by the node classes.
#include <cstdint>
#include <istream>
#include <string>

class qelNode;

namespace nodeiotext {

// "<caption>(<n>).<output name>": a parent output as the node's tips show it.
std::string parentOutputLabel(int parentNumber, const qelNode& node, const std::string& outputName);

// A number as the Basic Print statement writes it: a blank before the digits
// of a non-negative number, the sign otherwise, and one blank after.
std::string printNumber(long long value);

// At most `limit` characters (UTF-8, never a character cut) of a text read
// from a file, for a message that quotes it; "…" marks a cut.
std::string excerpt(const std::string& text, size_t limit = 40);

// Whole-line integer as the readers of node blocks take it (blanks around the
// digits allowed); throws std::runtime_error when the text is no number, in
// the user's words.
long long parseNumberLine(const std::string& line);

// The next line of a block without its line end (CR LF or LF); throws
// std::runtime_error at the end of the stream.
std::string requireLine(std::istream& in);

}  // namespace nodeiotext
