#pragma once
// The data side of the chart program: the columns of a binary data-sheet
// file (".qdt"), the user's choice of chart (kind, x column, y columns), its
// settings file (".ifo", a private-profile file) and the series a chart of
// that choice draws.  No windows here.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chartpainter {

enum class ChartKind { Line, Scatter, Bar };

// "line", "scatter", "bar": the kind's name in the settings file.
std::string kindName(ChartKind kind);
std::optional<ChartKind> kindFromName(const std::string& name);

// What the user chose.  An empty x column means the row number (1, 2, ...).
struct ChartChoice {
  ChartKind kind = ChartKind::Line;
  std::string xColumn;
  std::vector<std::string> yColumns;
  bool operator==(const ChartChoice&) const = default;
};

struct ChartColumn {
  std::string name;
  bool numeric = false;         // integer or real column
  std::vector<double> values;   // numeric columns: NaN for a missing cell
  std::vector<std::string> texts;  // string columns
};

class ChartTable {
 public:
  // Reads every column of the file; memoryMB is the data sheet's budget
  // (0: 100 MB).  False with `error` set when the file cannot be read.
  bool load(const std::string& path, int64_t memoryMB, std::string& error);

  int rowCount() const { return rows_; }
  const std::vector<ChartColumn>& columns() const { return columns_; }
  const ChartColumn* find(const std::string& name) const;
  std::vector<std::string> numericNames() const;
  // The cell as a text: a category label of a bar chart.
  std::string label(const ChartColumn& column, int row) const;

 private:
  int rows_ = 0;
  std::vector<ChartColumn> columns_;
};

// A line chart of the first numeric column over the row number.
ChartChoice defaultChoice(const ChartTable& table);
// The choice as far as the table allows: y columns the table does not hold
// as numbers are dropped (no y left: the default's), an x column it does not
// hold falls back to the row number, and so does a text x column of a line
// or scatter chart (bar charts take any column as their labels).
ChartChoice fitChoice(const ChartChoice& choice, const ChartTable& table);

// The kept choice of a settings file; nothing when the file holds none.
std::optional<ChartChoice> readChoice(const std::string& ifoPath);
// Replaces the choice kept in the settings file; false when it cannot be written.
bool writeChoice(const std::string& ifoPath, const ChartChoice& choice);

struct ChartSeries {
  std::string name;
  // Line and scatter: (x, y) with missing cells left out.  Bar: one value
  // per category, a missing cell as 0.
  std::vector<std::pair<double, double>> points;
  std::vector<double> bars;
};

struct ChartPlot {
  ChartKind kind = ChartKind::Line;
  std::string xTitle;
  std::vector<std::string> categories;  // bar charts
  std::vector<ChartSeries> series;
};

// What a chart of a fitted choice shows.
ChartPlot plotOf(const ChartTable& table, const ChartChoice& choice);

}  // namespace chartpainter
