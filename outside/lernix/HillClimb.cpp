#include "outside/lernix/HillClimb.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>

#include "outside/lernix/FamilyScore.h"

namespace lernix {

namespace {

class Search {
 public:
  Search(const DataTable& data, const SearchSettings& settings, const Constraints& constraints,
         std::vector<std::vector<int>>& parents)
      : data_(data), settings_(settings), constraints_(constraints), parents_(parents),
        n_(static_cast<int>(data.names.size())) {}

  bool run(const std::function<bool(int)>& keepGoing);

 private:
  enum Kind { Add, Remove, Reverse };
  struct Move {
    Kind kind = Add;
    int from = -1, to = -1;
    double gain = -std::numeric_limits<double>::infinity();
  };

  bool linked(int from, int to) const {
    const auto& p = parents_[static_cast<size_t>(to)];
    return std::find(p.begin(), p.end(), from) != p.end();
  }
  bool flagged(const std::vector<std::pair<int, int>>& links, int from, int to) const {
    return std::find(links.begin(), links.end(), std::make_pair(from, to)) != links.end();
  }
  bool roomFor(int node) const {
    const int limit = constraints_.maxParents[static_cast<size_t>(node)];
    return limit < 0 || static_cast<int>(parents_[static_cast<size_t>(node)].size()) < limit;
  }
  // A directed path from -> ... -> to, the direct link from -> to left out.
  bool pathAvoidingLink(int from, int to) const;
  double score(int node, std::vector<int> parents);
  double scoreWith(int node, int parent) {
    std::vector<int> p = parents_[static_cast<size_t>(node)];
    p.push_back(parent);
    return score(node, std::move(p));
  }
  double scoreWithout(int node, int parent) {
    std::vector<int> p = parents_[static_cast<size_t>(node)];
    p.erase(std::find(p.begin(), p.end(), parent));
    return score(node, std::move(p));
  }
  void consider(Move& best, Kind kind, int from, int to, double gain) const {
    if (gain > best.gain) best = Move{kind, from, to, gain};
  }
  // Calls visit(kind, from, to, gain) for every move allowed now whose gain
  // wanted(gain) accepts (asked first: it spares the cycle test of moves
  // that cannot be taken).
  template <class Wanted, class Visit>
  void forEachMove(Wanted wanted, Visit visit);
  template <class Visit>
  void forEachMove(Visit visit) {
    forEachMove([](double) { return true; }, visit);
  }
  // The score of node's family with from's link to it toggled (added when
  // absent, removed when present), kept per node while its parents stay.
  double toggled(int node, int from);
  // Forgets the kept scores of the nodes whose parents changed.
  void refreshFamilies();
  void apply(const Move& move);
  // The network's score: the sum of its family scores.
  double total();
  // Takes the best move while it gains more than the threshold; false when
  // keepGoing said to stop.
  bool climb(const std::function<bool()>& keepGoing);
  // From a climb's end, goes on taking the best move that leads to none of
  // the last kTabuLength networks visited, even a losing one, until as many
  // moves in a row found nothing better; leaves the best network met in
  // parents_.  This crosses the level stretches (links turned without a
  // change of score) where a climb stops.
  bool tabu(const std::function<bool()>& keepGoing);
  // climb, then tabu.
  bool search(const std::function<bool()>& keepGoing) { return climb(keepGoing) && tabu(keepGoing); }
  // Removes the links between pairs not judged dependent one by one, the
  // cheapest first, searching again after each removal with the remaining
  // ones still free to be reversed or removed (but none added).
  bool withdrawUnjudged(const std::vector<std::vector<char>>& judged, const std::function<bool()>& keepGoing);
  // Climbs again kRestarts times from a few random moves away from the best
  // network found so far, and leaves the best in parents_.
  bool restart(const std::function<bool(int)>& keepGoing, std::vector<std::vector<int>>& best, double bestScore);

  static constexpr int kRestarts = 20;
  static constexpr size_t kTabuLength = 100;

