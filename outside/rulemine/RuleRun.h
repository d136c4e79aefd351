#pragma once
// The runs behind `assoc` (RuleMiner) and `sequential` (SeqMiner): the node's
// parameter file and the input sheet give the rule table.  Result codes as
// the learning kit's: 101 for a parameter file that cannot be read, 102 for
// values that cannot be applied, 103 for an input that cannot be read, 109
// for an answer sheet that cannot be made.
#include <memory>
#include <string>

#include "outside/learnkit/LearnRun.h"

namespace rulemine {

learnkit::RunOutcome mineAssociations(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);
learnkit::RunOutcome mineSequences(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);

}  // namespace rulemine
