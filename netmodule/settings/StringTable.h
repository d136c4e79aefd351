#pragma once
// The network module's string table: the user-facing texts by number.
#include <string>

namespace cvmodule {

// The text numbered id, or "" when the table has none.
std::string loadResString(int id);
// True when the table holds a text numbered id.
bool hasResString(int id);

}  // namespace cvmodule
