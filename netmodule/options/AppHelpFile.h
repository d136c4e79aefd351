#pragma once
// The module's help file ("" when none was set): the node objects or the
// application start name it, the dialogs' Help buttons open it.
#include <string>

namespace cvmodule {

std::string& appHelpFile();

}  // namespace cvmodule
