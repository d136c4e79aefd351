#pragma once
// The settings of one structure learning as the learning runs read them:
// filled from a ParamLearning object by the System before a learning.
#include <cstdint>
#include <string>
#include <vector>

namespace bn {

struct LearningRecord {
  std::string targetColumns;              // "1"/"0" per data column, comma-separated
  int32_t infoCriterion = 0;              // eInfoCriterionType
  double infoThreshold = 0.0;
  int32_t qualityMeasure = 0;             // eQualityMeasureType
  double qmThreshold = 0.0;
  std::vector<std::string> prohibition;   // "from,to" per prohibited link
  std::vector<std::string> necessary;     // "from,to" per necessary link
  std::vector<std::string> parentsnum;    // "node,size" per parents' maximum size
};

}  // namespace bn
