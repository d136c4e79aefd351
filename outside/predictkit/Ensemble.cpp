/*
 * Reads ensemble files into weighted member paths, scores the sheet with each member and combines
 * the results. ensembleScore sends the members one after another through scoreAnyModel, so a
 * member may itself be an ensemble, and then lets them vote. Voting and averaging share one
 * routine and differ in what they take from a member: its predicted class or its own class scores.
 * Members may order their classes differently, so class scores are first brought onto one common
 * list.
 */
#include "outside/predictkit/Ensemble.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "outside/learnkit/ModelText.h"
#include "outside/predictkit/AnyModel.h"
#include "outside/predictkit/TextFields.h"
#include "platform/FailureFrames.h"

namespace fs = std::filesystem;

namespace predictkit {

using learnkit::ScoredRows;

std::string readBagging(const std::string& path, ModelList& list, std::vector<Member>& members) {
  const std::string why = list.open(path);
  if (!why.empty()) return why;
  members.clear();
  for (const auto& m : list.members()) members.push_back({m, 1.0});
  return "";
}

std::string readBoosting(const std::string& path, ModelList& list, std::vector<Member>& members) {
  // A model list is accepted here too; its members then all weigh the same.
  if (isModelList(path)) return readBagging(path, list, members);
  const std::string bad = platform::frameText<platform::Frame::EnsembleNotRead>(path);
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !learnkit::readLine(in, line) || line != "Boosting") return bad;
  members.clear();
  const fs::path folder = fs::path(path).parent_path();
  while (learnkit::readLine(in, line)) {
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    Member m;
    // A line is a weight, a tab and a path. Only the first tab splits it, so further tabs belong
    // to the path, and an empty path is refused.
    if (tab == std::string::npos || tab + 1 == line.size() || !parseNumber(line.substr(0, tab), m.weight))
      return bad;
    const fs::path member = line.substr(tab + 1);
    // A relative path counts from the model file's folder, not from the working directory, so a
    // model and its members can be moved together.
    m.path = (member.is_absolute() ? member : folder / member).string();
    members.push_back(std::move(m));
  }
  return members.empty() ? bad : "";
}

