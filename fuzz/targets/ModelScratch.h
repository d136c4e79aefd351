#pragma once
// The user root of the project targets: its projects and temp folders in the
// fuzz scratch folder, the system paths pointing there, messages dropped.
#include <string>

namespace kbxfuzz {

// Set up once per process; gives the user root.
const std::string& modelUserRoot();

}  // namespace kbxfuzz
