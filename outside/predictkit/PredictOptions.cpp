/*
 * Turns the text entries of the prediction node into checked options, stopping at the first
 * unusable one, and picks the winning class from a row of scores.
 */
#include "outside/predictkit/PredictOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace predictkit {

int firstLargest(const double* values, int count) {
  double top = values[0];
  for (int k = 1; k < count; ++k) top = std::max(top, values[k]);
  // Absolute up to 1, relative above: for 0.3 and 0.30000000000000004 the top is the second, yet
  // index 0 is returned.
  const double tolerance = 1e-12 * std::max(1.0, std::fabs(top));
  for (int k = 0; k < count; ++k)
    if (values[k] >= top - tolerance) return k;
  // Reached when values[0] is NaN, which stays in top and fails every comparison.
  return 0;
}

std::string readPredictOptions(const learnkit::PredictSpec& spec, PredictOptions& o) {
  const std::string rule = spec.value("欠損値対処方法", "判定不能");
  if (rule == "判定不能") o.missing = MissingRule::Undecided;
  else if (rule == "中間ノードでの予測") o.missing = MissingRule::StopAtNode;
  else if (rule == "子ノードによる予測") o.missing = MissingRule::Children;
  else return "欠損値対処方法が正しくありません: " + rule;
  const std::string count = spec.value("使用モデル数", "-1");
  char* end = nullptr;
  const long m = std::strtol(count.c_str(), &end, 10);
  if (count.empty() || *end) return "使用モデル数が正しくありません: " + count;
  o.modelsToUse = static_cast<int>(m);
  const std::string threshold = spec.value("判別閾値", "0");
  const double t = std::strtod(threshold.c_str(), &end);
  // strtod also accepts "nan" and "inf", hence the test for a finite value.
  if (threshold.empty() || *end || !std::isfinite(t)) return "判別閾値が正しくありません: " + threshold;
  o.threshold = t;
  return "";
}

}  // namespace predictkit
