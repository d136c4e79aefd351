#include "outside/lernix/HillClimb.h"

#include <algorithm>
#include <limits>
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

  const DataTable& data_;
  const SearchSettings& settings_;
  const Constraints& constraints_;
  std::vector<std::vector<int>>& parents_;
  const int n_;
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

bool Search::run(const std::function<bool(int)>& keepGoing) {
  const size_t n = static_cast<size_t>(n_);
  parents_.assign(n, {});
  // The pairs judged dependent.
  std::vector<std::vector<char>> dependent(n, std::vector<char>(n, 0));
  for (int x = 0; x < n_; ++x) {
    if (!keepGoing(5 + 25 * x / std::max(n_, 1))) return false;
    for (int y = x + 1; y < n_; ++y) {
      const bool d = dependenceGain(data_, x, y, settings_.infoCriterion) > settings_.infoThreshold;
      dependent[static_cast<size_t>(x)][static_cast<size_t>(y)] = dependent[static_cast<size_t>(y)][static_cast<size_t>(x)] = d;
    }
  }
  for (const auto& [from, to] : constraints_.necessary) parents_[static_cast<size_t>(to)].push_back(from);

  for (int iteration = 0;; ++iteration) {
    if (!keepGoing(std::min(95, 30 + iteration))) return false;
    children_.assign(n, {});
    for (int c = 0; c < n_; ++c)
      for (int p : parents_[static_cast<size_t>(c)]) children_[static_cast<size_t>(p)].push_back(c);
    Move best;
    for (int to = 0; to < n_; ++to) {
      const double current = score(to, parents_[static_cast<size_t>(to)]);
      for (int from = 0; from < n_; ++from) {
        if (from == to || !dependent[static_cast<size_t>(from)][static_cast<size_t>(to)]) continue;
        if (linked(from, to)) {
          if (flagged(constraints_.necessary, from, to)) continue;
          const double removal = scoreWithout(to, from) - current;
          consider(best, Remove, from, to, removal);
          if (!flagged(constraints_.prohibited, to, from) && roomFor(from) && !pathAvoidingLink(from, to))
            consider(best, Reverse, from, to,
                     removal + scoreWith(from, to) - score(from, parents_[static_cast<size_t>(from)]));
        } else if (!linked(to, from) && !flagged(constraints_.prohibited, from, to) && roomFor(to) &&
                   !pathAvoidingLink(to, from)) {
          consider(best, Add, from, to, scoreWith(to, from) - current);
        }
      }
    }
    if (best.from < 0 || !(best.gain > settings_.qualityThreshold)) return true;
    auto& into = parents_[static_cast<size_t>(best.to)];
    switch (best.kind) {
      case Add: into.push_back(best.from); break;
      case Remove: into.erase(std::find(into.begin(), into.end(), best.from)); break;
      case Reverse:
        into.erase(std::find(into.begin(), into.end(), best.from));
        parents_[static_cast<size_t>(best.from)].push_back(best.to);
        break;
    }
  }
}

}  // namespace

bool hillClimb(const DataTable& data, const SearchSettings& settings, const Constraints& constraints,
               std::vector<std::vector<int>>& parents, const std::function<bool(int)>& keepGoing) {
  return Search(data, settings, constraints, parents).run(keepGoing);
}

}  // namespace lernix
