#pragma once
// The engine's and the learning library's error texts are English: they are
// what automation clients read.  The module's windows show the same message
// in Japanese, from the module's string table.
#include <optional>
#include <string>

namespace cvmodule {

// The Japanese text of an engine or library message, its names and numbers
// kept; none when the text is not one of theirs.
std::optional<std::string> japaneseEngineText(const std::string& text);
// The text a window shows for an error's description: the Japanese text of
// an engine or library message, else the description itself.
std::string userText(const std::string& description);

}  // namespace cvmodule
