#pragma once
// Learners made from their name, as the inference algorithms are: each
// learner (k nearest neighbours, the two networks, the support vector
// machines) reads and checks its own parameters, learns, writes its model
// file and scores rows with a model file.  The runs in LearnRun.cpp hold only
// what every learner shares.
#include <memory>
#include <string>

#include "outside/learnkit/LearnData.h"
#include "outside/learnkit/LearnRun.h"
#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/Scored.h"

namespace learnkit {

// A learning run's parameters, model header and training rows, read before
// the learner starts.
struct Training {
  LearnSpec spec;
  ModelHeader header;
  Dataset data;
  std::unique_ptr<dslib::DataSheet> sheet;
};

class LearnerAlgorithm {
 public:
  virtual ~LearnerAlgorithm() = default;
  virtual Learner learner() const = 0;
  // The first line of the learner's model files.
  virtual std::string kindLine() const = 0;
  // Checks the learner's parameters, learns, writes the model file and scores
  // the training rows; a failure carries its result code and reason.
  virtual RunOutcome learn(Training& t, Scores& scores) const = 0;
  // Reads the model file and scores the sheet's rows into `data` and `out`: 0,
  // with `why` set when the sheet does not fit the model, or the result code
  // of a model that cannot be read.
  virtual int score(const std::string& modelPath, dslib::DataSheet& sheet, Dataset& data, ScoredRows& out,
                    std::string& why) const = 0;
};

class LearnerFactory {
 public:
  static std::unique_ptr<LearnerAlgorithm> create(Learner learner);
  // The learner whose model files begin with that kind line (compared
  // exactly); null for any other line.
  static std::unique_ptr<LearnerAlgorithm> create(const std::string& kindLine);
};

}  // namespace learnkit
