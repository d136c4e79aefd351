/*
 * Holds one shared reader in a function-local static: a request fills the slot while it is null,
 * and setInfoReader replaces what it holds.
 */
#include "netmodule/options/modInfoReader.h"

#include <utility>

#include "model/clsInfoReader.h"

namespace cvmodule::modInfoReader {
namespace {

std::shared_ptr<clsInfoReader>& slot() {
  static std::shared_ptr<clsInfoReader> reader;
  return reader;
}

}  // namespace

clsInfoReader& infoReader() {
  if (!slot()) slot() = std::make_shared<clsInfoReader>();
  return *slot();
}

void setInfoReader(std::shared_ptr<clsInfoReader> reader) { slot() = std::move(reader); }

}  // namespace cvmodule::modInfoReader
