#pragma once
#include "base/Base.h"
struct BaseThing;  // declares a type of a lower layer
int mid();
class MidKnown {};
