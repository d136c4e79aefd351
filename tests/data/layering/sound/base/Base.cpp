/*
 * Lowest layer, needing nothing above it; defines base() and global Shared.
 */
#include "base/Base.h"
class Shared {
  int n = 1;
};
int base() { return 1; }
