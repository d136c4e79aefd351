#pragma once
#include "base/Base.h"
int mid();
