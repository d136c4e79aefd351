// The export `knn` of NearLearn: k nearest neighbours learnt from the input.
#include "outside/learnkit/LearnRun.h"

extern "C" __attribute__((visibility("default"))) void knn(int16_t*, double*, intptr_t* lngArgs,
                                                           const char* strArg1, const char*,
                                                           dslib::KbxRunStatus* status) {
  learnkit::learnExport(learnkit::Learner::Knn, lngArgs, strArg1, status, "kNN分析");
}
