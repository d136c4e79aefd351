/*
 * Locates the user root in a property file and places a copy of the old settings file beneath it.
 * migrateModuleIni drives the work: readPropertyRoot yields the destination, oldSettingsFile the
 * source.
 */
#include "forwarder/ModuleIniMigration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/MsgBox.h"
#include "platform/Paths.h"

namespace Corvane_Pro {

namespace fs = std::filesystem;

bool readPropertyRoot(const std::string& propertyFile, PropertyRoot& root) {
  std::ifstream in(propertyFile, std::ios::binary);
  if (!in) return false;
  std::string values[8];
  std::string line;
  for (int i = 0; i < 16; ++i) {
    if (!std::getline(in, line)) return false;
    // Binary mode keeps the carriage return of CRLF files, which would otherwise end up in the
    // paths.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Odd indexes are value lines, so i = 5 fills values[2]. Key lines are skipped without being
    // compared.
    if (i % 2 == 1) values[i / 2] = line;
  }
  PropertyRoot r;
  // The file's order differs from the struct's: the system root comes first, and the dummy data
  // precedes the memory size.
  r.userRoot = values[1];
  r.systemRoot = values[0];
  r.cmdFolder = values[2];
  r.iconFolder = values[3];
  r.tempFolder = values[4];
  r.memorySize = static_cast<int32_t>(std::strtol(values[6].c_str(), nullptr, 10));
  r.numberFormat = values[7];
  r.dummyData = values[5];
  // Assigned only after all lines were read, so a failure leaves the caller's struct untouched.
  root = r;
  return true;
}

std::string oldSettingsFile() {
  const char* profile = std::getenv("USERPROFILE");
  if (!profile || !*profile) profile = std::getenv("HOME");
  return std::string(profile ? profile : "") + "/.corvane-pro/corvane-pro.ini";
}

bool migrateModuleIni(const std::string& propertyFile) {
  try {
    PropertyRoot root;
    if (!readPropertyRoot(propertyFile, root)) return false;
    const std::string home = root.userRoot + "/.corvane module";
    const std::string newFile = home + "/CVModule.ini";
    const std::string oldFile = oldSettingsFile();
    if (pathExists(newFile)) return true;
    // Having nothing to carry over counts as success, so loadObject still goes ahead.
    if (!pathExists(oldFile)) return true;
    std::error_code ec;
    if (!pathExists(home)) {
      fs::create_directories(home, ec);
      if (ec) throw std::runtime_error(home + ": " + ec.message());
    }
    // skip_existing: a settings file that appeared meanwhile is never replaced.
    fs::copy_file(oldFile, newFile, fs::copy_options::skip_existing, ec);
    if (ec) throw std::runtime_error(newFile + ": " + ec.message());
    return true;
  } catch (const std::exception& e) {
    platform::msgBox(std::string("Corvane module:") + e.what(), platform::vbOKOnly);
    return false;
  }
}

}  // namespace Corvane_Pro
