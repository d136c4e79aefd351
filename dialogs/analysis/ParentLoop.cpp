#include "dialogs/analysis/ParentLoop.h"

#include <cstddef>

namespace ruledlg {

bool parentsFormLoop(const std::vector<int>& parentOf) {
  const std::size_t n = parentOf.size();
  for (std::size_t j = 0; j < n; ++j) {
    // A chain without a loop ends within n steps.
    std::size_t steps = 0;
    for (int p = parentOf[j]; p >= 0 && static_cast<std::size_t>(p) < n; p = parentOf[static_cast<std::size_t>(p)])
      if (++steps > n) return true;
  }
  return false;
}

}  // namespace ruledlg
