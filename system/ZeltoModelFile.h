#pragma once
// The Sabrel model file of an optimisation-model node ("model.sbm"): the
// model text followed by one line end.  Reading gives the text without that
// line end and remembers the file's line-end form and encoding, so that a
// file that is read and written again stays the same byte for byte.
#include <optional>
#include <string>

namespace zeltomodel {

struct ModelText {
  std::string body;           // UTF-8, lines separated by "\n"
  std::string lineEnd = "\n";  // "\r\n" for a file written with CR LF
  bool cp932 = false;          // the file was Shift_JIS (not valid UTF-8)
};

// nullopt when the file does not exist or cannot be read.
std::optional<ModelText> readModelFile(const std::string& path);
// The body (lines separated by "\n") in the given form, followed by one line
// end; false when the file cannot be written.
bool writeModelFile(const std::string& path, const ModelText& text);

}  // namespace zeltomodel
