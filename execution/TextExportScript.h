#pragma once
// The script that writes a data-sheet file as text through the script
// engine: read the binary file, write it with the separator, the number
// format and the quote and header choices.  The paths, the separator and
// the format stand in the script as texts of its language; when one holds a
// line end, which no text of the language holds, all four are read from an
// arguments file (comma-separated, each field quoted) instead.
#include <string>

namespace execution {

struct TextExportRequest {
  std::string qdtPath, textPath, separator, precision;
  bool quote = false;
  bool header = true;
};

struct TextExportScript {
  std::string script;
  // The arguments file's content; empty when the script needs none.
  std::string arguments;
};

// The script for the request; argumentsFile is the file the script reads
// the arguments from when it needs one (the caller writes `arguments` there).
TextExportScript textExportScript(const TextExportRequest& request, const std::string& argumentsFile);

}  // namespace execution
