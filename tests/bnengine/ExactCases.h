#pragma once
// Reader of the reference networks' exact posteriors (NAME.exact.json): a small
// JSON parser that knows objects, arrays, strings, numbers, true/false/null.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace exactcases {

struct Case {
  std::string name;                                          // prior, leaves, tenth
  std::vector<std::pair<std::string, std::string>> evidence;  // node, state label
  double pEvidence = 0.0;
  std::map<std::string, std::vector<double>> posteriors;     // unobserved nodes
};

struct Network {
  std::string name;
  std::string xmlPath;  // absolute path of the network file
  std::vector<Case> cases;
};

// The largest |belief - exact| over every posterior of the case; belief(name)
// gives the computed belief vector of a node.
template <class BeliefOf>
double maxError(const Case& c, BeliefOf belief) {
  double worst = 0.0;
  for (const auto& [node, exact] : c.posteriors) {
    const std::vector<double> got = belief(node);
    for (std::size_t s = 0; s < exact.size(); ++s) {
      const double d = s < got.size() ? got[s] - exact[s] : 1.0;
      worst = d < 0 ? (-d > worst ? -d : worst) : (d > worst ? d : worst);
    }
  }
  return worst;
}

// Reads folder/NAME.exact.json; throws std::runtime_error on a malformed file.
Network load(const std::string& folder, const std::string& name);

// The networks of a folder that have both NAME.xml and NAME.exact.json, by name.
std::vector<std::string> networkNames(const std::string& folder);

}  // namespace exactcases
