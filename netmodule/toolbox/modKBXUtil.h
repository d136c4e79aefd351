#pragma once
#include <string>

namespace cvmodule::modKBXUtil { bool checkInfoFileVersion(const std::string& kind, const std::string& infoFile); }
