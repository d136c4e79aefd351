#include "outside/learnkit/Scored.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ColumnNames.h"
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
                                  int rows, int64_t memoryMB, std::vector<std::string>* notes) {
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
  std::vector<std::pair<std::string, std::string>> renamed;
  names = platform::uniqueColumnNames(names, renamed);
  if (notes)
    for (const auto& [from, to] : renamed) notes->push_back(platform::renamedColumnText(from, to));
  auto sheet = std::make_unique<dslib::DataSheet>(memoryMB > 0 ? memoryMB : 500);
  if (!sheet->create(static_cast<int>(types.size()), names, types, rows)) return nullptr;
  sheet->begin_strings();
  std::vector<char> row(sheet->row_width());
  auto put = [&](int c, const void* v, size_t size) { std::memcpy(row.data() + sheet->cell_offset(c), v, size); };
  // Each text's code is looked up once: a class's code when it is first
  // met, an actual value's from the few met so far.  Texts are still
  // interned in the order of their first rows, so the codes are unchanged.
  std::vector<int32_t> classCodes(static_cast<size_t>(K) + 1, -2);
  std::vector<std::pair<const std::string*, int32_t>> actualCodes;
  constexpr size_t kRecentActuals = 16;
  const std::string none;
  for (int i = 0; i < rows; ++i) {
    if (target.isClass()) {
      const std::string& actual = targetColumn ? targetColumn->text(static_cast<size_t>(i)) : none;
      int32_t code = -2;
      for (const auto& [text, known] : actualCodes)
        if (*text == actual) {
          code = known;
          break;
        }
      if (code == -2) {
        code = sheet->intern_string(actual.c_str(), 0);
        if (actualCodes.size() < kRecentActuals) actualCodes.emplace_back(&actual, code);
      }
      put(0, &code, 4);
      const int p = scores.predicted[i];
      int32_t& known = classCodes[p >= 0 && p < K ? p : K];
      if (known == -2) known = sheet->intern_string(p >= 0 && p < K ? target.classes[p].c_str() : kUndecided, 1);
      code = known;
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
  // The names as the learner gave them, before a repeated one was suffixed:
  // the columns are taken by their places, the classes by these names.
  const std::vector<std::string> names = platform::namesBeforeUnique(sheet.column_names());
  if (n < 3 || names[1] != "予測値") return false;
  out = ScoredRows{};
  out.rows = sheet.row_count();
  out.target.name = names[0];
  const int predictedColumn = 1;
  const bool classTarget = sheet.column_type(predictedColumn) == dslib::kStringColumn;
  RawColumn predicted, actual;
  // A text target is kept as its string indices and list: its rows are only
  // written out again, never a text a row.
  if ((!classTarget && !readColumnAt(sheet, predictedColumn, predicted)) || !readColumnAt(sheet, 0, actual, true))
    return false;
  out.target.type = classTarget ? 1 : 3;
  if ((actual.type == dslib::kStringColumn) == out.target.isClass())
    out.actual = std::make_unique<RawColumn>(std::move(actual));
  Scores& s = out.scores;
  if (!out.target.isClass()) {
    s.value = std::move(predicted.numbers);
    return true;
  }
  int first = 3;
  if (n >= 5 && names[3] == "ノード番号" && names[4] == "ノード件数") first = 5;
  const int K = n - first;
  RawColumn confidence;
  if (K < 1 || !readColumnAt(sheet, 2, confidence) || confidence.type == dslib::kStringColumn) return false;
  s.confidence = std::move(confidence.numbers);
  s.perClass.assign(static_cast<size_t>(out.rows) * K, 0.0);
  // The predicted texts: a class column whose name reads like a suffixed
  // one ("確信度_2") is the class of that very name when it is predicted.
  std::vector<std::string> predictedTexts(std::max(sheet.string_count(predictedColumn), 0));
  char buffer[1024];
  for (size_t i = 0; i < predictedTexts.size(); ++i)
    if (const char* text = sheet.get_column_string(predictedColumn, static_cast<int>(i), buffer))
      predictedTexts[i] = text;
  std::vector<double> shares(out.rows);
  for (int k = 0; k < K; ++k) {
    const int c = first + k;
    if (sheet.column_type(c) != dslib::kRealColumn) return false;
    const std::string& shown = sheet.column_name(c);
    const bool predictedAsShown =
        std::find(predictedTexts.begin(), predictedTexts.end(), shown) != predictedTexts.end();
    out.target.classes.push_back(predictedAsShown ? shown : names[c]);
    if (!sheet.get_column_values(c, 0, out.rows, shares.data())) return false;
    for (int r = 0; r < out.rows; ++r) s.perClass[static_cast<size_t>(r) * K + k] = shares[r];
  }
  // Each predicted text is matched with the classes once, then every row
  // by its text's code (a code without a text reads as the empty text).
  auto classOf = [&](const char* text) {
    for (int k = 0; k < K; ++k)
      if (out.target.classes[k] == text) return k;
    return -1;
  };
  std::vector<int> codeClass(predictedTexts.size());
  for (size_t i = 0; i < codeClass.size(); ++i) codeClass[i] = classOf(predictedTexts[i].c_str());
  const int emptyClass = classOf("");
  std::vector<int32_t> codes(out.rows, -1);
  if (!sheet.get_column_values(predictedColumn, 0, out.rows, codes.data())) return false;
  s.predicted.resize(out.rows);
  for (int r = 0; r < out.rows; ++r) {
    const int32_t index = codes[r];
    s.predicted[r] = index >= 0 && static_cast<size_t>(index) < codeClass.size() ? codeClass[index] : emptyClass;
  }
  return true;
}

}  // namespace learnkit
