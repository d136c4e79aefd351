// The export `nnet` of NeuroLearn: a one-hidden-layer network learnt from the input.
#include "outside/learnkit/LearnRun.h"

extern "C" __attribute__((visibility("default"))) void nnet(int16_t*, double*, intptr_t* lngArgs,
                                                            const char* strArg1, const char*,
                                                            dslib::KbxRunStatus* status) {
  learnkit::learnExport(learnkit::Learner::Nnet, lngArgs, strArg1, status, "Neural Network");
}
