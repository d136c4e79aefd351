#pragma once
// Texts as a data-sheet cell keeps them (platform::storableText): a comma in
// a text becomes the full-width comma and line ends are dropped, as the
// script engine's import does it.
#include <string>

#include "platform/ImportNotes.h"

namespace importkit {

inline std::string storableText(const std::string& cell) { return platform::storableText(cell); }

}  // namespace importkit
