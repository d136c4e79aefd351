#pragma once
// Exact answers for checking and timing the approximate algorithms: marginal
// posteriors by variable elimination or by full enumeration, and the most
// probable configuration by brute force.  Evidence is taken from the nodes
// (hard or soft: each node's evidence values weigh its states).
#include <map>
#include <vector>

namespace bn {
class BayesianNet;
class NetNode;
}  // namespace bn

namespace exacttest {

using Marginals = std::map<const bn::NetNode*, std::vector<double>>;

// Every node's normalised posterior; evidence nodes included.
Marginals eliminate(const bn::BayesianNet& net);
std::vector<double> eliminateOne(const bn::BayesianNet& net, const bn::NetNode* query);
// Every node's posterior from one elimination order: the clique tree that
// order makes, calibrated by one pass up and one down.
Marginals eliminateAll(const bn::BayesianNet& net);
// Entries of the largest clique table eliminateAll would build.
double largestCliqueTable(const bn::BayesianNet& net);
// The same by summing the joint over every configuration (small networks only).
Marginals enumerate(const bn::BayesianNet& net);
// The configuration of largest joint weight (first one found on ties).
std::map<const bn::NetNode*, int> mostProbableConfiguration(const bn::BayesianNet& net);

}  // namespace exacttest
