/*
 * old() returns mid()'s result, which in turn comes from base().
 */
#include "mid/Mid.h"
int old() { return mid(); }
