#pragma once
// The node info-file reader of the module: the workbench node objects make
// it and hand it over; the inference page reads and writes node info files
// through it.
#include <memory>

class clsInfoReader;

namespace cvmodule::modInfoReader {

// The reader handed over last; a reader of the module's own is made on the
// first request when none was handed over.
clsInfoReader& infoReader();
void setInfoReader(std::shared_ptr<clsInfoReader> reader);

}  // namespace cvmodule::modInfoReader
