#include "outside/learnkit/Scored.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "plugins/dslib/DataSheet.h"

namespace learnkit {

Scores spreadScores(const Scores& s, const TargetInfo& target, const Dataset& data) {
  const size_t n = static_cast<size_t>(data.sheetRowCount);
  const size_t K = target.classes.size();
  Scores out;
  if (target.isClass()) {
    out.predicted.assign(n, -1);
    out.confidence.assign(n, 0.0);
    out.perClass.assign(n * K, 0.0);
  } else {
    out.value.assign(n, std::numeric_limits<double>::quiet_NaN());
  }
  for (size_t i = 0; i < data.sheetRows.size(); ++i) {
    const size_t r = static_cast<size_t>(data.sheetRows[i]);
    if (target.isClass()) {
      out.predicted[r] = s.predicted[i];
      out.confidence[r] = s.confidence[i];
      std::copy(s.perClass.begin() + i * K, s.perClass.begin() + (i + 1) * K, out.perClass.begin() + r * K);
    } else {
      out.value[r] = s.value[i];
    }
  }
  return out;
}

dslib::DataSheet* makeScoredSheet(const TargetInfo& target, const RawColumn* targetColumn, const Scores& scores,
                                  int rows, int64_t memoryMB) {
  std::vector<std::string> names = {target.name, "予測値"};
  std::vector<int32_t> types;
  const int K = static_cast<int>(target.classes.size());
  const bool withNodes = !scores.node.empty();
  if (target.isClass()) {
    types = {1, 1, 3};
    names.push_back("確信度");
  } else {
    types = {3, 3, 3};
    names.push_back("残差");
  }
  const int nodeColumn = static_cast<int>(names.size());
  if (withNodes) {
    names.insert(names.end(), {"ノード番号", "ノード件数"});
    types.insert(types.end(), {2, 2});
  }
  const int firstClass = static_cast<int>(names.size());
  if (target.isClass()) {
    for (const auto& c : target.classes) {
      names.push_back(c);
      types.push_back(3);
    }
  }
  auto sheet = std::make_unique<dslib::DataSheet>(memoryMB > 0 ? memoryMB : 500);
  if (!sheet->create(static_cast<int>(types.size()), names, types, rows)) return nullptr;
  sheet->begin_strings();
  std::vector<char> row(sheet->row_width());
  auto put = [&](int c, const void* v, size_t size) { std::memcpy(row.data() + sheet->cell_offset(c), v, size); };
  for (int i = 0; i < rows; ++i) {
    if (target.isClass()) {
      const std::string actual = targetColumn ? targetColumn->texts[i] : std::string();
      int32_t code = sheet->intern_string(actual.c_str(), 0);
      put(0, &code, 4);
      const int p = scores.predicted[i];
      code = sheet->intern_string(p >= 0 && p < K ? target.classes[p].c_str() : kUndecided, 1);
      put(1, &code, 4);
      put(2, &scores.confidence[i], 8);
      for (int k = 0; k < K; ++k) put(firstClass + k, &scores.perClass[static_cast<size_t>(i) * K + k], 8);
    } else {
      const double actual = targetColumn ? targetColumn->numbers[i] : 0.0;
      const double residual = targetColumn ? actual - scores.value[i] : 0.0;
      put(0, &actual, 8);
      put(1, &scores.value[i], 8);
      put(2, &residual, 8);
    }
    if (withNodes) {
      put(nodeColumn, &scores.node[i], 4);
      put(nodeColumn + 1, &scores.nodeCount[i], 4);
    }
    if (!sheet->append_row(row.data())) return nullptr;
  }
  sheet->end_strings();
  if (!sheet->finish()) return nullptr;
  return sheet.release();
}

bool readScoredSheet(dslib::DataSheet& sheet, ScoredRows& out) {
  const int n = sheet.column_count();
  if (n < 3 || sheet.column_name(1) != "予測値") return false;
  out = ScoredRows{};
  out.rows = sheet.row_count();
  out.target.name = sheet.column_name(0);
  RawColumn predicted, actual;
  if (!readColumn(sheet, "予測値", predicted) || !readColumn(sheet, out.target.name, actual)) return false;
  out.target.type = predicted.type == dslib::kStringColumn ? 1 : 3;
  if ((actual.type == dslib::kStringColumn) == out.target.isClass())
    out.actual = std::make_unique<RawColumn>(std::move(actual));
  Scores& s = out.scores;
  if (!out.target.isClass()) {
    s.value = std::move(predicted.numbers);
    return true;
  }
  int first = 3;
  if (n >= 5 && sheet.column_name(3) == "ノード番号" && sheet.column_name(4) == "ノード件数") first = 5;
  const int K = n - first;
  RawColumn confidence;
  if (K < 1 || !readColumn(sheet, sheet.column_name(2), confidence) || confidence.type == dslib::kStringColumn)
    return false;
  s.confidence = std::move(confidence.numbers);
  s.perClass.assign(static_cast<size_t>(out.rows) * K, 0.0);
  for (int k = 0; k < K; ++k) {
    const int c = first + k;
    if (sheet.column_type(c) != dslib::kRealColumn) return false;
    out.target.classes.push_back(sheet.column_name(c));
    for (int r = 0; r < out.rows; ++r)
      if (!sheet.get_real_cell(r, c, &s.perClass[static_cast<size_t>(r) * K + k])) return false;
  }
  s.predicted.assign(out.rows, -1);
  for (int r = 0; r < out.rows; ++r)
    for (int k = 0; k < K; ++k)
      if (predicted.texts[r] == out.target.classes[k]) {
        s.predicted[r] = k;
        break;
      }
  return true;
}

}  // namespace learnkit
