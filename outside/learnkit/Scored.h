#pragma once
// The scored table a learner leaves in slot 0: the target, "予測値" and, for
// classes, "確信度" and one score column per class; for a number target the
// target, "予測値" and "残差".  A tree adds "ノード番号" and "ノード件数" in
// front of the class scores (after "残差" for a number target).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/learnkit/LearnData.h"

namespace learnkit {

// The prediction of a row for which no class could be decided (class -1).
inline constexpr const char* kUndecided = "判定不能";

struct Scores {
  std::vector<int> predicted;      // class index per row (classes); -1 undecided
  std::vector<double> confidence;  // per row (classes)
  std::vector<double> perClass;    // rows x classes (classes)
  std::vector<double> value;       // predicted number per row (number target); NaN undecided
  std::vector<int32_t> node;       // tree node per row (empty for other models)
  std::vector<int32_t> nodeCount;  // cases of that node
};

// The scores of a dataset's rows laid out over the rows of its sheet: a row
// left out for a missing value gets the missing prediction (class -1 with
// confidence 0 and no class scores, NaN for a number).
Scores spreadScores(const Scores& scores, const TargetInfo& target, const Dataset& data);

// A sheet scored by a model: the model's target, the scores and the sheet's
// own target column when it has one.
struct ScoredRows {
  TargetInfo target;
  Scores scores;
  std::unique_ptr<RawColumn> actual;
  int rows = 0;
  int missingRows = 0;  // rows given the missing prediction for a missing value
  int infiniteRows = 0;  // of those, the rows with an infinity
};

// A new finished sheet; the target cells come from `targetColumn` (empty texts
// or zeros when the scored data has no target).  Null when it cannot be made.
// A name met before (a target named "予測値", a class named "確信度") is
// suffixed, the first column keeping it; each renaming is added to notes
// as a line for the message window.
dslib::DataSheet* makeScoredSheet(const TargetInfo& target, const RawColumn* targetColumn, const Scores& scores,
                                  int rows, int64_t memoryMB, std::vector<std::string>* notes = nullptr);

// Reads a scored sheet back (the node columns left out); false when the
// sheet is not of that layout.
bool readScoredSheet(dslib::DataSheet& sheet, ScoredRows& out);

}  // namespace learnkit
