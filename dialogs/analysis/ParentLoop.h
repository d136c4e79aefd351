#pragma once
// The parent relation of the rule dialogs' columns: a column may name one
// other column as its parent, and no chain of parents may come back on itself.
#include <vector>

namespace ruledlg {

// True when following the parents (each column's parent index, -1 for none)
// from some column comes back to a column already passed.
bool parentsFormLoop(const std::vector<int>& parentOf);

}  // namespace ruledlg
