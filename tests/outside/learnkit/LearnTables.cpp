/*
 * Builds small tables for the learning tests, reads columns back from a sheet, and writes the
 * parameter files that drive a learning or prediction run. Cells of a table are text until a sheet
 * is made from them, so numbers are printed on the way in and parsed again where arithmetic needs
 * them. A learning file and a prediction file of the same name meet at one model path, which hangs
 * on the current directory, so that directory must stay the same between the two.
 */
#include "LearnTables.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/CRand.h"

namespace learntest {

Table iris() {
  Table t;
  t.names = {"sepal_length", "sepal_width", "petal_length", "petal_width", "species"};
  t.types = {3, 3, 3, 3, 1};
  std::ifstream in(std::string(LEARN_TEST_DATA) + "/iris.csv");
  std::string line;
  // The header line is dropped, as the names are set above.
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    size_t pos = 0;
    // Splits at every comma with no regard for quotes; the last cell runs to the end of the line,
    // so "a," gives "a" and "".
    for (;;) {
      const size_t c = line.find(',', pos);
      cells.push_back(line.substr(pos, c == std::string::npos ? std::string::npos : c - pos));
      if (c == std::string::npos) break;
      pos = c + 1;
    }
    t.rows.push_back(cells);
  }
  return t;
}

Table madeUp(int n, unsigned seed) {
  platform::CRand rng(seed);
  auto uniform = [&] { return (rng.next() / 32767.0) * 6 - 3; };
  Table t;
  t.names = {"x1", "x2", "x3", "cls", "y"};
  t.types = {3, 3, 3, 1, 3};
  char buf[64];
  for (int i = 0; i < n; ++i) {
    // The order of the draws decides the table: x1, x2, x3, then noise, for each row.
    const double x1 = uniform(), x2 = uniform(), x3 = uniform();
    const double noise = (rng.next() / 32767.0 - 0.5) * 0.4;
    const double s = x1 + 0.5 * x2 + noise;
    // With x1 = -1, x2 = -0.5 and no noise, s is -1.25 and the class "a"; exactly -1 gives "b" and
    // exactly 1 gives "c".
    const std::string cls = s < -1 ? "a" : s < 1 ? "b" : "c";
    std::vector<std::string> row;
    for (double v : {x1, x2, x3}) {
      // 17 significant digits bring the same double back when the text is parsed.
      std::snprintf(buf, sizeof buf, "%.17g", v);
      row.push_back(buf);
    }
    row.push_back(cls);
    std::snprintf(buf, sizeof buf, "%.17g", 1 + 2 * x1 - 3 * x2 + 0.5 * x3 + noise);
    row.push_back(buf);
    t.rows.push_back(row);
  }
  return t;
}

std::vector<double> realColumn(dslib::DataSheet& sheet, const std::string& name) {
  std::vector<double> out;
  for (int c = 0; c < sheet.column_count(); ++c) {
    // Columns sharing the name are appended one after another; an unknown name gives an empty
    // result.
    if (sheet.column_name(c) != name) continue;
    for (int r = 0; r < sheet.row_count(); ++r) {
      double v = 0;
      sheet.get_real_cell(r, c, &v);
      out.push_back(v);
    }
  }
  return out;
}

std::vector<std::string> textColumn(dslib::DataSheet& sheet, const std::string& name) {
  std::vector<std::string> out;
  for (int c = 0; c < sheet.column_count(); ++c)
    if (sheet.column_name(c) == name)
      for (int r = 0; r < sheet.row_count(); ++r) out.push_back(sheet.string_cell(r, c));
  return out;
}

// Each name must be in the table and its column must vary, since sd is a divisor. Values 1 and 3
// have mean 2 and sd 1, giving -1 and 1.
std::vector<std::vector<double>> standardised(const Table& t, const std::vector<std::string>& columns) {
  std::vector<std::vector<double>> x(t.rows.size());
  for (const auto& name : columns) {
    size_t c = 0;
    while (t.names[c] != name) ++c;
    double sum = 0, ss = 0;
    for (const auto& r : t.rows) sum += std::stod(r[c]);
    const double mean = sum / t.rows.size();
    for (const auto& r : t.rows) ss += (std::stod(r[c]) - mean) * (std::stod(r[c]) - mean);
    const double sd = std::sqrt(ss / t.rows.size());
    for (size_t i = 0; i < t.rows.size(); ++i) x[i].push_back((std::stod(t.rows[i][c]) - mean) / sd);
  }
  return x;
}

std::string modelPath(const std::string& name) { return (std::filesystem::current_path() / (name + ".mod")).string(); }

std::string learnFile(const std::string& name, const std::string& method, const std::vector<std::string>& entries,
                      const std::string& target, const std::string& features,
                      const std::vector<std::string>& weighting) {
  std::vector<std::string> all = entries;
  all.push_back("目的変数=" + target);
  all.push_back("説明変数=" + features);
  for (const auto& w : weighting) all.push_back(w);
  all.push_back("input_qdt_file=");
  all.push_back("model_qdt_file=" + modelPath(name));
  all.push_back("max_memory=100");
  return plugintest::writeInfoFile(name + ".ifo", method, all);
}

std::string readText(const std::string& path) {
  // Binary mode keeps line ends as they are stored.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string predictFile(const std::string& name) {
  return plugintest::writeInfoFile(name + ".predict.ifo", "予測",
                       {"モデルタイプ=判別", "予測オプション=予測", "input_qdt_file=", "input_mod_file=" + modelPath(name),
                        "max_memory=100"});
}

}  // namespace learntest
