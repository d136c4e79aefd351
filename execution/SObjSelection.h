#pragma once
// Which S-PLUS data objects the S object chooser offers.
#include <string>
#include <vector>

#include "execution/modSplus.h"

namespace sObjSelection {

// The names in column 1 of the rows whose number in column 2 is above 0, in
// the rows' order.
std::vector<std::string> selectableNames(const modSplus::SArray& list);

}  // namespace sObjSelection
