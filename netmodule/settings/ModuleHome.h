#pragma once
// The module's per-user home folder, where CVModule.ini and CVModule.log live.
#include <string>

namespace cvmodule {

// CVPRO_HOME when it is set and not empty; else "<userDir>/.corvane module"
// (the user's home folder standing in for an empty userDir), so that nothing
// is ever made at the file-system root.
std::string moduleHomeFolder(const std::string& userDir);

// The home folder in use: the one set last, else moduleHomeFolder("").
std::string homePath();
void setHomePath(const std::string& folder);

// Cuts text to at most maxBytes bytes without splitting a character.
std::string cutAtCharacter(const std::string& text, size_t maxBytes);

}  // namespace cvmodule
