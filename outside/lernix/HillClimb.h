#pragma once
// Structure search by hill climbing: from the necessary links, take the one
// link addition, removal or reversal that raises the network's score most,
// as long as it raises it by more than the threshold.  Only pairs that the
// information criterion judges dependent are ever linked (necessary links
// aside); prohibited links never appear; every node stays within its parent
// limit; the network stays acyclic.  Family scores are cached, so a move
// rescores only the families it changes.  Each climb goes on as a tabu
// search across level stretches.  A second search that may also link two
// columns both judged dependent on a third, those links withdrawn
// afterwards, turns chains that the judged pairs alone leave turned the
// wrong way.  Climbs restarted a few random steps away from the best
// network found lead out of local optima.
#include <functional>
#include <utility>
#include <vector>

#include "outside/lernix/DataTable.h"

namespace lernix {

struct SearchSettings {
  int quality = 2;               // Criterion of the network score
  double qualityThreshold = 0.0; // least gain of a move taken
  int infoCriterion = 0;         // dependence judgement (see dependenceGain)
  double infoThreshold = 1.0;    // least gain of a dependent pair
};

struct Constraints {
  std::vector<std::pair<int, int>> prohibited;  // (from, to) columns
  std::vector<std::pair<int, int>> necessary;
  std::vector<int> maxParents;                  // per column; -1: no limit
};

// The parents of each column (order of addition); false when keepGoing,
// asked with the progress (0 to 99) now and then, said to stop.
bool hillClimb(const DataTable& data, const SearchSettings& settings, const Constraints& constraints,
               std::vector<std::vector<int>>& parents, const std::function<bool(int)>& keepGoing);

}  // namespace lernix
