// The export `nbayes_pred` of IndepBayes: rows scored by a naive Bayes model.
#include "outside/predictkit/Predictors.h"

PREDICTKIT_EXPORT(nbayes_pred, Bayes, "Naive Bayes予測")
