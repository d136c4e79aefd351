// The export `predictTree1` of TreePredict: rows scored by a decision-tree
// model with the node's missing-value rule.
#include "outside/predictkit/Predictors.h"

PREDICTKIT_EXPORT(predictTree1, Tree, "決定木予測")
