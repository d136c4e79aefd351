// The exports of NeuroPredict: `nnetpredict` scores rows with a network
// model, `nnetprint` writes the model (strArg1) as text to strArg2.
#include "outside/learnkit/LearnRun.h"

extern "C" __attribute__((visibility("default"))) void nnetpredict(int16_t*, double*, intptr_t* lngArgs,
                                                                   const char* strArg1, const char*,
                                                                   dslib::KbxRunStatus* status) {
  learnkit::predictExport(learnkit::Learner::Nnet, lngArgs, strArg1, status, "Neural Network予測");
}

extern "C" __attribute__((visibility("default"))) void nnetprint(int16_t*, double*, intptr_t* lngArgs,
                                                                 const char* strArg1, const char* strArg2,
                                                                 dslib::KbxRunStatus* status) {
  learnkit::printExport(learnkit::Learner::Nnet, lngArgs, strArg1, strArg2, status);
}
