/*
 * Shows the message first, then flushes open streams and ends the process; the out-of-memory exit
 * takes the same path with status 0.
 */
#include "plugins/dslib/Fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/MsgBox.h"

namespace dslib {

void fatalExit(const std::string& text, int status) {
  platform::msgBox(text, platform::vbOKOnly | platform::vbCritical, "Kobix Studio");
  std::fflush(nullptr);
  std::exit(status);
}

void outOfMemoryExit(const std::string& firstLine) {
  fatalExit(firstLine + "\nKobix Studioの使用メモリサイズを小さくして下さい.", 0);
}

}  // namespace dslib
