#pragma once
// The text-reform tool "prjTextReform.clsStart": it rewrites a delimited
// text file into a rectangular comma-separated file (the text-format
// operation "purify contents": quotes resolved, the delimiter turned into
// commas, commas inside texts replaced, short lines filled, long lines cut)
// in a new file of the temp folder.
//   loadObject(command folder, temp folder, file): asks the delimiter, the
//     replacement of commas inside texts and the trimming in a small window,
//     then rewrites;
//   doRewrite(command folder, temp folder, file): the same with ",", "，"
//     and trimming, without a window;
//   result_produced: True when a rewritten file was made; result_file: its
//     path.
#include <functional>
#include <optional>
#include <string>

namespace textreform {

inline constexpr const char* kProgId = "prjTextReform.clsStart";

struct ReformOptions {
  char delimiter = ',';
  std::string replacement = "，";  // put for a comma inside a text
  bool trim = true;
};

// Rewrites `file` into a new file of `tempFolder`; its path, or nullopt
// when the file cannot be read or written.
std::optional<std::string> rewrite(const std::string& tempFolder, const std::string& file, const ReformOptions& o);

// Asks the options for loadObject; nullopt when the user cancels.  Not set:
// the options of doRewrite.
using OptionsPrompt = std::function<std::optional<ReformOptions>(const std::string& file)>;
void setOptionsPrompt(OptionsPrompt prompt);

// Makes the class creatable by its ProgID in this process.
void registerTextReform();

}  // namespace textreform
