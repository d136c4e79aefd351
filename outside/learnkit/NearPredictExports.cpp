// The export `knnpredict` of NearPredict: rows scored by a kNN model.
#include "outside/learnkit/LearnRun.h"

extern "C" __attribute__((visibility("default"))) void knnpredict(int16_t*, double*, intptr_t* lngArgs,
                                                                  const char* strArg1, const char*,
                                                                  dslib::KbxRunStatus* status) {
  learnkit::predictExport(learnkit::Learner::Knn, lngArgs, strArg1, status, "kNN予測");
}
