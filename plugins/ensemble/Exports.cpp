// The exports of buildWeightSet: ensemble weights, ensemble predictions and
// the common entry that reads a positional parameter file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/ensemble/Ensemble.h"

#define ENSEMBLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string text(const char* s) { return s ? s : ""; }

int32_t predict(const char* weightFile, const char* resultFile, const char* matrixFile, const char* modelBase,
                const char* modelKind, int32_t modelCount, const char* rootDir, int64_t memory,
                const char* sourceDataFile, int32_t outputMode, int32_t detail, std::vector<int> columns) {
  ensemble::PredictionRequest q;
  q.weightFile = text(weightFile);
  q.resultFile = text(resultFile);
  q.matrixFile = text(matrixFile);
  q.modelBase = text(modelBase);
  q.modelKind = text(modelKind);
  q.modelCount = modelCount;
  q.rootDir = text(rootDir);
  q.memory = memory;
  q.sourceDataFile = text(sourceDataFile);
  q.outputMode = outputMode;
  q.detail = detail != 0;
  q.predictionColumns = std::move(columns);
  return ensemble::makePrediction(q);
}

}  // namespace

// Called directly, every model's prediction is its last column.
ENSEMBLE_EXPORT int32_t makePrediction(const char* weightFile, const char* resultFile, const char* matrixFile,
                                       const char* modelBase, const char* modelKind, int32_t modelCount,
                                       const char* rootDir, const char* /*unused*/, int64_t memory,
                                       const char* sourceDataFile, int32_t outputMode, int32_t detail) {
  return predict(weightFile, resultFile, matrixFile, modelBase, modelKind, modelCount, rootDir, memory,
                 sourceDataFile, outputMode, detail, {});
}

ENSEMBLE_EXPORT int32_t buildWeightSet(const char* parameterFile, const char* weightFile, const char* rootDir,
                                       const char* solverFolder, int64_t memory, const char* /*unused*/) {
  ::setenv("ROOTDIR", text(rootDir).c_str(), 1);
  ensemble::buildWeights(text(parameterFile), text(weightFile), text(solverFolder), memory);
  return 0;
}

// Task 1 makes a prediction (element k of columns is the prediction column of
// model k, from 1), task 2 the weights.
ENSEMBLE_EXPORT int32_t ensembleCore(int16_t task, const int32_t* columns, const char* parameterFile,
                                     const char* /*unused*/) {
  if (task != 1 && task != 2) return 1;
  std::ifstream in(text(parameterFile), std::ios::binary);
  if (!in) return 1;
  std::vector<std::string> v;
  std::string line;
  const size_t needed = task == 1 ? 12 : 5;
  while (v.size() < needed && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 258) line.resize(258);
    v.push_back(line);
  }
  if (v.size() < needed) return 1;
  if (task == 2)
    return buildWeightSet(v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), std::atoll(v[4].c_str()), "");
  const int n = std::atoi(v[5].c_str());
  // A model count past the model files there are is refused before the
  // prediction columns are sized, and read from `columns`, by it.
  for (int k = 1; k <= n; ++k)
    if (!std::ifstream(ensemble::modelFileName(v[3], k), std::ios::binary)) return 1;
  std::vector<int> predictionColumns(static_cast<size_t>(std::max(n, 0) + 1), -1);
  for (int k = 1; k <= n && columns; ++k) predictionColumns[k] = columns[k];
  return predict(v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(), n, v[6].c_str(),
                 std::atoll(v[8].c_str()), v[9].c_str(), std::atoi(v[10].c_str()), std::atoi(v[11].c_str()),
                 predictionColumns);
}
