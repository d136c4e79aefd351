#pragma once
// Moving files and folders: a rename, or a copy and delete across file
// systems.  Throws std::filesystem::filesystem_error.
#include <string>

namespace shell {

void moveEntry(const std::string& src, const std::string& dst);
// Adds write permission for the owner (the "read-only" attribute cleared).
void makeWritable(const std::string& path);

}  // namespace shell
