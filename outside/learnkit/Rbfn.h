#pragma once
// Radial basis function network: Gaussian units centred by k-means on the
// design rows, each as wide as the coefficient times the distance to its
// nearest other centre; the outputs are the network of Network.h without
// hidden units over the units' activations.
#include <cstdint>
#include <string>
#include <vector>

#include "outside/learnkit/Network.h"

namespace learnkit {

struct RbfnModel {
  ModelHeader header;
  int units = 0, dims = 0;
  std::vector<double> centres;  // units x dims
  std::vector<double> widths;   // per unit
  double coefficient = 1.2;
  Network out;
};

// Units for a training set of that many rows.
int rbfnUnitCount(int rows);
// Lloyd's k-means from k distinct rows drawn with the platform generator.
std::vector<double> kMeans(const Dataset& data, int k, int maxIter, uint32_t seed);
// Widths from the centres: coefficient times the nearest-centre distance.
void rbfnWidths(RbfnModel& model);
// The units' activations of the rows (targets and weights kept).
Dataset rbfnFeatures(const RbfnModel& model, const Dataset& data);

bool writeRbfnModel(const std::string& path, const RbfnModel& model);
bool readRbfnModel(const std::string& path, RbfnModel& model);

}  // namespace learnkit
