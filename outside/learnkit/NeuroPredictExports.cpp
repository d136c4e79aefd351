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
  const int code = learnkit::printModel(learnkit::Learner::Nnet, strArg1 ? strArg1 : "", strArg2 ? strArg2 : "");
  if (lngArgs) lngArgs[0] = 0;
  if (status) status->set_result(code);
}
