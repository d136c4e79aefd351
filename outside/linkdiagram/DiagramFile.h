#pragma once
// The diagram file of the relation-diagram plug-in: a first line of item-set
// labels joined by ",", then one line per set i holding, for every set j,
// the support, confidence, lift and conviction of the rule i -> j (the
// diagonal holds the set's own support; a rule that failed a minimum is all
// zeros).
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace linkdiagram {

struct Arrow {
  int from = 0, to = 0;
  std::array<double, 4> measures{};  // support, confidence, lift, conviction
  std::string label() const;
};

struct Diagram {
  std::vector<std::string> labels;
  std::vector<Arrow> arrows;  // one per ordered pair with a rule
};

// nullopt when the file is missing or malformed.
std::optional<Diagram> readDiagramFile(const std::string& path);

}  // namespace linkdiagram
