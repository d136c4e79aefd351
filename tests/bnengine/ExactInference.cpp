/*
 * Computes exact posteriors of a Bayesian net, to set against other inference results. Node
 * tables, already multiplied by evidence, become factors over node positions, and these feed three
 * methods: variable elimination for one node at a time, two message passes over a clique tree for
 * all nodes at once, and plain enumeration of every configuration. They share the factor building
 * and the index stepping but combine the factors differently. Marginals are normalised at the end,
 * so intermediate tables may carry any common scale.
 */
#include "tests/bnengine/ExactInference.h"

#include <algorithm>
#include <cstddef>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ProbTable.h"

namespace exacttest {
namespace {

using bn::BayesianNet;
using bn::NetNode;

// A table over variables (node positions), the last variable fastest.
struct Factor {
  // vars and card run in parallel, and values has one entry per assignment. With card {2, 3}, the
  // states (1, 2) are stored at 1 * 3 + 2 = 5.
  std::vector<int> vars;
  std::vector<int> card;
  std::vector<double> values;
};

// An empty list gives 1, so a factor without variables is a single number and still goes through
// all the operations below.
std::size_t sizeOf(const std::vector<int>& card) {
  std::size_t n = 1;
  for (int c : card) n *= static_cast<std::size_t>(c);
  return n;
}

// Stride of each of `vars` within factor f; 0 for a variable f lacks.
std::vector<std::size_t> stridesIn(const Factor& f, const std::vector<int>& vars) {
  // Strides within f itself, built from the last variable: card {2, 3} gives {3, 1}.
  std::vector<std::size_t> own(f.vars.size());
  std::size_t s = 1;
  for (std::size_t k = f.vars.size(); k-- > 0;) {
    own[k] = s;
    s *= static_cast<std::size_t>(f.card[k]);
  }
  // A variable f lacks keeps stride 0, so moving along it stays on the same entry of f.
  // Multiplying and summing both rest on this.
  std::vector<std::size_t> out(vars.size(), 0);
  for (std::size_t i = 0; i < vars.size(); ++i)
    for (std::size_t k = 0; k < f.vars.size(); ++k)
      if (f.vars[k] == vars[i]) out[i] = own[k];
  return out;
}

// Visits every assignment of card (last fastest) with the offsets it has in
// the factors whose strides are given.
template <class Visit>
void forEachAssignment(const std::vector<int>& card, const std::vector<std::vector<std::size_t>>& strides,
                       Visit visit) {
  // Works like an odometer, so offsets are updated by additions instead of being recomputed. An
  // empty card still gets one visit, with all offsets 0.
  std::vector<int> a(card.size(), 0);
  std::vector<std::size_t> offset(strides.size(), 0);
  const std::size_t total = sizeOf(card);
  for (std::size_t i = 0; i < total; ++i) {
    visit(i, offset);
    for (std::size_t k = card.size(); k-- > 0;) {
      for (std::size_t f = 0; f < strides.size(); ++f) offset[f] += strides[f][k];
      // Without a carry the slower digits stay as they are and the step is complete.
      if (++a[k] < card[k]) break;
      // The digit has moved card[k] steps since it was 0, so exactly that much is taken back. With
      // card {2, 3} and strides {3, 1}, the step after (0, 2) takes the offset from 2 to 3, back
      // to 0, and then the first digit raises it to 3, the place of (1, 0).
      for (std::size_t f = 0; f < strides.size(); ++f) offset[f] -= strides[f][k] * static_cast<std::size_t>(card[k]);
      a[k] = 0;
    }
  }
}

// The result lists x's variables in their order, followed by those only y has: {0, 1} times {1, 2}
// gives {0, 1, 2}. Callers rely on x's layout being kept when y adds nothing new.
Factor multiply(const Factor& x, const Factor& y) {
  Factor r{x.vars, x.card, {}};
  for (std::size_t k = 0; k < y.vars.size(); ++k)
    if (std::find(r.vars.begin(), r.vars.end(), y.vars[k]) == r.vars.end()) {
      r.vars.push_back(y.vars[k]);
      r.card.push_back(y.card[k]);
    }
  r.values.resize(sizeOf(r.card));
  forEachAssignment(r.card, {stridesIn(x, r.vars), stridesIn(y, r.vars)},
                    [&](std::size_t i, const std::vector<std::size_t>& o) { r.values[i] = x.values[o[0]] * y.values[o[1]]; });
  return r;
}

Factor sumOut(const Factor& f, int var) {
  Factor r;
  for (std::size_t k = 0; k < f.vars.size(); ++k)
    if (f.vars[k] != var) {
      r.vars.push_back(f.vars[k]);
      r.card.push_back(f.card[k]);
    }
  // The cells must start at 0, since several entries of f are added to each. var has stride 0 in
  // r, so its states all land on the same cell.
  r.values.assign(sizeOf(r.card), 0.0);
  forEachAssignment(f.card, {stridesIn(r, f.vars)},
                    [&](std::size_t i, const std::vector<std::size_t>& o) { r.values[o[0]] += f.values[i]; });
  return r;
}

// One factor per node: its table, times its evidence values when it has some.
std::vector<Factor> networkFactors(const std::vector<NetNode*>& nodes) {
  std::map<const NetNode*, int> position;
  for (std::size_t i = 0; i < nodes.size(); ++i) position[nodes[i]] = static_cast<int>(i);
  std::vector<Factor> out;
  for (NetNode* node : nodes) {
    Factor f;
    // Parents come first and the node itself last, which has to match the layout of the node's
    // table, because the values are copied over as they are.
    for (NetNode* p : node->table().parents()) {
      f.vars.push_back(position.at(p));
      f.card.push_back(p->states().stateCount());
    }
    f.vars.push_back(position.at(node));
    f.card.push_back(node->states().stateCount());
    const auto data = node->table().data();
    f.values.assign(data.begin(), data.end());
    if (node->hasEvidence()) {
      const std::size_t n = static_cast<std::size_t>(node->states().stateCount());
      // The node is the fastest variable, so i % n is its state. Evidence acts as a weight per
      // state, which covers both hard evidence with zeros and soft evidence.
      for (std::size_t i = 0; i < f.values.size(); ++i) f.values[i] *= node->states().evidenceValue(static_cast<int>(i % n));
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<double> normalised(std::vector<double> v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  // An all-zero vector, as impossible evidence produces, is returned unchanged instead of being
  // divided by 0.
  if (sum > 0)
    for (double& x : v) x /= sum;
  return v;
}

// Takes the factors by value because elimination consumes them; the caller's list stays usable for
// the next query.
std::vector<double> marginalOf(const std::vector<NetNode*>& nodes, std::vector<Factor> factors, int query) {
  std::vector<int> left;
  for (int v = 0; v < static_cast<int>(nodes.size()); ++v)
    if (v != query) left.push_back(v);
  while (!left.empty()) {
    // Greedy: the variable whose elimination makes the smallest table.
    std::size_t best = 0;
    double bestSize = -1.0;
    for (std::size_t i = 0; i < left.size(); ++i) {
      std::vector<int> scope;
      // The size of the joined table is counted in double, so a large scope cannot overflow an
      // integer while candidates are compared. On equal sizes the earlier variable wins.
      double size = 1.0;
      for (const Factor& f : factors) {
        if (std::find(f.vars.begin(), f.vars.end(), left[i]) == f.vars.end()) continue;
        for (std::size_t k = 0; k < f.vars.size(); ++k)
          if (std::find(scope.begin(), scope.end(), f.vars[k]) == scope.end()) {
            scope.push_back(f.vars[k]);
            size *= f.card[k];
          }
      }
      if (bestSize < 0 || size < bestSize) {
        bestSize = size;
        best = i;
      }
    }
    const int var = left[best];
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    Factor joined;
    bool any = false;
    std::vector<Factor> rest;
    for (Factor& f : factors) {
      if (std::find(f.vars.begin(), f.vars.end(), var) == f.vars.end()) {
        rest.push_back(std::move(f));
      } else {
        // The first factor that holds var is moved in as it is; only later ones need a
        // multiplication.
        joined = any ? multiply(joined, f) : std::move(f);
        any = true;
      }
    }
    // Summing var out of the product of just the factors that contain it is valid because the
    // others do not depend on it. The new factor takes their place and may be joined again in a
    // later round.
    if (any) rest.push_back(sumOut(joined, var));
    factors = std::move(rest);
  }
  // Starts from ones over the query, which fixes the shape of the result. What is left are factors
  // over the query alone or single numbers, and the latter only change the scale.
  Factor result{{query}, {nodes[static_cast<std::size_t>(query)]->states().stateCount()}, {}};
  result.values.assign(static_cast<std::size_t>(result.card[0]), 1.0);
  for (const Factor& f : factors) result = multiply(result, f);
  return normalised(result.values);
}

// Calls visit(states, weight) for every configuration of the nodes.
template <class Visit>
void forEachConfiguration(const std::vector<NetNode*>& nodes, Visit visit) {
  const std::vector<Factor> factors = networkFactors(nodes);
  std::vector<int> card;
  for (NetNode* n : nodes) card.push_back(n->states().stateCount());
  std::vector<std::vector<std::size_t>> strides;
  std::vector<int> all(nodes.size());
  // The list of all positions makes stridesIn give each factor one stride per node, so one walk
  // over the full configuration serves every factor.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  for (const Factor& f : factors) strides.push_back(stridesIn(f, all));
  std::vector<int> states(nodes.size(), 0);
  forEachAssignment(card, strides, [&](std::size_t i, const std::vector<std::size_t>& o) {
    // Splits the running index back into states, last node first. With card {2, 3}, index 5 gives
    // 5 % 3 = 2 and then 5 / 3 = 1, so the states are (1, 2).
    std::size_t rest = i;
    for (std::size_t k = nodes.size(); k-- > 0;) {
      states[k] = static_cast<int>(rest % static_cast<std::size_t>(card[k]));
      rest /= static_cast<std::size_t>(card[k]);
    }
    double w = 1.0;
    for (std::size_t f = 0; f < factors.size(); ++f) w *= factors[f].values[o[f]];
    // The weight is the joint probability times the evidence values, not normalised. states is one
    // buffer reused for every visit, so a visitor that wants to keep it has to copy it.
    visit(states, w);
  });
}

}  // namespace

// query has to be a node of net, since its position in the node list selects the variable that is
// kept.
std::vector<double> eliminateOne(const BayesianNet& net, const NetNode* query) {
  const std::vector<NetNode*> nodes = net.nodes();
  const auto it = std::find(nodes.begin(), nodes.end(), query);
  return marginalOf(nodes, networkFactors(nodes), static_cast<int>(it - nodes.begin()));
}

Marginals eliminate(const BayesianNet& net) {
  const std::vector<NetNode*> nodes = net.nodes();
  const std::vector<Factor> factors = networkFactors(nodes);
  Marginals out;
  // The factors are built once, but each node repeats the whole elimination on its own copy;
  // eliminateAll shares that work between nodes.
  for (std::size_t q = 0; q < nodes.size(); ++q) out[nodes[q]] = marginalOf(nodes, factors, static_cast<int>(q));
  return out;
}

namespace {

// The factor summed down to the variables of `keep` (in that order).
Factor project(const Factor& f, const std::vector<int>& keep) {
  // Sums out everything outside keep in one go and also sets the variable order of the result.
  // Each variable of keep has to occur in f, as its state count is taken from there.
  Factor r;
  for (int v : keep) {
    const auto it = std::find(f.vars.begin(), f.vars.end(), v);
    r.vars.push_back(v);
    r.card.push_back(f.card[static_cast<std::size_t>(it - f.vars.begin())]);
  }
  r.values.assign(sizeOf(r.card), 0.0);
  forEachAssignment(f.card, {stridesIn(r, f.vars)},
                    [&](std::size_t i, const std::vector<std::size_t>& o) { r.values[o[0]] += f.values[i]; });
  return r;
}

struct CliqueTree {
  std::vector<int> order;                // variables in elimination order
  // The variable itself stands first, and the rest is what the clique shares with its parent.
  // Several loops start at the second entry for that reason.
  std::vector<std::vector<int>> clique;  // per variable: itself and its neighbours when eliminated
  std::vector<int> parent;               // per variable: the clique its message goes to, -1 for a root
  double largestTable = 0.0;
};

// One elimination order (greedy: the smallest clique table first) over the
// moral graph, and the clique tree it makes.
CliqueTree buildCliqueTree(const std::vector<Factor>& factors, const std::vector<int>& card) {
  const std::size_t n = card.size();
  std::vector<std::vector<char>> adjacent(n, std::vector<char>(n, 0));
  std::vector<std::vector<int>> neighbours(n);
  // The matrix answers whether two variables are already linked, which keeps the neighbour lists
  // free of duplicates. A duplicate would multiply a state count twice in the clique size.
  auto link = [&](int a, int b) {
    if (a == b || adjacent[a][b]) return;
    adjacent[a][b] = adjacent[b][a] = 1;
    neighbours[a].push_back(b);
    neighbours[b].push_back(a);
  };
  // Linking all variables of a table pairwise also joins the parents of a node with each other, so
  // every table fits into some clique.
  for (const Factor& f : factors)
    for (int a : f.vars)
      for (int b : f.vars) link(a, b);
  CliqueTree t;
  t.clique.resize(n);
  t.parent.assign(n, -1);
  std::vector<char> gone(n, 0);
  std::vector<int> position(n, -1);
  for (std::size_t step = 0; step < n; ++step) {
    int best = -1;
    double bestSize = 0.0;
    for (std::size_t v = 0; v < n; ++v) {
      if (gone[v]) continue;
      double size = card[v];
      for (int u : neighbours[v])
        if (!gone[static_cast<std::size_t>(u)]) size *= card[static_cast<std::size_t>(u)];
      if (best < 0 || size < bestSize) best = static_cast<int>(v), bestSize = size;
    }
    std::vector<int> live;
    for (int u : neighbours[static_cast<std::size_t>(best)])
      if (!gone[static_cast<std::size_t>(u)]) live.push_back(u);
    // Eliminating a variable couples all its remaining neighbours, so they are linked before it
    // goes. Later clique sizes depend on these added links.
    for (int a : live)
      for (int b : live) link(a, b);
    t.clique[static_cast<std::size_t>(best)] = {best};
    t.clique[static_cast<std::size_t>(best)].insert(t.clique[static_cast<std::size_t>(best)].end(), live.begin(), live.end());
    t.largestTable = std::max(t.largestTable, bestSize);
    gone[static_cast<std::size_t>(best)] = 1;
    position[static_cast<std::size_t>(best)] = static_cast<int>(step);
    t.order.push_back(best);
  }
  for (int v : t.order) {
    int next = -1;
    for (std::size_t k = 1; k < t.clique[static_cast<std::size_t>(v)].size(); ++k) {
      const int u = t.clique[static_cast<std::size_t>(v)][k];
      // Picks the member eliminated next after v. The members were all linked when v went, so that
      // one's clique contains every other member, and the message from v fits into it whole. The
      // parent thus always comes later in the order, and a clique without other members stays a
      // root with -1.
      if (next < 0 || position[static_cast<std::size_t>(u)] < position[static_cast<std::size_t>(next)]) next = u;
    }
    t.parent[static_cast<std::size_t>(v)] = next;
  }
  return t;
}

std::vector<int> cardinalities(const std::vector<NetNode*>& nodes) {
  std::vector<int> card;
  for (NetNode* node : nodes) card.push_back(node->states().stateCount());
  return card;
}

}  // namespace

// Returns the entry count of the biggest clique table without building any clique table, so a
// caller can judge the cost of eliminateAll first. Both use the same greedy order.
double largestCliqueTable(const BayesianNet& net) {
  const std::vector<NetNode*> nodes = net.nodes();
  return buildCliqueTree(networkFactors(nodes), cardinalities(nodes)).largestTable;
}

Marginals eliminateAll(const BayesianNet& net) {
  const std::vector<NetNode*> nodes = net.nodes();
  const std::vector<Factor> factors = networkFactors(nodes);
  const std::vector<int> card = cardinalities(nodes);
  const CliqueTree t = buildCliqueTree(factors, card);
  const std::size_t n = nodes.size();
  auto cliqueCard = [&](const std::vector<int>& vars) {
    std::vector<int> c;
    for (int v : vars) c.push_back(card[static_cast<std::size_t>(v)]);
    return c;
  };
  // Each table goes to the clique of its first eliminated variable, which
  // holds all of its variables.
  std::vector<int> position(n);
  // Inverts the order: position[v] is the step at which v is eliminated.
  for (std::size_t i = 0; i < n; ++i) position[static_cast<std::size_t>(t.order[i])] = static_cast<int>(i);
  std::vector<Factor> potential(n);
  for (std::size_t v = 0; v < n; ++v) {
    const std::vector<int>& vars = t.clique[v];
    // Potentials start as ones, so a clique that receives no table changes nothing in the
    // products.
    potential[v] = Factor{vars, cliqueCard(vars), std::vector<double>(sizeOf(cliqueCard(vars)), 1.0)};
  }
  for (const Factor& f : factors) {
    // When the first of the table's variables is eliminated, the others are still present and
    // linked to it, so its clique covers the table. Each table is multiplied in exactly once;
    // counting one twice would distort the posteriors.
    int first = f.vars[0];
    for (int v : f.vars)
      if (position[static_cast<std::size_t>(v)] < position[static_cast<std::size_t>(first)]) first = v;
    Factor& p = potential[static_cast<std::size_t>(first)];
    // The product has no variables beyond the clique's, so project sums nothing away here and just
    // holds the clique's variable order.
    p = project(multiply(p, f), t.clique[static_cast<std::size_t>(first)]);
  }
  std::vector<std::vector<int>> children(n);
  for (int v : t.order)
    if (t.parent[static_cast<std::size_t>(v)] >= 0) children[static_cast<std::size_t>(t.parent[static_cast<std::size_t>(v)])].push_back(v);
  auto separator = [&](int v) {
    return std::vector<int>(t.clique[static_cast<std::size_t>(v)].begin() + 1, t.clique[static_cast<std::size_t>(v)].end());
  };
  // Upward: each clique sends its potential times its children's messages,
  // summed down to what it shares with its parent.
  std::vector<Factor> up(n), down(n);
  // Children always come before their parent in the elimination order, so their messages are ready
  // when this clique multiplies them.
  for (int v : t.order) {
    Factor f = potential[static_cast<std::size_t>(v)];
    for (int c : children[static_cast<std::size_t>(v)]) f = multiply(f, up[static_cast<std::size_t>(c)]);
    if (t.parent[static_cast<std::size_t>(v)] >= 0) up[static_cast<std::size_t>(v)] = project(f, separator(v));
  }
  // Downward, roots first: the marginal of v is its own clique's, and each
  // child gets everything but its own message.
  Marginals out;
  // The reverse order reaches each parent before its children, so down[v] is filled by the time v
  // needs it.
  for (std::size_t i = n; i-- > 0;) {
    const int v = t.order[i];
    Factor base = potential[static_cast<std::size_t>(v)];
    if (t.parent[static_cast<std::size_t>(v)] >= 0) base = multiply(base, down[static_cast<std::size_t>(v)]);
    Factor all = base;
    for (int c : children[static_cast<std::size_t>(v)]) all = multiply(all, up[static_cast<std::size_t>(c)]);
    // At this point the clique has its own potential and the messages from all sides, which makes
    // it proportional to the joint of its variables; summing down to v gives the posterior.
    out[nodes[static_cast<std::size_t>(v)]] = normalised(project(all, {v}).values);
    for (int c : children[static_cast<std::size_t>(v)]) {
      Factor rest = base;
      // The child's own message is left out by multiplying the others afresh, not by dividing it
      // out, so zeros from evidence cause no trouble. The price is work that grows with the square
      // of the number of children.
      for (int o : children[static_cast<std::size_t>(v)])
        if (o != c) rest = multiply(rest, up[static_cast<std::size_t>(o)]);
      down[static_cast<std::size_t>(c)] = project(rest, separator(c));
    }
  }
  return out;
}

Marginals enumerate(const BayesianNet& net) {
  const std::vector<NetNode*> nodes = net.nodes();
  std::vector<std::vector<double>> sums;
  for (NetNode* n : nodes) sums.emplace_back(static_cast<std::size_t>(n->states().stateCount()), 0.0);
  // Adds each configuration's weight to the matching state of every node. The number of visits is
  // the product of all state counts, so this suits small nets only.
  forEachConfiguration(nodes, [&](const std::vector<int>& states, double w) {
    for (std::size_t k = 0; k < nodes.size(); ++k) sums[k][static_cast<std::size_t>(states[k])] += w;
  });
  Marginals out;
  for (std::size_t k = 0; k < nodes.size(); ++k) out[nodes[k]] = normalised(sums[k]);
  return out;
}

std::map<const NetNode*, int> mostProbableConfiguration(const BayesianNet& net) {
  const std::vector<NetNode*> nodes = net.nodes();
  std::vector<int> best;
  // Starting below 0 lets the first configuration in even at weight 0, so best is filled when all
  // weights are 0. The strict comparison keeps the earliest of equal configurations.
  double bestWeight = -1.0;
  forEachConfiguration(nodes, [&](const std::vector<int>& states, double w) {
    if (w > bestWeight) {
      bestWeight = w;
      best = states;
    }
  });
  std::map<const NetNode*, int> out;
  for (std::size_t k = 0; k < nodes.size(); ++k) out[nodes[k]] = best[k];
  return out;
}

}  // namespace exacttest
