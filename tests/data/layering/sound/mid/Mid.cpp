/*
 * mid() passes on base()'s result, so calls go downwards only.
 */
#include "mid/Mid.h"
#include "Mid.h"
#include <vector>
int mid() { return base(); }
