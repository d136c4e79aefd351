// Ensemble weights: the best single model, or weights from the linear
// programme of the solver library Brevan.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "platform/RealText.h"
#include "plugins/ensemble/Ensemble.h"

using dslib::DataSheet;

namespace ensemble {

namespace {

// The members stand in the order in which readParameters takes them from the file, where a count
// precedes the model files and another the class weights.
struct WeightParameters {
  std::string modelKind;
  std::vector<std::string> modelFiles;
  std::string dataFile, classColumn, method;
  double solverParameter = 0;
  std::string errorMeasure, weightSpec, underColumn, overColumn;
  std::vector<std::pair<std::string, double>> classWeights;
};

// False when the file cannot be opened, when a count is larger than the lines left can hold, or
// when no model is named.
bool readParameters(const std::string& path, WeightParameters& p) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Names and keywords are compared whole later on, so a carriage return left at the end of a
    // line would make every such comparison fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 4999) line.resize(4999);
    lines.push_back(line);
  }
  size_t at = 0;
  // Past the last line this yields empty strings, so a short file leaves its later texts empty and
  // its later numbers 0, and a missing class weight count means no class weights.
  auto next = [&]() -> std::string { return at < lines.size() ? lines[at++] : std::string(); };
  p.modelKind = next();
  // Counts of models and class weights past the file's lines are refused.
  const long n = std::strtol(next().c_str(), nullptr, 10);
  if (n > static_cast<long>(lines.size() - at)) return false;
  for (long i = 0; i < n; ++i) p.modelFiles.push_back(next());
  p.dataFile = next();
  p.classColumn = next();
  p.method = next();
  p.solverParameter = std::atof(next().c_str());
  p.errorMeasure = next();
  p.weightSpec = next();
  p.underColumn = next();
  p.overColumn = next();
  const long m = std::strtol(next().c_str(), nullptr, 10);
  // Each class weight takes two lines, label and number: 7 lines left allow 3 of them.
  if (m > static_cast<long>(lines.size() - at) / 2) return false;
  for (long i = 0; i < m; ++i) {
    // Read in a statement of its own because the order in which call arguments are evaluated is
    // not fixed; two next() calls in one argument list could swap label and weight.
    std::string label = next();
    p.classWeights.emplace_back(label, std::atof(next().c_str()));
  }
  // Both ways of weighting use the first element of a vector sized by the model count, so at least
  // one model is required.
  return n > 0;
}

int findColumn(DataSheet& sheet, const std::string& name) {
  for (int c = 0; c < sheet.column_count(); ++c)
    if (sheet.column_name(c) == name) return c;
  return -1;
}

// The row weights from the data file: under-prediction weights (the ones
// class targets use) and over-prediction weights; empty when none.
void rowWeights(const WeightParameters& p, int64_t memory, std::vector<double>& under,
                std::vector<double>& over) {
  // With any other setting both vectors stay empty, which weightAt reads as 1.0 for each row and
  // linearProgramme passes on as null.
  if (p.weightSpec != "列指定" && p.weightSpec != "クラス指定") return;
  DataSheet data(memory);
  if (!data.read_from_binary_file(p.dataFile)) return;
  // A column that is not found leaves its vector empty; a string column gives 1.0 for every row.
  auto column = [&](const std::string& name, std::vector<double>& out) {
    const int c = findColumn(data, name);
    if (c < 0) return;
    out.assign(static_cast<size_t>(data.row_count()), 1.0);
    if (data.column_type(c) == dslib::kStringColumn) return;
    for (int r = 0; r < data.row_count(); ++r) out[r] = cellNumber(data, r, c);
  };
  if (p.weightSpec == "列指定") {
    column(p.underColumn, under);
    column(p.overColumn, over);
    return;
  }
  const int c = findColumn(data, p.classColumn);
  if (c < 0 || data.column_type(c) != dslib::kStringColumn) return;
  // Only the under weights are set by class. A label without an entry keeps 1.0, and the first
  // entry wins if a label is listed twice: with A = 2, the rows A, B get 2.0 and 1.0.
  under.assign(static_cast<size_t>(data.row_count()), 1.0);
  for (int r = 0; r < data.row_count(); ++r) {
    const std::string label = cellText(data, r, c);
    for (const auto& [text, weight] : p.classWeights)
      if (text == label) {
        under[r] = weight;
        break;
      }
  }
}

