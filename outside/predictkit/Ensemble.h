#pragma once
// Boosting and bagging models and the combining of members' scores.  A
// boosting model is a ".mod" text listing member model files with their
// weights (AdaBoost's alpha), or a model list whose members weigh 1; a
// bagging model is a model list, every member of weight 1.  Members are
// models of any kind the predictors read.
#include <string>
#include <vector>

#include "outside/learnkit/LearnRun.h"
#include "outside/predictkit/ModelList.h"
#include "outside/predictkit/PredictOptions.h"

namespace predictkit {

struct Member {
  std::string path;
  double weight = 1;
};

// "" or why; `list` keeps an unpacked model list while the members are used.
std::string readBoosting(const std::string& path, ModelList& list, std::vector<Member>& members);
std::string readBagging(const std::string& path, ModelList& list, std::vector<Member>& members);

// The weighted vote of the members' predicted classes: class scores are the
// vote shares, the prediction the class of the largest share (the first of
// equals) or, for two classes and a threshold above 0, the first class when
// its share reaches the threshold.  A number target takes the weighted mean.
// Members must share the target; classes are taken in order of first
// appearance.  0 or the result code.
int voteMembers(std::vector<learnkit::ScoredRows>& members, const std::vector<double>& weights, double threshold,
                learnkit::ScoredRows& out, std::string& why);
// The mean of the members' class scores (a number target: of their values).
int averageMembers(std::vector<learnkit::ScoredRows>& members, learnkit::ScoredRows& out, std::string& why);

// Scores the sheet with the first members (all when the options' count is
// below 1 or above their number) and votes.
int ensembleScore(const std::vector<Member>& members, const PredictOptions& options, dslib::DataSheet& sheet,
                  learnkit::ScoredRows& out, std::string& why, int depth);

}  // namespace predictkit
