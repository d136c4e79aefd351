#pragma once
// Naive Bayes models (text, layout in README.md): class priors; per category
// column the counts of each value in each class, smoothed by the constant the
// model names; per number column the class means and standard deviations of
// a normal density.  A column whose value is missing (NaN) or not in the
// model's list of values leaves the row's other columns to decide.
#include <string>
#include <vector>

#include "outside/learnkit/LearnRun.h"

namespace predictkit {

struct BayesColumn {
  std::string name;
  bool category = true;
  std::vector<std::string> values;          // sorted
  std::vector<std::vector<double>> counts;  // per value, per class
  std::vector<double> mean, sd;             // per class (number column)
};

struct BayesModel {
  learnkit::TargetInfo target;  // classes in the file's order
  double smoothing = 0;
  std::vector<double> priors;  // normalised
  std::vector<BayesColumn> columns;
};

// "" or why the file is not a naive Bayes model.
std::string readBayesModel(const std::string& path, BayesModel& model);
// The class probabilities of each row; a row for which every class has
// probability 0 is undecided.  0 or the result code.
int bayesScore(const BayesModel& model, dslib::DataSheet& sheet, learnkit::ScoredRows& out, std::string& why);

}  // namespace predictkit