namespace {

// The classes of all members in order of first appearance, and each
// member's class index in that list; "" or why they cannot be combined.
std::string commonTarget(const std::vector<ScoredRows>& members, learnkit::TargetInfo& target,
                         std::vector<std::vector<int>>& index) {
  target = members.front().target;
  target.classes.clear();
  std::map<std::string, int> position;
  index.clear();
  for (const auto& m : members) {
    // The row counts must agree because combine reads every member at the same row index.
    if (m.target.name != target.name || m.target.isClass() != target.isClass() ||
        m.rows != members.front().rows)
      return "アンサンブルのモデルの目的変数が一致しません: " + m.target.name;
    std::vector<int> ix;
    for (const auto& c : m.target.classes) {
      // emplace keeps the position of a class already seen. Members with the classes (yes, no) and
      // (no, yes) give the common list yes, no and the indexes 0, 1 and 1, 0.
      auto [it, added] = position.emplace(c, static_cast<int>(target.classes.size()));
      if (added) target.classes.push_back(c);
      ix.push_back(it->second);
    }
    index.push_back(std::move(ix));
  }
  return "";
}

// Prediction and confidence of rows whose class scores are set; a row no
// member decided stays undecided.
void decide(learnkit::Scores& s, int K, double threshold, const std::vector<char>& decided) {
  const size_t rows = s.predicted.size();
  for (size_t r = 0; r < rows; ++r) {
    if (!decided[r]) continue;
    const double* per = &s.perClass[r * K];
    const int best = firstLargest(per, K);
    // With two classes and a threshold above 0, the first class of the common list wins as soon as
    // it reaches the threshold, even with the smaller score. At threshold 0.3, scores of 0.4 and
    // 0.6 choose class 0 with confidence 0.4.
    const int chosen = K == 2 && threshold > 0 ? (per[0] >= threshold ? 0 : 1) : best;
    s.predicted[r] = chosen;
    s.confidence[r] = per[chosen];
  }
}

// Combines the members: class scores from each member's prediction (a
// vote) or from its own scores (a mean), numbers by the weighted mean.
int combine(std::vector<ScoredRows>& members, const std::vector<double>& weights, bool vote, double threshold,
            ScoredRows& out, std::string& why) {
  if (members.empty()) {
    why = "アンサンブルのモデルがありません。";
    return dslib::kResultParameterContent;
  }
  std::vector<std::vector<int>> index;
  learnkit::TargetInfo target;
  why = commonTarget(members, target, index);
  if (!why.empty()) return dslib::kResultParameterContent;
  const int rows = members.front().rows;
  const int K = static_cast<int>(target.classes.size());
  double totalWeight = 0;
  for (double w : weights) totalWeight += w;
  learnkit::Scores s;
  if (!target.isClass()) {
    s.value.assign(rows, std::numeric_limits<double>::quiet_NaN());
    for (int r = 0; r < rows; ++r) {
      double sum = 0, weight = 0;
      for (size_t j = 0; j < members.size(); ++j) {
        const double v = members[j].scores.value[r];
        // A NaN member is left out of both sums, so the others keep their full effect: values 10
        // and NaN with weights 1 and 3 give 10. If no weight remains, the row's value stays NaN.
        if (std::isnan(v)) continue;
        sum += weights[j] * v;
        weight += weights[j];
      }
      if (weight != 0) s.value[r] = sum / weight;
    }
  } else {
    s.predicted.assign(rows, -1);
    s.confidence.assign(rows, 0.0);
    s.perClass.assign(static_cast<size_t>(rows) * K, 0.0);
    std::vector<char> decided(rows, 0);
    for (size_t j = 0; j < members.size(); ++j) {
      const learnkit::Scores& m = members[j].scores;
      const std::vector<int>& ix = index[j];
      const size_t mk = ix.size();
      // The share is of all members' weights, including those undecided on a row, so a row's
      // scores can add up to less than 1. With weights 2, 1 and 1 and the first member undecided,
      // the votes add up to 0.5, and the threshold is compared with such unscaled scores.
      const double share = totalWeight != 0 ? weights[j] / totalWeight : 0.0;
      for (int r = 0; r < rows; ++r) {
        const int p = m.predicted[r];
        if (p < 0) continue;  // an undecided member leaves its share out
        decided[r] = 1;
        double* per = &s.perClass[static_cast<size_t>(r) * K];
        if (vote) {
          per[ix[p]] += share;
        } else {
          // The member's scores are laid out by its own class count mk, not by K, and ix leads
          // each to its common class.
          for (size_t k = 0; k < mk; ++k) per[ix[k]] += share * m.perClass[r * mk + k];
        }
      }
    }
    decide(s, K, vote ? threshold : 0, decided);
  }
  out.target = target;
  out.scores = std::move(s);
  // Moved out of the first member, so the caller should not expect to find them there afterwards.
  out.actual = std::move(members.front().actual);
  out.rows = rows;
  return 0;
}

}  // namespace

int voteMembers(std::vector<ScoredRows>& members, const std::vector<double>& weights, double threshold,
                ScoredRows& out, std::string& why) {
  return combine(members, weights, true, threshold, out, why);
}

int averageMembers(std::vector<ScoredRows>& members, ScoredRows& out, std::string& why) {
  return combine(members, std::vector<double>(members.size(), 1.0), false, 0, out, why);
}

int ensembleScore(const std::vector<Member>& members, const PredictOptions& options, dslib::DataSheet& sheet,
                  ScoredRows& out, std::string& why, int depth) {
  size_t used = members.size();
  // A number below 1, or one not below the member count, uses all members; otherwise the first
  // ones in the list's order are used.
  if (options.modelsToUse >= 1 && static_cast<size_t>(options.modelsToUse) < used) used = options.modelsToUse;
  std::vector<ScoredRows> scored(used);
  std::vector<double> weights;
  for (size_t j = 0; j < used; ++j) {
    // The depth was already raised by scoreAnyModel, so it goes on unchanged. The first member
    // that fails ends the whole scoring with its code and reason.
    const int code = scoreAnyModel(members[j].path, options, sheet, scored[j], why, depth);
    if (code != 0) return code;
    weights.push_back(members[j].weight);
  }
  return voteMembers(scored, weights, options.threshold, out, why);
}

}  // namespace predictkit
