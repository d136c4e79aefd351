/*
 * Holds the throwing fallback for whole-frame reads and the one shared factory table.
 */
#include "outside/OutsideObjects.h"

#include <stdexcept>

namespace shell {
std::vector<std::vector<std::string>> SplusApp::getDataFrame(const std::string& frame) {
  throw std::runtime_error("the S-PLUS object cannot read the data frame " + frame);
}

OutsideFactories& outsideFactories() {
  // Built on first call; its factories stay empty until assigned.
  static OutsideFactories f;
  return f;
}
}  // namespace shell
