#pragma once
// Any model file the predictors read, told by its content: a model list (a
// bagging model), or a text whose first line names the kind ("DecisionTree",
// "NaiveBayes", "Boosting", or a learner's kind line).
#include <string>

#include "outside/learnkit/LearnRun.h"
#include "outside/predictkit/PredictOptions.h"

namespace predictkit {

enum class ModelKind { Unknown, Tree, Bayes, Boosting, Bagging, Learner };

ModelKind modelKindOf(const std::string& path);

// Scores the sheet with the model; `depth` counts the ensembles around it (a
// model that lists itself is refused).  0 or the result code with the reason.
int scoreAnyModel(const std::string& path, const PredictOptions& options, dslib::DataSheet& sheet,
                  learnkit::ScoredRows& out, std::string& why, int depth = 0);

}  // namespace predictkit
