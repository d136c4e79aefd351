#pragma once
// The run behind `feature_selection1`: the node's parameter file, the input
// sheet (null: the file the parameters name), the selection, and in slot 0 a
// table of the search's steps: "ステップ", "列数", "選択列" (the columns joined
// by ","), "評価値" (the criterion) and "採用" (1 on the step taken).  A row
// with a missing value (NaN, an infinity, an empty text) in the target or a
// candidate is left out; the run's message names how many, the columns and
// the first such row.
#include <memory>
#include <string>

#include "outside/learnkit/LearnRun.h"

namespace featpick {

learnkit::RunOutcome runFeatureSelection(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input);

}  // namespace featpick