// Rows past the end of the weights, and so all rows when there are none, count 1.0.
double weightAt(const std::vector<double>& w, int row) {
  return row < static_cast<int>(w.size()) ? w[row] : 1.0;
}

// predictFromModels reads this layout back: it skips the heading line and takes one number from
// each line after it, in the order of the models.
void writeWeights(const std::string& path, const std::vector<double>& weights) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "Model Weight\n");
  for (double w : weights) std::fprintf(f, "%s\n", platform::realText(w).c_str());
  std::fclose(f);
}

// Compares each model's prediction in column 1 with the target in column 0. The chosen model gets
// weight 1 and the others 0, so the file has the same form as one from the solver.
void bestSingle(const WeightParameters& p, const std::string& weightFile, int64_t memory,
                const std::vector<double>& under, const std::vector<double>& over) {
  const size_t n = p.modelFiles.size();
  size_t best = 0;
  double bestScore = 0;
  for (size_t m = 0; m < n; ++m) {
    DataSheet model(memory);
    if (!model.read_from_binary_file(p.modelFiles[m]) || model.column_count() < 2) continue;
    const bool classTarget = model.column_type(0) == dslib::kStringColumn;
    double score = 0;
    for (int r = 0; r < model.row_count(); ++r) {
      if (classTarget) {
        if (cellText(model, r, 1) == cellText(model, r, 0)) score += weightAt(under, r);
        continue;
      }
      const double d = cellNumber(model, r, 1) - cellNumber(model, r, 0);
      // A positive difference is an over-prediction. Prediction 12 for target 10 with over weight
      // 3 gives 6; prediction 7 for 10 with under weight 2 also gives 6. The weight is applied
      // before squaring, so both add 36 to a sum of squares.
      const double value = d > 0 ? d * weightAt(over, r) : -d * weightAt(under, r);
      if (p.errorMeasure == "差の二乗和") score += value * value;
      else score = std::max(score, value);
    }
    // For classes the score is the weight of the rows predicted right, so higher is better; for
    // numbers it is an error, so lower is better. The comparison is strict, and a tie keeps the
    // earlier model.
    const bool better = classTarget ? score > bestScore : score < bestScore;
    if (m == 0 || better) {
      best = m;
      bestScore = score;
    }
  }
  std::vector<double> weights(n, 0.0);
  weights[best] = 1.0;
  writeWeights(weightFile, weights);
}

using ClassSolver = int32_t(int32_t, int32_t, const char*, double, const double*, double*, char*);
using RegressionSolver = int32_t(int32_t, int32_t, const char*, double, const double*, const double*, double*,
                                 char*);

