/*
 * The lower layer reaches upwards: base() calls mid() from above.
 */
#include "base/Base.h"
  #  include "../mid/Mid.h"
int base() { return mid(); }
