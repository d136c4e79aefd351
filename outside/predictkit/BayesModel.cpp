/*
 * Reads a naive Bayes model from text and scores a sheet's rows by adding logarithms of
 * probabilities. The reader leaves each category column's values sorted and free of duplicates,
 * which the scorer's binary search relies on. The scorer starts each row at the log priors, adds
 * one term per model column, working through the rows column by column, and turns the sums into
 * probabilities at the end. Class k means the same class in the priors, counts, means and scores:
 * the k-th in the file's order.
 */
#include "outside/predictkit/BayesModel.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>

#include "outside/learnkit/ModelText.h"
#include "outside/predictkit/PredictOptions.h"
#include "outside/predictkit/TextFields.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"

namespace predictkit {

namespace {

// Takes exactly `count` numbers after the first `from` fields, so a field too many fails just as
// one too few does. With from 1 and three classes the line must have four fields. `out` is already
// partly overwritten when a later field fails to parse.
bool numbers(const std::vector<std::string>& f, size_t from, size_t count, std::vector<double>& out) {
  if (f.size() != from + count) return false;
  out.assign(count, 0.0);
  for (size_t k = 0; k < count; ++k)
    if (!parseNumber(f[from + k], out[k])) return false;
  return true;
}

// The log of a zero probability. Adding finite terms leaves it unchanged, so a class ruled out by
// its prior or by one value stays out for that row.
constexpr double kLogZero = -std::numeric_limits<double>::infinity();

}  // namespace

std::string readBayesModel(const std::string& path, BayesModel& m) {
  std::ifstream in(path, std::ios::binary);
  const std::string bad = platform::frameText<platform::Frame::BayesModelNotRead>(path);
  std::string line;
  std::vector<std::string> f;
  if (!in || !learnkit::readLine(in, line) || line != "NaiveBayes") return bad;
  m = {};
  if (!readFields(in, "target", f) || f.size() != 2) return bad;
  m.target.name = f[1];
  m.target.type = 1;
  if (!readFields(in, "smoothing", f) || f.size() != 2 || !parseNumber(f[1], m.smoothing) || m.smoothing < 0)
    return bad;
  if (!readFields(in, "classes", f) || f.size() < 2) return bad;
  m.target.classes.assign(f.begin() + 1, f.end());
  const size_t K = m.target.classes.size();
  if (!readFields(in, "priors", f) || !numbers(f, 1, K, m.priors)) return bad;
  const double sum = std::accumulate(m.priors.begin(), m.priors.end(), 0.0);
  // The negated comparison refuses a NaN sum as well as zero. The priors need not add up to 1 in
  // the file: 3 and 1 become 0.75 and 0.25.
  if (!(sum > 0) || *std::min_element(m.priors.begin(), m.priors.end()) < 0) return bad;
  for (double& p : m.priors) p /= sum;
  while (learnkit::readLine(in, line)) {
    if (line.empty()) continue;
    f = splitText(line, '\t');
    BayesColumn c;
    if (f[0] == "category" && f.size() == 3) {
      c.name = f[1];
      double n = 0;
      // The upper bound keeps the cast to int below in range, and the negated form refuses NaN
      // too.
      if (!parseNumber(f[2], n) || !(n >= 1 && n <= 2147483647.0)) return bad;
      std::vector<std::pair<std::string, std::vector<double>>> rows;
      for (int v = 0; v < static_cast<int>(n); ++v) {
        if (!learnkit::readLine(in, line)) return bad;
        f = splitText(line, '\t');
        std::vector<double> counts;
        if (!numbers(f, 1, K, counts) || *std::min_element(counts.begin(), counts.end()) < 0) return bad;
        rows.emplace_back(f[0], std::move(counts));
      }
      // Sorting prepares the lookup in bayesScore and puts equal values side by side, so a
      // comparison with the last value kept is enough to find a duplicate.
      std::sort(rows.begin(), rows.end());
      for (auto& [value, counts] : rows) {
        if (!c.values.empty() && c.values.back() == value) return bad;
        c.values.push_back(value);
        c.counts.push_back(std::move(counts));
      }
    } else if (f[0] == "number" && f.size() == 2) {
      c.name = f[1];
      c.category = false;
      if (!readFields(in, "mean", f) || !numbers(f, 1, K, c.mean)) return bad;
      if (!readFields(in, "sd", f) || !numbers(f, 1, K, c.sd)) return bad;
      // bayesScore divides by the deviation and takes its logarithm, so zero and negative ones are
      // refused here.
      if (*std::min_element(c.sd.begin(), c.sd.end()) <= 0) return bad;
    } else {
      return bad;
    }
    m.columns.push_back(std::move(c));
  }
  return "";
}

int bayesScore(const BayesModel& m, dslib::DataSheet& sheet, learnkit::ScoredRows& out, std::string& why) {
  const int K = static_cast<int>(m.target.classes.size());
  const int rows = sheet.row_count();
  // K log scores per row, row after row: class k of row r is at r * K + k.
  std::vector<double> logp(static_cast<size_t>(rows) * K);
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < K; ++k) logp[static_cast<size_t>(r) * K + k] = m.priors[k] > 0 ? std::log(m.priors[k]) : kLogZero;
  for (const BayesColumn& c : m.columns) {
    learnkit::RawColumn raw;
    if (!learnkit::readColumn(sheet, c.name, raw, true)) {
      why = "説明変数(" + c.name + ")がデータにありません。";
      return dslib::kResultInputContent;
    }
    if ((raw.type == dslib::kStringColumn) != c.category) {
      why = "説明変数(" + c.name + ")の型がモデルと異なります。";
      return dslib::kResultInputContent;
    }
    why = learnkit::tooLargeValue(raw);
    if (!why.empty()) return dslib::kResultInputContent;
    if (c.category) {
      // log P(value | class) per value, with the smoothing constant.
      const double V = static_cast<double>(c.values.size());
      std::vector<double> totals(K, 0.0);
      for (const auto& counts : c.counts)
        for (int k = 0; k < K; ++k) totals[k] += counts[k];
      std::vector<double> table(c.values.size() * K);
      for (size_t v = 0; v < c.values.size(); ++v)
        for (int k = 0; k < K; ++k) {
          // With smoothing 1 and two values counted 3 and 0 times in a class, they get 4/5 and
          // 1/5. With smoothing 0 the second gets 0/3, which rules the class out for rows holding
          // that value.
          const double num = c.counts[v][k] + m.smoothing, den = totals[k] + m.smoothing * V;
          table[v * K + k] = num > 0 && den > 0 ? std::log(num / den) : kLogZero;
        }
      for (int r = 0; r < rows; ++r) {
        const std::string& text = raw.text(static_cast<size_t>(r));
        auto it = std::lower_bound(c.values.begin(), c.values.end(), text);
        if (it == c.values.end() || *it != text) continue;
        const size_t v = static_cast<size_t>(it - c.values.begin());
        for (int k = 0; k < K; ++k) logp[static_cast<size_t>(r) * K + k] += table[v * K + k];
      }
    } else {
      // log(sd sqrt(2 pi)) of each class, the normal density's scale, once.
      std::vector<double> scale(K);
      for (int k = 0; k < K; ++k) scale[k] = std::log(c.sd[k] * std::sqrt(2 * M_PI));
      for (int r = 0; r < rows; ++r) {
        const double x = raw.numbers[r];
        if (!std::isfinite(x)) continue;  // a missing value: NaN or an infinity
        for (int k = 0; k < K; ++k) {
          const double z = (x - c.mean[k]) / c.sd[k];
          // The scale differs between classes with their deviations, so it cannot be dropped as a
          // common factor. With sd 1 and x at the mean, the term is about -0.919.
          logp[static_cast<size_t>(r) * K + k] += -0.5 * z * z - scale[k];
        }
      }
    }
  }
  learnkit::Scores& s = out.scores;
  s = {};
  s.predicted.resize(rows);
  s.confidence.resize(rows);
  s.perClass.assign(static_cast<size_t>(rows) * K, 0.0);
  for (int r = 0; r < rows; ++r) {
    const double* lp = &logp[static_cast<size_t>(r) * K];
    double* per = &s.perClass[static_cast<size_t>(r) * K];
    const double top = *std::max_element(lp, lp + K);
    // Every class is ruled out. Going on would subtract infinity from infinity and give NaN, so
    // the row keeps zero class scores and the prediction -1, which the ensembles take as
    // undecided.
    if (top == kLogZero) {
      s.predicted[r] = -1;
      s.confidence[r] = 0;
      continue;
    }
    double total = 0;
    // Taking off the row's largest log score first keeps exp from underflowing for all classes at
    // once. Scores of -1000 and -1001 would both become 0; this way they become 1 and 0.368, and
    // after the division 0.731 and 0.269.
    for (int k = 0; k < K; ++k) total += per[k] = std::exp(lp[k] - top);
    for (int k = 0; k < K; ++k) per[k] /= total;
    const int best = firstLargest(per, K);
    s.predicted[r] = best;
    s.confidence[r] = per[best];
  }
  out.target = m.target;
  out.actual = learnkit::actualColumn(sheet, m.target, true);
  out.rows = rows;
  return 0;
}

}  // namespace predictkit
