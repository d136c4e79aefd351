#pragma once
// The runs behind the clustering exports: the node's parameter file, the
// input sheet (null: the file the parameters name), the method, and the input
// rows returned with "クラスター" (1.., 0 = noise) and the method's own columns.
// Result codes as the learning kit's runs give them.
#include <memory>
#include <string>

#include "outside/learnkit/LearnRun.h"

namespace clusterkit {

learnkit::RunOutcome runKMeans(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);
learnkit::RunOutcome runOptics(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);
learnkit::RunOutcome runBirch(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);

}  // namespace clusterkit
