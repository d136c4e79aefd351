/*
 * Tells a model file's kind from its content and hands the path to the reader and scorer of that
 * kind. The chosen reader opens the file again, as nothing read while telling the kind is passed
 * on. Ensembles close a loop: their members come back through scoreAnyModel one level deeper,
 * until the depth limit stops them.
 */
#include "outside/predictkit/AnyModel.h"

#include <fstream>

#include "outside/learnkit/ModelText.h"
#include "outside/predictkit/BayesModel.h"
#include "outside/predictkit/Ensemble.h"
#include "outside/predictkit/ModelList.h"
#include "outside/predictkit/TreeModel.h"
#include "platform/FailureFrames.h"

namespace predictkit {

namespace {

// The outermost model has depth 0 by default, so depth 8 is still scored and depth 9 refused.
constexpr int kMaxDepth = 8;

std::string firstLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (in) learnkit::readLine(in, line);
  return line;
}

}  // namespace

ModelKind modelKindOf(const std::string& path) {
  if (isModelList(path)) return ModelKind::Bagging;
  const std::string line = firstLine(path);
  if (line == "DecisionTree") return ModelKind::Tree;
  if (line == "NaiveBayes") return ModelKind::Bayes;
  if (line == "Boosting") return ModelKind::Boosting;
  if (learnkit::learnerOfKind(line)) return ModelKind::Learner;
  return ModelKind::Unknown;
}

int scoreAnyModel(const std::string& path, const PredictOptions& options, dslib::DataSheet& sheet,
                  learnkit::ScoredRows& out, std::string& why, int depth) {
  if (depth > kMaxDepth) {
    why = "アンサンブルのモデルが深すぎます: " + path;
    return dslib::kResultParameterContent;
  }
  switch (modelKindOf(path)) {
    case ModelKind::Tree: {
      TreeModel m;
      why = readTreeModel(path, m);
      // An empty `why` from a reader means the model was read; otherwise its text goes to the
      // caller with the read code.
      return why.empty() ? treeScore(m, options.missing, sheet, out, why) : dslib::kResultParameterRead;
    }
    case ModelKind::Bayes: {
      BayesModel m;
      why = readBayesModel(path, m);
      return why.empty() ? bayesScore(m, sheet, out, why) : dslib::kResultParameterRead;
    }
    case ModelKind::Boosting:
    case ModelKind::Bagging: {
      ModelList list;
      std::vector<Member> members;
      why = modelKindOf(path) == ModelKind::Boosting ? readBoosting(path, list, members)
                                                     : readBagging(path, list, members);
      return why.empty() ? ensembleScore(members, options, sheet, out, why, depth + 1) : dslib::kResultParameterRead;
    }
    case ModelKind::Learner:
      // modelKindOf gives Learner only when this lookup succeeds for the file's first line, so the
      // result is dereferenced directly.
      return learnkit::scoreModel(*learnkit::learnerOfKind(firstLine(path)), path, sheet, out, why);
    case ModelKind::Unknown: break;
  }
  why = platform::frameText<platform::Frame::ModelFileNotRead>(path);
  return dslib::kResultParameterRead;
}

}  // namespace predictkit
