#pragma once
// k nearest neighbours: the training rows are the model; a row is scored by
// the k training rows nearest in the design space (Manhattan or Euclidean
// distance, through a k-d tree), classes by the vote weighted with the row
// weights, numbers by the weighted mean.
#include <string>

#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/Scored.h"

namespace learnkit {

struct KnnModel {
  ModelHeader header;
  int k = 5;
  bool euclid = false;
  Dataset train;
};

void knnScore(const KnnModel& model, const Dataset& query, Scores& scores);
bool writeKnnModel(const std::string& path, const KnnModel& model);
bool readKnnModel(const std::string& path, KnnModel& model);

}  // namespace learnkit
