/*
 * Rates every ordered pair of item sets as a rule and writes the results as a comma-separated
 * matrix. The parameters are read first, then one walk over the sheet lets each set collect the
 * numbers of the transactions where it held. The pair counts are not gathered in that walk: they
 * come later from intersecting two of those lists. write_diagram therefore needs the sets already
 * counted, and the n that count_item_sets returned.
 */
#include "plugins/diagram/RelationDiagram.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/interact/RowScan.h"

namespace diagram {

int read_parameters(const std::string& path, Parameters& p) {
  auto lines = rulescan::read_parameter_lines(path);
  if (!lines) return dslib::kResultParameterRead;
  const size_t given = lines->size();
  // Missing trailing lines become empty texts, which read as 0. The original count is kept in
  // given, so the padding is never taken for item sets.
  lines->resize(std::max<size_t>(given, 8));
  const auto& l = *lines;
  p.inputFile = l[0];
  p.diagramFile = l[1];
  p.keys = rulescan::int_list_minus_one(l[2]);
  p.minSupport = std::atof(l[3].c_str());
  p.minConfidence = std::atof(l[4].c_str());
  p.minLift = std::atof(l[5].c_str());
  p.minConviction = std::atof(l[6].c_str());
  p.budget = std::atoll(l[7].c_str());
  for (size_t i = 8; i < given && !l[i].empty(); ++i) p.itemSets.push_back(l[i]);
  return 0;
}

std::string DiagramItemset::label() const {
  std::string text;
  for (const auto& pair : pairs()) {
    if (!text.empty()) text += '&';
    // Columns are held from 0 and written from 1: column 0 with value A and column 2 with value B
    // give "1-A&3-B".
    text += std::to_string(pair.column + 1) + "-" + pair.value;
  }
  return text;
}

int DiagramItemset::common(const DiagramItemset& other) const {
  int both = 0;
  auto a = transactions_.begin(), b = other.transactions_.begin();
  // A merge of two ascending lists in one pass; it relies on record() being called with rising
  // transaction numbers. {1,3,5} and {3,4,5} give 2.
  while (a != transactions_.end() && b != other.transactions_.end()) {
    if (*a < *b) {
      ++a;
    } else if (*b < *a) {
      ++b;
    } else {
      ++both;
      ++a;
      ++b;
    }
  }
  return both;
}

RuleCell rate_rule(int n, int ci, int cj, int d, const Parameters& p) {
  // The counts are widened to double first, as products such as N * D could overflow an int. With
  // n=100, ci=40, cj=50 and d=30, support is 30%, confidence 75%, lift 1.5 and conviction
  // 50*40/(10*100) = 2.
  const double N = n, Ci = ci, Cj = cj, D = d;
  RuleCell cell;
  const double confidence = ci > 0 ? D / Ci : 0;
  const double lift = Cj * Ci > 0 ? N * D / (Cj * Ci) : 0;
  const double denominator = (Ci - D) * N;
  // When d equals ci the rule has no counterexample and the quotient has no finite value; -1 marks
  // that, and the test below lets it pass any minimum conviction.
  const double conviction = denominator > 0 ? (N - Cj) * Ci / denominator : -1;
  const double support = D / N;
  // Minimum support and confidence are percentages, while lift and conviction are compared as
  // plain ratios.
  if (p.minSupport > support * 100 || confidence * 100 < p.minConfidence || lift < p.minLift ||
      (conviction < p.minConviction && conviction != -1))
    return cell;
  cell.support = support * 100;
  cell.confidence = confidence * 100;
  cell.lift = lift;
  cell.conviction = conviction;
  return cell;
}

int count_item_sets(dslib::DataSheet& sheet, const std::vector<int>& keys, std::vector<DiagramItemset>& sets,
                    dslib::KbxRunStatus* status) {
  auto onRow = [&](const rulescan::RowTexts& row) {
    for (auto& s : sets) s.match(row);
  };
  auto onEnd = [&](int transaction) {
    for (auto& s : sets) {
      // Record before reset: the reset prepares the set for the next transaction's rows.
      s.record(transaction);
      s.reset();
    }
  };
  return rulescan::walk_transactions(sheet, keys, 1000, status, onRow, onEnd);
}

namespace {

void appendCell(std::string& out, double a, double b, double c, double d) {
  platform::appendPrintfRealText(out, a, 'f', 4);
  for (const double v : {b, c, d}) {
    out += ',';
    platform::appendPrintfRealText(out, v, 'f', 4);
  }
}

}  // namespace

int write_diagram(const std::string& path, int n, const std::vector<DiagramItemset>& sets, const Parameters& p,
                  dslib::KbxRunStatus* status) {
  // Checked before opening, so that an empty input does not truncate an existing file; it also
  // keeps n from being a zero divisor below.
  if (n <= 0) return dslib::kResultInputContent;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return dslib::kResultOutputWrite;
  std::string line;
  for (size_t i = 0; i < sets.size(); ++i) {
    if (i > 0) line += ',';
    line += sets[i].label();
  }
  std::fputs(line.c_str(), f);
  for (size_t i = 0; i < sets.size(); ++i) {
    line.assign(1, '\n');
    for (size_t j = 0; j < sets.size(); ++j) {
      if (j > 0) line += ',';
      if (i == j) {
        // A set paired with itself shows only its own support: 25 of 200 transactions give 12.5,
        // followed by three zeros.
        appendCell(line, static_cast<double>(sets[i].count()) / n * 100, 0, 0, 0);
        continue;
      }
      const RuleCell c = rate_rule(n, sets[i].count(), sets[j].count(), sets[i].common(sets[j]), p);
      appendCell(line, c.support, c.confidence, c.lift, c.conviction);
    }
    std::fputs(line.c_str(), f);
    if (status) status->add_progress(1);
  }
  // ferror has to be asked while the stream is open; fclose then flushes what is still buffered,
  // so its failure counts as a failed write too.
  const bool written = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !written) return dslib::kResultOutputWrite;
  return dslib::kResultSuccess;
}

}  // namespace diagram
