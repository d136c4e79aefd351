#pragma once
// Node kind codes and their table live with the system's helpers, below the
// model, so that the system layer reads the same table.
#include "system/NodeKinds.h"
