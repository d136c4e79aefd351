#pragma once
// The EM settings file: the plain-text file ("[em algorithm]" section) that
// the engine's EM update takes as its only input.
#include <string>

namespace netnodes {

// Writes the EM settings file at path from the entries the module's
// info-file reader (cvmodule::g_infoReader) holds: the node's info file with
// its three file entries replaced.  Ends with the model's
// information-criterion code.  False on any failure.
bool makeEMInfoFile(const std::string& path);

}  // namespace netnodes
