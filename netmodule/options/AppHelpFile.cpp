/*
 * Keeps one shared, writable path, empty until a caller assigns it.
 */
#include "netmodule/options/AppHelpFile.h"

namespace cvmodule {

std::string& appHelpFile() {
  static std::string file;
  return file;
}

}  // namespace cvmodule
