/*
 * Resolves two folder settings and builds the environment handed to child programs from them. The
 * settings live in one mutex-guarded object; each lookup takes the set value if it is not empty
 * and otherwise reads the environment, so a change shows in the next call. childEnvironment layers
 * its caller's entries over both folders, and those over the inherited environment.
 */
#include "platform/ProgramFolders.h"

#include <cstdlib>
#include <mutex>

extern char** environ;

namespace platform {
namespace {

constexpr const char* kRootVariable = "ROOTDIR";
constexpr const char* kCommandVariable = "ROOTDIR_CMD";

struct Folders {
  std::mutex mutex;
  std::string userRoot;
  std::string commandFolder;
};

Folders& folders() {
  static auto* f = new Folders;  // outlives static objects
  return *f;
}

// The workbench's own setting wins: it decides where its programs work,
// whatever its environment holds.
std::string settingOrEnvironment(std::string Folders::*field, const char* name) {
  {
    // The inner block releases the lock before the environment is read. An empty field counts as
    // unset.
    Folders& f = folders();
    std::lock_guard lock(f.mutex);
    if (!(f.*field).empty()) return f.*field;
  }
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

void setProgramFolders(const std::string& userRoot, const std::string& commandFolder) {
  Folders& f = folders();
  std::lock_guard lock(f.mutex);
  f.userRoot = userRoot;
  f.commandFolder = commandFolder;
}

std::string programRoot() { return settingOrEnvironment(&Folders::userRoot, kRootVariable); }

std::string programCommandFolder() { return settingOrEnvironment(&Folders::commandFolder, kCommandVariable); }

std::vector<std::string> childEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::pair<std::string, std::string>> over;
  if (const std::string root = programRoot(); !root.empty()) over.emplace_back(kRootVariable, root);
  if (const std::string cmd = programCommandFolder(); !cmd.empty()) over.emplace_back(kCommandVariable, cmd);
  // Appended last, so that the caller's entries win over the two folders.
  over.insert(over.end(), extra.begin(), extra.end());

  auto overridden = [&](const std::string& entry) {
    // The "=" test stops ROOTDIR from matching "ROOTDIR_CMD=...", which has "_" at index 7; the
    // size test keeps that index inside the entry.
    for (const auto& [name, value] : over)
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
        return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string entry(*e); !overridden(entry)) env.push_back(std::move(entry));
  // A later value of a name wins over an earlier one.
  for (size_t i = 0; i < over.size(); ++i) {
    bool later = false;
    // With ROOTDIR=/a from the settings and ROOTDIR=/b in extra, only /b is written.
    for (size_t j = i + 1; j < over.size(); ++j) later = later || over[j].first == over[i].first;
    if (!later) env.push_back(over[i].first + "=" + over[i].second);
  }
  return env;
}

}  // namespace platform
