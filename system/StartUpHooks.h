#pragma once
// Services of later parts of the workbench that the start-up, the system
// initialisation and the system parameters call.  Each is installed by the
// part that provides it; while one is missing the caller takes the path the
// Parts give for a missing service (nothing done, false answered).
#include <functional>
#include <string>

namespace startUpHooks {

struct Hooks {
  // Workspace: prepares a common folder (marker file and its four subfolders).
  std::function<bool(const std::string& folder)> setupCommonFolder;
  // Workspace: the object browser rebuilds its tree.
  std::function<void()> makeTree;
  // Node model: the shared info-file reader.
  std::function<void()> createInfoReader;
  // Data sheet: the hidden text-measuring window.
  std::function<void()> createTextWidthForm;
  // Automation classes: the shared Profiler object.
  std::function<void()> createProfiler;
  // Debug mode set-up.
  std::function<void()> initDebugMode;
  // Main window: arms or disarms the auto-save timer.
  std::function<void()> setAutoSaveTimer;
  // S-PLUS: runs a command through the command-file protocol (0 = done).
  std::function<int(const std::string& command)> callSCommand;
};

Hooks& hooks();

// Calls that answer as a missing service does.
bool setupCommonFolder(const std::string& folder);
// S-PLUS answers (the application object kept by the shell runs ";"); a
// dead object is dropped.
bool splusIsAlive();
// Runs an S command; false when S-PLUS is not alive or the command fails.
bool splusExecute(const std::string& command);

}  // namespace startUpHooks
