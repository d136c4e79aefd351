/*
 * Runs a predictor export by handing a scoring callback to the shared export routine; the callback
 * reads the options, checks the model's kind and then scores the sheet.
 */
#include "outside/predictkit/Predictors.h"

#include "platform/FailureFrames.h"

namespace predictkit {

void predictorExport(ModelKind kind, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                     const char* label) {
  auto scorer = [kind](const learnkit::PredictSpec& spec, dslib::DataSheet& sheet, learnkit::ScoredRows& out,
                       std::string& why) {
    PredictOptions options;
    // Options come before the model, so a bad entry is reported as a parameter content error even
    // when the model file is wrong too.
    why = readPredictOptions(spec, options);
    if (!why.empty()) return static_cast<int>(dslib::kResultParameterContent);
    const ModelKind found = modelKindOf(spec.modelPath);
    // A boosting node without its own model file hands over its model list.
    if (found != kind && !(kind == ModelKind::Boosting && found == ModelKind::Bagging)) {
      why = platform::frameText<platform::Frame::ModelFileNotRead>(spec.modelPath);
      return static_cast<int>(dslib::kResultParameterRead);
    }
    return scoreAnyModel(spec.modelPath, options, sheet, out, why);
  };
  learnkit::predictExportWith(scorer, lngArgs, strArg1, status, label);
}

}  // namespace predictkit
