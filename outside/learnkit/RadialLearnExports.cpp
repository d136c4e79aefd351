// The export `rbfn` of RadialLearn: a radial basis function network learnt from the input.
#include "outside/learnkit/LearnRun.h"

extern "C" __attribute__((visibility("default"))) void rbfn(int16_t*, double*, intptr_t* lngArgs,
                                                            const char* strArg1, const char*,
                                                            dslib::KbxRunStatus* status) {
  learnkit::learnExport(learnkit::Learner::Rbfn, lngArgs, strArg1, status, "Radial Basis Function Network");
}
