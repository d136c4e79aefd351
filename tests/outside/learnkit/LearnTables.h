#pragma once
// Tables for the learning tests: iris from the test data, made-up tables
// drawn from a fixed generator, and reading a scored sheet back.
#include <string>
#include <vector>

#include "PluginHarness.h"

namespace learntest {

struct Table {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  plugintest::Rows rows;
  dslib::DataSheet* sheet() const { return plugintest::makeSheet(names, types, rows); }
};

// sepal_length, sepal_width, petal_length, petal_width (reals), species.
Table iris();
// n rows of x1, x2, x3 (reals in [-3, 3]) and cls ("a", "b", "c" by a rule
// with noise) and y = 1 + 2 x1 - 3 x2 + 0.5 x3 + noise.
Table madeUp(int n, unsigned seed);

// A real or string column of a sheet by name.
std::vector<double> realColumn(dslib::DataSheet& sheet, const std::string& name);
std::vector<std::string> textColumn(dslib::DataSheet& sheet, const std::string& name);

// The design of numeric columns as the kit makes it: (v - mean) / population sd.
std::vector<std::vector<double>> standardised(const Table& t, const std::vector<std::string>& columns);

// The model file of a learning node of that name in the work folder.
std::string modelPath(const std::string& name);
// A learning node's parameter file: the method entries, target, explanatory
// columns, weighting, the model file and the memory setting.
std::string learnFile(const std::string& name, const std::string& method, const std::vector<std::string>& entries,
                      const std::string& target, const std::string& features,
                      const std::vector<std::string>& weighting = {"重み付け方法=なし"});
// The whole text of a file; "" when it cannot be read.
std::string readText(const std::string& path);
// A prediction node's parameter file for the model of that name.
std::string predictFile(const std::string& name);

}  // namespace learntest