  const DataTable& data_;
  const SearchSettings& settings_;
  const Constraints& constraints_;
  std::vector<std::vector<int>>& parents_;
  const int n_;
  std::vector<std::vector<char>> dependent_;  // pairs judged dependent
  std::vector<std::vector<int>> children_;  // of the present network
  std::unordered_map<std::string, double> cache_;
  std::vector<std::vector<int>> keptParents_;  // per node, the parents current_ and toggled_ hold for
  std::vector<double> current_;                  // per node, its family's score
  std::vector<std::vector<double>> toggled_;     // [node][from]; NaN until asked
};

bool Search::pathAvoidingLink(int from, int to) const {
  const auto& children = children_;
  std::vector<char> seen(static_cast<size_t>(n_), 0);
  std::vector<int> stack;
  for (int c : children[static_cast<size_t>(from)])
    if (c != to) stack.push_back(c);
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    if (v == to) return true;
    if (seen[static_cast<size_t>(v)]) continue;
    seen[static_cast<size_t>(v)] = 1;
    for (int c : children[static_cast<size_t>(v)]) stack.push_back(c);
  }
  return false;
}

double Search::score(int node, std::vector<int> parents) {
  std::sort(parents.begin(), parents.end());
  std::string key(reinterpret_cast<const char*>(&node), sizeof node);
  key.append(reinterpret_cast<const char*>(parents.data()), parents.size() * sizeof(int));
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  const double s = familyScore(data_, node, parents, settings_.quality);
  cache_.emplace(std::move(key), s);
  return s;
}

double Search::toggled(int node, int from) {
  double& kept = toggled_[static_cast<size_t>(node)][static_cast<size_t>(from)];
  if (std::isnan(kept)) kept = linked(from, node) ? scoreWithout(node, from) : scoreWith(node, from);
  return kept;
}

void Search::refreshFamilies() {
  const size_t n = static_cast<size_t>(n_);
  if (keptParents_.size() != n) {
    keptParents_.assign(n, {-1});  // no node has itself as parent: every one refreshed
    current_.assign(n, 0.0);
    toggled_.assign(n, std::vector<double>(n));
  }
  for (size_t node = 0; node < n; ++node) {
    if (keptParents_[node] == parents_[node]) continue;
    keptParents_[node] = parents_[node];
    current_[node] = score(static_cast<int>(node), parents_[node]);
    std::fill(toggled_[node].begin(), toggled_[node].end(), std::numeric_limits<double>::quiet_NaN());
  }
}

template <class Wanted, class Visit>
void Search::forEachMove(Wanted wanted, Visit visit) {
  const size_t n = static_cast<size_t>(n_);
  children_.assign(n, {});
  for (int c = 0; c < n_; ++c)
    for (int p : parents_[static_cast<size_t>(c)]) children_[static_cast<size_t>(p)].push_back(c);
  refreshFamilies();
  for (int to = 0; to < n_; ++to) {
    const double current = current_[static_cast<size_t>(to)];
    for (int from = 0; from < n_; ++from) {
      if (from == to || !dependent_[static_cast<size_t>(from)][static_cast<size_t>(to)]) continue;
      if (linked(from, to)) {
        if (flagged(constraints_.necessary, from, to)) continue;
        const double removal = toggled(to, from) - current;
        if (wanted(removal)) visit(Remove, from, to, removal);
        if (!flagged(constraints_.prohibited, to, from) && roomFor(from)) {
          const double gain = removal + toggled(from, to) - current_[static_cast<size_t>(from)];
          if (wanted(gain) && !pathAvoidingLink(from, to)) visit(Reverse, from, to, gain);
        }
      } else if (!linked(to, from) && !flagged(constraints_.prohibited, from, to) && roomFor(to)) {
        const double gain = toggled(to, from) - current;
        if (wanted(gain) && !pathAvoidingLink(to, from)) visit(Add, from, to, gain);
      }
    }
  }
}

void Search::apply(const Move& move) {
  auto& into = parents_[static_cast<size_t>(move.to)];
  switch (move.kind) {
    case Add: into.push_back(move.from); break;
    case Remove: into.erase(std::find(into.begin(), into.end(), move.from)); break;
    case Reverse:
      into.erase(std::find(into.begin(), into.end(), move.from));
      parents_[static_cast<size_t>(move.from)].push_back(move.to);
      break;
  }
}

double Search::total() {
  double sum = 0.0;
  for (int node = 0; node < n_; ++node) sum += score(node, parents_[static_cast<size_t>(node)]);
  return sum;
}

bool Search::climb(const std::function<bool()>& keepGoing) {
  for (;;) {
    if (!keepGoing()) return false;
    Move best;
    forEachMove([&](double gain) { return gain > best.gain; },
                [&](Kind kind, int from, int to, double gain) { consider(best, kind, from, to, gain); });
    if (best.from < 0 || !(best.gain > settings_.qualityThreshold)) return true;
    apply(best);
  }
}

bool Search::tabu(const std::function<bool()>& keepGoing) {
  // A network is known by the exclusive-or of a random key per link.
  std::mt19937_64 random(7);
  std::vector<std::vector<uint64_t>> key(static_cast<size_t>(n_), std::vector<uint64_t>(static_cast<size_t>(n_)));
  for (auto& row : key)
    for (auto& k : row) k = random();
  const auto link = [&](int from, int to) { return key[static_cast<size_t>(from)][static_cast<size_t>(to)]; };
  uint64_t now = 0;
  for (int to = 0; to < n_; ++to)
    for (int from : parents_[static_cast<size_t>(to)]) now ^= link(from, to);
  const auto after = [&](Kind kind, int from, int to) {
    return kind == Reverse ? now ^ link(from, to) ^ link(to, from) : now ^ link(from, to);
  };
  std::vector<uint64_t> recent{now};
  std::vector<std::vector<int>> best = parents_;
  double bestScore = total();
  for (size_t fruitless = 0; fruitless < kTabuLength;) {
    if (!keepGoing()) return false;
    Move move;
    forEachMove([&](double gain) { return gain > move.gain; },
                [&](Kind kind, int from, int to, double gain) {
                  if (std::find(recent.begin(), recent.end(), after(kind, from, to)) == recent.end())
                    move = Move{kind, from, to, gain};
                });
    if (move.from < 0) break;
    now = after(move.kind, move.from, move.to);
    apply(move);
    recent.push_back(now);
    if (recent.size() > kTabuLength) recent.erase(recent.begin());
    const double current = total();
    if (current > bestScore + settings_.qualityThreshold && current > bestScore) {
      best = parents_;
      bestScore = current;
      fruitless = 0;
    } else {
      ++fruitless;
    }
  }
  parents_ = std::move(best);
  return true;
}

bool Search::withdrawUnjudged(const std::vector<std::vector<char>>& judged, const std::function<bool()>& keepGoing) {
  for (;;) {
    dependent_ = judged;
    Move cheapest;
    for (int to = 0; to < n_; ++to) {
      const double current = score(to, parents_[static_cast<size_t>(to)]);
      for (int from : parents_[static_cast<size_t>(to)]) {
        if (judged[static_cast<size_t>(from)][static_cast<size_t>(to)]) continue;
        dependent_[static_cast<size_t>(from)][static_cast<size_t>(to)] = dependent_[static_cast<size_t>(to)][static_cast<size_t>(from)] = 1;
        if (!flagged(constraints_.necessary, from, to)) consider(cheapest, Remove, from, to, scoreWithout(to, from) - current);
      }
    }
    if (cheapest.from < 0) return true;
    apply(cheapest);
    dependent_[static_cast<size_t>(cheapest.from)][static_cast<size_t>(cheapest.to)] =
        dependent_[static_cast<size_t>(cheapest.to)][static_cast<size_t>(cheapest.from)] = 0;
    if (!search(keepGoing)) return false;
  }
}

bool Search::run(const std::function<bool(int)>& keepGoing) {
  const size_t n = static_cast<size_t>(n_);
  parents_.assign(n, {});
  // The pairs judged dependent.
  dependent_.assign(n, std::vector<char>(n, 0));
  for (int x = 0; x < n_; ++x) {
    if (!keepGoing(5 + 25 * x / std::max(n_, 1))) return false;
    for (int y = x + 1; y < n_; ++y) {
      const bool d = dependenceGain(data_, x, y, settings_.infoCriterion) > settings_.infoThreshold;
      dependent_[static_cast<size_t>(x)][static_cast<size_t>(y)] = dependent_[static_cast<size_t>(y)][static_cast<size_t>(x)] = d;
    }
  }
  for (const auto& [from, to] : constraints_.necessary) parents_[static_cast<size_t>(to)].push_back(from);
  const std::vector<std::vector<int>> start = parents_;
  const std::vector<std::vector<char>> judged = dependent_;

  // Searching among the judged pairs alone, a wrongly turned chain whose
  // head should be a pair of parents judged independent of each other is a
  // trap: no single move turns it.  So the search also goes through the
  // pairs that could be such parents (two columns both judged dependent on
  // a third), where links between them stand in until the chain turns, and
  // withdraws those links afterwards; the best network goes on.
  int steps = 0;
  if (!search([&] { return keepGoing(std::min(45, 30 + steps++)); })) return false;
  std::vector<std::vector<int>> best = parents_;
  double bestScore = total();
  const auto keepBetter = [&] {
    if (const double s = total(); s > bestScore) {
      best = parents_;
      bestScore = s;
    }
  };
  bool standIns = false;
  for (size_t z = 0; z < n; ++z)
    for (size_t x = 0; x < n; ++x) {
      if (!judged[x][z]) continue;
      for (size_t y = 0; y < n; ++y)
        if (judged[z][y] && x != y && !dependent_[x][y]) dependent_[x][y] = standIns = true;
    }
  if (!standIns) return restart(keepGoing, best, bestScore);
  parents_ = start;
  steps = 0;
  const auto throughMore = [&] { return keepGoing(std::min(60, 45 + steps++ / 4)); };
  if (!search(throughMore)) return false;
  // The stand-in links withdrawn all at once, and one by one: either may
  // end higher.
  const std::vector<std::vector<int>> withStandIns = parents_;
  dependent_ = judged;
  for (int to = 0; to < n_; ++to) {
    auto& p = parents_[static_cast<size_t>(to)];
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](int from) {
                             return !judged[static_cast<size_t>(from)][static_cast<size_t>(to)] &&
                                    !flagged(constraints_.necessary, from, to);
                           }),
            p.end());
  }
  if (!search(throughMore)) return false;
  keepBetter();
  parents_ = withStandIns;
  if (!withdrawUnjudged(judged, throughMore)) return false;
  dependent_ = judged;
  keepBetter();
  return restart(keepGoing, best, bestScore);
}

bool Search::restart(const std::function<bool(int)>& keepGoing, std::vector<std::vector<int>>& best,
                     double bestScore) {
  std::mt19937 random(1);
  const int perturbation = std::max(3, n_ / 4);
  for (int round = 0; round < kRestarts; ++round) {
    const int progress = 60 + 35 * round / kRestarts;
    parents_ = best;
    for (int m = 0; m < perturbation; ++m) {
      std::vector<Move> moves;
      forEachMove([&](Kind kind, int from, int to, double gain) { moves.push_back(Move{kind, from, to, gain}); });
      if (moves.empty()) break;
      apply(moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(random)]);
    }
    if (!climb([&] { return keepGoing(progress); })) return false;
    const double s = total();
    if (s > bestScore + settings_.qualityThreshold && s > bestScore) {
      best = parents_;
      bestScore = s;
    }
  }
  parents_ = std::move(best);
  return true;
}

}  // namespace

bool hillClimb(const DataTable& data, const SearchSettings& settings, const Constraints& constraints,
               std::vector<std::vector<int>>& parents, const std::function<bool(int)>& keepGoing) {
  return Search(data, settings, constraints, parents).run(keepGoing);
}

}  // namespace lernix
