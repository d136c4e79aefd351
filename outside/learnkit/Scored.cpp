#include "outside/learnkit/Scored.h"

#include <cstring>
#include <memory>

#include "plugins/dslib/DataSheet.h"

namespace learnkit {

dslib::DataSheet* makeScoredSheet(const TargetInfo& target, const RawColumn* targetColumn, const Scores& scores,
                                  int rows, int64_t memoryMB) {
  std::vector<std::string> names = {target.name, "予測値"};
  std::vector<int32_t> types;
  const int K = static_cast<int>(target.classes.size());
  if (target.isClass()) {
    types = {1, 1, 3};
    names.push_back("確信度");
    for (const auto& c : target.classes) {
      names.push_back(c);
      types.push_back(3);
    }
  } else {
    types = {3, 3, 3};
    names.push_back("残差");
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
      code = sheet->intern_string(p >= 0 && p < K ? target.classes[p].c_str() : "", 1);
      put(1, &code, 4);
      put(2, &scores.confidence[i], 8);
      for (int k = 0; k < K; ++k) put(3 + k, &scores.perClass[static_cast<size_t>(i) * K + k], 8);
    } else {
      const double actual = targetColumn ? targetColumn->numbers[i] : 0.0;
      const double residual = targetColumn ? actual - scores.value[i] : 0.0;
      put(0, &actual, 8);
      put(1, &scores.value[i], 8);
      put(2, &residual, 8);
    }
    if (!sheet->append_row(row.data())) return nullptr;
  }
  sheet->end_strings();
  if (!sheet->finish()) return nullptr;
  return sheet.release();
}

}  // namespace learnkit
