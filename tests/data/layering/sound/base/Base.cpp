#include "base/Base.h"
int base() { return 1; }
