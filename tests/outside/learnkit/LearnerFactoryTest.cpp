// Learners made from their name: every learner and every model kind line
// gives back the same learner, and a line no learner writes gives none.
#include <gtest/gtest.h>

#include <string>

#include "outside/learnkit/LearnRun.h"
#include "outside/learnkit/LearnerFactory.h"

namespace {

using learnkit::Learner;
using learnkit::LearnerFactory;

struct NamedLearner {
  Learner learner;
  const char* kindLine;
};

// The first lines of the model files, as earlier runs wrote them.
constexpr NamedLearner kNamedLearners[] = {{Learner::Knn, "KNN"}, {Learner::Nnet, "NeuralNetwork"}, {Learner::Rbfn, "RBFN"},
                                      {Learner::Svm, "SVM"}, {Learner::DagSvm, "DAG-SVM"},     {Learner::Svr, "SVR"}};

TEST(LearnerFactory, EveryLearnerAndItsKindLineGiveEachOther) {
  for (const auto& [learner, line] : kNamedLearners) {
    SCOPED_TRACE(line);
    auto made = LearnerFactory::create(learner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->learner(), learner);
    EXPECT_EQ(made->kindLine(), line);
    auto byLine = LearnerFactory::create(std::string(line));
    ASSERT_NE(byLine, nullptr);
    EXPECT_EQ(byLine->learner(), learner);
    EXPECT_EQ(learnkit::learnerOfKind(line), learner);
  }
}

TEST(LearnerFactory, ALineNoLearnerWritesGivesNone) {
  for (const char* line : {"", "knn", "KNN ", "SVM\r", "Neural Network", "DAG_SVM", "BayesNet"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(LearnerFactory::create(std::string(line)), nullptr);
    EXPECT_FALSE(learnkit::learnerOfKind(line).has_value());
  }
}

}  // namespace
