#pragma once
// The data-sheet library ends its hosting process when memory or its
// temporary area cannot be had: the node-run server runs every plug-in in its
// own process, so the workbench sees a run without a result file.
#include <string>

namespace dslib {

// Message box titled "Kobix Studio" with the text, then exit(status).
[[noreturn]] void fatalExit(const std::string& text, int status);

// "<text>\nKobix Studioの使用メモリサイズを小さくして下さい." and exit status 0.
[[noreturn]] void outOfMemoryExit(const std::string& firstLine);

}  // namespace dslib
