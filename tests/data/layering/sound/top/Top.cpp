#include "mid/Mid.h"
#include "../base/Base.h"
#include "not/in/the/tree.h"
int top() { return mid(); }
