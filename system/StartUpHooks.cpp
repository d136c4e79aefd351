/*
 * Answers for services that may be missing, and drops the kept S-PLUS object once it proves dead.
 */
#include "system/StartUpHooks.h"

#include "system/Module1Outside.h"
#include "platform/FailureLog.h"

namespace startUpHooks {

Hooks& hooks() {
  static Hooks h;
  return h;
}

bool setupCommonFolder(const std::string& folder) {
  return hooks().setupCommonFolder ? hooks().setupCommonFolder(folder) : false;
}

bool splusIsAlive() {
  auto app = Module1::getSplusApp();
  if (!app) return false;
  try {
    if (app->execute(";")) return true;
  } catch (...) {
    platform::logCaught("asking S to run a command");
  }
  // Reached after a refused or a throwing probe alike.
  Module1::setSplusApp(nullptr);
  return false;
}

bool splusExecute(const std::string& command) {
  if (!splusIsAlive()) return false;
  try {
    return Module1::getSplusApp()->execute(command);
  } catch (...) {
    // Only a throw drops the object; a command answered with false leaves it in place.
    Module1::setSplusApp(nullptr);
    return false;
  }
}

}  // namespace startUpHooks
