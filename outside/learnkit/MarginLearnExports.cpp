// The exports of MarginLearn: `svm` (two classes), `dag_svm` (several classes)
// and `svr` (a number target) learn from the input; `svm_predict`,
// `dag_svm_predict` and `svr_predict` score rows with their models.
#include "outside/learnkit/LearnRun.h"

#define LEARNKIT_EXPORT(name, call, learner, label)                                                       \
  extern "C" __attribute__((visibility("default"))) void name(int16_t*, double*, intptr_t* lngArgs,       \
                                                              const char* strArg1, const char*,           \
                                                              dslib::KbxRunStatus* status) {              \
    learnkit::call(learnkit::Learner::learner, lngArgs, strArg1, status, label);                         \
  }

LEARNKIT_EXPORT(svm, learnExport, Svm, "Support Vector Machine")
LEARNKIT_EXPORT(dag_svm, learnExport, DagSvm, "Support Vector Machine")
LEARNKIT_EXPORT(svr, learnExport, Svr, "Support Vector Machine")
LEARNKIT_EXPORT(svm_predict, predictExport, Svm, "SVM予測")
LEARNKIT_EXPORT(dag_svm_predict, predictExport, DagSvm, "SVM予測")
LEARNKIT_EXPORT(svr_predict, predictExport, Svr, "SVM予測")
