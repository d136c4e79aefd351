/*
 * Forwards start-up calls to one process-wide set of replaceable functions; a call whose function
 * was not put in answers false instead of failing.
 */
#include "shell/StartUpHooks.h"

namespace startUpHooks {

Hooks& hooks() {
  static Hooks h;
  return h;
}

bool setupCommonFolder(const std::string& folder) {
  return hooks().setupCommonFolder ? hooks().setupCommonFolder(folder) : false;
}

bool splusIsAlive() { return hooks().splusIsAlive ? hooks().splusIsAlive() : false; }

bool splusExecute(const std::string& command) {
  return hooks().splusExecute ? hooks().splusExecute(command) : false;
}

}  // namespace startUpHooks