void linearProgramme(const WeightParameters& p, const std::string& weightFile, const std::string& solverFolder,
                     int64_t memory, const std::vector<double>& under, const std::vector<double>& over) {
  const int n = static_cast<int>(p.modelFiles.size());
  const std::string table = weightFile + ".wlo";
  int rows = -1;
  {
    // The enclosing block closes the stream before the solver is given the table's path; otherwise
    // the last values could still be in the buffer.
    std::ofstream wlo(table, std::ios::binary | std::ios::trunc);
    if (!wlo) {
      std::printf("callBrevan 失敗：勝敗表作成できません\n");
      return;
    }
    for (int m = 0; m < n; ++m) {
      DataSheet model(memory);
      if (!model.read_from_binary_file(p.modelFiles[m]) || model.column_count() < 2) {
        std::printf("callBrevan 失敗：勝敗表作成できません\n");
        return;
      }
      // Every model scores the rows of the first.
      if (rows < 0) rows = model.row_count();
      if (model.row_count() < rows) {
        std::printf("callBrevan 失敗：勝敗表作成できません\n");
        return;
      }
      const bool classTarget = model.column_type(0) == dslib::kStringColumn;
      // The table holds one model after another, each with exactly `rows` doubles: with 100 rows,
      // row 5 of model 2 is value 205, at byte 1640. This is why a shorter model is refused above,
      // and why further rows of a longer one are left out.
      for (int r = 0; r < rows; ++r) {
        // A class prediction becomes 1 when right and -1 when wrong; a number becomes the signed
        // difference, positive when the model predicts too much.
        double v = classTarget ? (cellText(model, r, 1) == cellText(model, r, 0) ? 1.0 : -1.0)
                               : cellNumber(model, r, 1) - cellNumber(model, r, 0);
        wlo.write(reinterpret_cast<const char*>(&v), sizeof v);
      }
    }
  }
  const std::string library = solverFolder + "/Brevan.so";
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::printf("LoadLibraryExe Error\n");
    return;
  }
  const bool classification = p.modelKind == "判別モデル";
  void* entry = ::dlsym(handle, classification ? "solve_lp_for_prediction" : "solve_lp_for_regression");
  if (!entry) {
    std::printf("GetProcAddress Error\n");
    return;
  }
  std::vector<double> weights(static_cast<size_t>(n), 0.0);
  // Zeroed so that it is a valid empty string even if the solver writes no message.
  char message[1024] = {};
  // The classification entry takes the under weights alone, the regression entry the over weights
  // before the under weights. Both have the same pointer type, so the compiler would not notice a
  // swap.
  const double* underRows = under.empty() ? nullptr : under.data();
  const double* overRows = over.empty() ? nullptr : over.data();
  if (classification)
    reinterpret_cast<ClassSolver*>(entry)(rows, n, table.c_str(), p.solverParameter, underRows, weights.data(),
                                          message);
  else
    reinterpret_cast<RegressionSolver*>(entry)(rows, n, table.c_str(), p.solverParameter, overRows, underRows,
                                               weights.data(), message);
  if (weights[0] >= 0 && weights[0] <= 1) {
    writeWeights(weightFile, weights);
    return;
  }
  // The solver's message takes the place of the weights. A message of one line is skipped as the
  // heading by predictFromModels, which then finds no weights and returns 1.
  if (FILE* f = std::fopen(weightFile.c_str(), "wb")) {
    std::fprintf(f, "%s\n", message);
    std::fclose(f);
  }
}

}  // namespace

std::string cellText(DataSheet& sheet, int row, int column) {
  if (sheet.column_type(column) == dslib::kStringColumn) {
    std::optional<std::string> text = dslib::readTextCell(sheet, row, column);
    if (!text) throw UnreadCell(dslib::cellReadFailure("データシート", sheet, row, column));
    return std::move(*text);
  }
  const double v = cellNumber(sheet, row, column);
  if (sheet.column_type(column) == dslib::kRealColumn) return platform::printfRealText(v, 'g', 6);
  return std::to_string(static_cast<int32_t>(v));
}

double cellNumber(DataSheet& sheet, int row, int column) {
  // Answered from the column's type before the cell is read, so a string column does not throw
  // here.
  if (sheet.column_type(column) == dslib::kStringColumn) return 0;
  const std::optional<double> v = dslib::readNumberCell(sheet, row, column);
  if (!v) throw UnreadCell(dslib::cellReadFailure("データシート", sheet, row, column));
  return *v;
}

// Nothing is returned: parameters that are refused end the call without a message or a weight
// file. Both methods read all their cells before they open the weight file, so an unread cell
// leaves an existing one as it was.
void buildWeights(const std::string& parameterFile, const std::string& weightFile,
                  const std::string& solverFolder, int64_t memory) {
  WeightParameters p;
  if (!readParameters(parameterFile, p)) return;
  try {
    std::vector<double> under, over;
    rowWeights(p, memory, under, over);
    if (p.method == "LP最適化") linearProgramme(p, weightFile, solverFolder, memory, under, over);
    else bestSingle(p, weightFile, memory, under, over);
  } catch (const UnreadCell& e) {
    std::printf("%s\n", e.what());
  }
}

}  // namespace ensemble
