// The exports of RadialPredict: `rbfnpredict` scores rows with an RBF network
// model, `rbfnprint` writes the model (strArg1) as text to strArg2.
#include "outside/learnkit/LearnRun.h"

extern "C" __attribute__((visibility("default"))) void rbfnpredict(int16_t*, double*, intptr_t* lngArgs,
                                                                   const char* strArg1, const char*,
                                                                   dslib::KbxRunStatus* status) {
  learnkit::predictExport(learnkit::Learner::Rbfn, lngArgs, strArg1, status, "Radial Basis Function Network予測");
}

extern "C" __attribute__((visibility("default"))) void rbfnprint(int16_t*, double*, intptr_t* lngArgs,
                                                                 const char* strArg1, const char* strArg2,
                                                                 dslib::KbxRunStatus* status) {
  learnkit::printExport(learnkit::Learner::Rbfn, lngArgs, strArg1, strArg2, status);
}
