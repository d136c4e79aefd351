#include "outside/lernix/HillClimb.h"

#include <algorithm>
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
  // Calls visit(kind, from, to, gain) for every move allowed now.
  template <class Visit>
  void forEachMove(Visit visit);
  void apply(const Move& move);
  // The network's score: the sum of its family scores.
  double total();
  // Takes the best move while it gains more than the threshold; false when
  // keepGoing said to stop.
  bool climb(const std::function<bool()>& keepGoing);

  static constexpr int kRestarts = 20;

  const DataTable& data_;
  const SearchSettings& settings_;
  const Constraints& constraints_;
  std::vector<std::vector<int>>& parents_;
  const int n_;
  std::vector<std::vector<char>> dependent_;  // pairs judged dependent
  std::vector<std::vector<int>> children_;  // of the present network
  std::unordered_map<std::string, double> cache_;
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

template <class Visit>
void Search::forEachMove(Visit visit) {
  const size_t n = static_cast<size_t>(n_);
  children_.assign(n, {});
  for (int c = 0; c < n_; ++c)
    for (int p : parents_[static_cast<size_t>(c)]) children_[static_cast<size_t>(p)].push_back(c);
  for (int to = 0; to < n_; ++to) {
    const double current = score(to, parents_[static_cast<size_t>(to)]);
    for (int from = 0; from < n_; ++from) {
      if (from == to || !dependent_[static_cast<size_t>(from)][static_cast<size_t>(to)]) continue;
      if (linked(from, to)) {
        if (flagged(constraints_.necessary, from, to)) continue;
        const double removal = scoreWithout(to, from) - current;
        visit(Remove, from, to, removal);
        if (!flagged(constraints_.prohibited, to, from) && roomFor(from) && !pathAvoidingLink(from, to))
          visit(Reverse, from, to, removal + scoreWith(from, to) - score(from, parents_[static_cast<size_t>(from)]));
      } else if (!linked(to, from) && !flagged(constraints_.prohibited, from, to) && roomFor(to) &&
                 !pathAvoidingLink(to, from)) {
        visit(Add, from, to, scoreWith(to, from) - current);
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
    forEachMove([&](Kind kind, int from, int to, double gain) { consider(best, kind, from, to, gain); });
    if (best.from < 0 || !(best.gain > settings_.qualityThreshold)) return true;
    apply(best);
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

  int steps = 0;
  if (!climb([&] { return keepGoing(std::min(60, 30 + steps++)); })) return false;

  // Climbing again from a few random moves away from the best network found
  // so far leaves local optima that a single climb stops in.
  std::vector<std::vector<int>> best = parents_;
  double bestScore = total();
  std::mt19937 random(1);
  const int perturbation = std::max(3, n_ / 4);
  for (int restart = 0; restart < kRestarts; ++restart) {
    const int progress = 60 + 35 * restart / kRestarts;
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
