#pragma once
// Comparison of texts without regard to case (ASCII letters), as the
// workbench compares paths and names.
#include "platform/TextCase.h"

namespace shell {

using platform::endsWithNoCase;
using platform::equalsNoCase;

}  // namespace shell
