// The export `baggingPrediction` of BagVote: the vote of a bagging model's
// members, each of weight 1.
#include "outside/predictkit/Predictors.h"

PREDICTKIT_EXPORT(baggingPrediction, Bagging, "Bagging予測")
