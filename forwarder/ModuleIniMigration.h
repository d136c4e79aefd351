#pragma once
// Carries a user's settings file of the older network module over to the
// current module once, before an old node object's loadObject is forwarded.
#include <cstdint>
#include <string>

#include "platform/Paths.h"

namespace Corvane_Pro {

// The property file's values, read by position (eight key/value pairs).
struct PropertyRoot {
  std::string userRoot;
  std::string systemRoot;
  std::string cmdFolder;
  std::string iconFolder;
  std::string tempFolder;
  int32_t memorySize = 0;
  std::string numberFormat;
  std::string dummyData;
};

// Reads sixteen lines (each pair's key line and value line); false when the
// file cannot be opened or holds fewer lines.
bool readPropertyRoot(const std::string& propertyFile, PropertyRoot& root);

// True when the path names a file or a folder.
using platform::pathExists;

// The old settings file: $USERPROFILE/.corvane-pro/corvane-pro.ini, with the
// user's home folder in place of USERPROFILE when that is not set.
std::string oldSettingsFile();

// Copies the old settings file to "<user root>/.corvane module/CVModule.ini"
// when the module has none there yet (byte for byte, never over an existing
// file).  False when the property file cannot be read (no message) or the
// copy fails (message box "Corvane module:" + the reason); true otherwise.
bool migrateModuleIni(const std::string& propertyFile);

}  // namespace Corvane_Pro
