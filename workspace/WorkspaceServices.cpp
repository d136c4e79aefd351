/*
 * Holds the one Services object, created on first use, that callers share.
 */
#include "workspace/WorkspaceServices.h"

namespace workspace {

Services& services() {
  static Services s;
  return s;
}

}  // namespace workspace
