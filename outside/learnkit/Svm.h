#pragma once
// Support vector machines of libsvm: C-classification of two classes,
// several classes through the decision DAG over the one-against-one decision
// values, and epsilon regression.  The model file holds the kit's header and
// then libsvm's own model text; classes by a linear kernel are trained by
// liblinear (LinearSvm.h) into the same text.
#include <string>

#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/Scored.h"

namespace learnkit {

enum class SvmKind { Binary, Dag, Regression };

struct SvmSettings {
  std::string kernel = "Linear";  // "Linear", "Gaussian", "Polynomial", "Sigmoid"
  double kernelParameter = 0.1;   // gamma of the other kernels
  double slack = 1;               // C
  double precision = 0.1;         // epsilon of the regression
  double cacheMB = 100;           // libsvm's kernel cache (the other kernels)
};

struct SvmModel {
  ModelHeader header;  // kind line: "SVM" (two classes), "DAG-SVM", "SVR"
  SvmKind kind = SvmKind::Binary;
  std::string libsvmText;  // libsvm's model file
};

// The first line of a model of that kind.
std::string svmKindLine(SvmKind kind);
// Trains libsvm on the rows (labels = class indices, or the numbers); class
// weights by class index (empty: none).  "" or the reason.
std::string svmTrain(const Dataset& data, SvmKind kind, const SvmSettings& settings,
                     const std::vector<double>& classWeights, SvmModel& model);
// "" or the reason.
std::string svmScore(const SvmModel& model, const Dataset& data, Scores& scores);

bool writeSvmModel(const std::string& path, const SvmModel& model);
bool readSvmModel(const std::string& path, SvmModel& model);

}  // namespace learnkit
