// The "##" parameter files of the learning and prediction nodes as the
// learners and predictors read them: every entry, the learning entries
// (target, inputs, weighting, class weights, memory) and the prediction
// entries with the tree and ensemble options.
#include "fuzz/FuzzTarget.h"
#include "outside/learnkit/LearnData.h"
#include "outside/predictkit/PredictOptions.h"

KBX_FUZZ_TARGET(learn_spec) {
  const std::string path = kbxfuzz::writeInput("learn.ifo", {reinterpret_cast<const char*>(data), size});
  learnkit::LearnSpec learn;
  if (learnkit::readLearnSpec(path, learn).empty()) (void)learnkit::splitComma(learn.value("説明変数"));
  learnkit::PredictSpec predict;
  if (learnkit::readPredictSpec(path, predict).empty()) {
    predictkit::PredictOptions options;
    (void)predictkit::readPredictOptions(predict, options);
  }
  return 0;
}
