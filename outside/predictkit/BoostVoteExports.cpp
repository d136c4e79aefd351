// The export `boostingPrediction` of BoostVote: the weighted vote of a
// boosting model's members.
#include "outside/predictkit/Predictors.h"

PREDICTKIT_EXPORT(boostingPrediction, Boosting, "Boosting予測")
