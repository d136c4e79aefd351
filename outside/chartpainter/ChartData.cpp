/*
 * Loads a data sheet into memory column by column, keeps a chart choice consistent with those
 * columns, stores the choice in a profile file and turns table and choice into the series to draw.
 * A choice comes from readChoice or defaultChoice, passes through fitChoice once the table is
 * known and ends in plotOf. Columns are referred to by name throughout, so a stored choice can be
 * applied to another table. Missing numeric cells travel as NaN until plotOf or label replaces
 * them or leaves them out.
 */
#include "outside/chartpainter/ChartData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/Profile.h"
#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"

namespace chartpainter {

namespace {

constexpr const char* kSection = "ChartPainter";

std::string numberText(double v) {
  if (std::isnan(v)) return "";
  return platform::printfRealText(v, 'g', 15);
}

// False for an unknown name as well as for a text column, so callers need no separate lookup.
bool numericIn(const ChartTable& table, const std::string& name) {
  const ChartColumn* c = table.find(name);
  return c && c->numeric;
}

}  // namespace

std::string kindName(ChartKind kind) {
  switch (kind) {
    case ChartKind::Scatter:
      return "scatter";
    case ChartKind::Bar:
      return "bar";
    default:
      return "line";
  }
}

std::optional<ChartKind> kindFromName(const std::string& name) {
  // Compares with the names kindName produces, case included, so both directions stay in step; a
  // new kind must be added to this list and to the switch.
  for (ChartKind k : {ChartKind::Line, ChartKind::Scatter, ChartKind::Bar})
    if (kindName(k) == name) return k;
  return std::nullopt;
}

bool ChartTable::load(const std::string& path, int64_t memoryMB, std::string& error) {
  dslib::DataSheet sheet(memoryMB > 0 ? memoryMB : 100);
  // A failed read returns before rows_ and columns_ are touched, so the table keeps its former
  // content.
  if (!sheet.read_from_binary_file(path)) {
    error = sheet.last_error().empty() ? "cannot read " + path : sheet.last_error();
    return false;
  }
  rows_ = sheet.row_count();
  columns_.clear();
  for (int c = 0; c < sheet.column_count(); ++c) {
    ChartColumn column;
    column.name = sheet.column_name(c);
    const int type = sheet.column_type(c);
    column.numeric = type == dslib::kIntegerColumn || type == dslib::kRealColumn;
    // Each column fills either texts or values with one entry per row, missing cells included;
    // label and plotOf rely on the row number being the index.
    for (int r = 0; r < rows_; ++r) {
      if (type == dslib::kStringColumn) {
        column.texts.push_back(sheet.string_cell(r, c));
      } else if (type == dslib::kIntegerColumn) {
        int32_t v = 0;
        // A cell that yields no number is kept as NaN so that later rows do not move up.
        column.values.push_back(sheet.get_int_cell(r, c, &v) ? v : std::numeric_limits<double>::quiet_NaN());
      } else {
        double v = 0;
        column.values.push_back(sheet.get_real_cell(r, c, &v) ? v : std::numeric_limits<double>::quiet_NaN());
      }
    }
    columns_.push_back(std::move(column));
  }
  return true;
}

const ChartColumn* ChartTable::find(const std::string& name) const {
  for (const auto& c : columns_)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> ChartTable::numericNames() const {
  std::vector<std::string> names;
  for (const auto& c : columns_)
    if (c.numeric) names.push_back(c.name);
  return names;
}

std::string ChartTable::label(const ChartColumn& column, int row) const {
  if (column.numeric) return numberText(column.values.at(row));
  return column.texts.at(row);
}

ChartChoice defaultChoice(const ChartTable& table) {
  ChartChoice choice;
  const auto numeric = table.numericNames();
  // A table without numeric columns leaves the y list empty, and the chart then has no series.
  if (!numeric.empty()) choice.yColumns.push_back(numeric.front());
  return choice;
}

ChartChoice fitChoice(const ChartChoice& choice, const ChartTable& table) {
  ChartChoice fitted;
  fitted.kind = choice.kind;
  // Keeps the order of the choice and drops repeats: b, a, b and a text column t become b, a.
  for (const auto& y : choice.yColumns)
    if (numericIn(table, y) && std::find(fitted.yColumns.begin(), fitted.yColumns.end(), y) == fitted.yColumns.end())
      fitted.yColumns.push_back(y);
  if (fitted.yColumns.empty()) fitted.yColumns = defaultChoice(table).yColumns;
  const bool usable = choice.kind == ChartKind::Bar ? table.find(choice.xColumn) != nullptr
                                                    : numericIn(table, choice.xColumn);
  // Otherwise xColumn stays empty, which stands for the row number.
  if (usable) fitted.xColumn = choice.xColumn;
  return fitted;
}

std::optional<ChartChoice> readChoice(const std::string& ifoPath) {
  namespace profile = platform::profile;
  const auto kind = kindFromName(profile::getString(kSection, "ChartType", "", ifoPath));
  // A missing or unknown chart type counts as no stored choice, and the other keys are not looked
  // at.
  if (!kind) return std::nullopt;
  ChartChoice choice;
  choice.kind = *kind;
  choice.xColumn = profile::getString(kSection, "XColumn", "", ifoPath);
  const int count = profile::getInt(kSection, "YCount", 0, ifoPath);
  // The keys are numbered from 1; an absent or empty one is skipped. Whether the columns exist is
  // left to fitChoice, as no table is at hand here.
  for (int i = 1; i <= count; ++i) {
    const std::string y = profile::getString(kSection, "Y" + std::to_string(i), "", ifoPath);
    if (!y.empty()) choice.yColumns.push_back(y);
  }
  return choice;
}

bool writeChoice(const std::string& ifoPath, const ChartChoice& choice) {
  namespace profile = platform::profile;
  // Values are quoted so that a column name keeps its blanks.
  const auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  // Clears the section first, so that going from three y columns to one leaves no old Y2 and Y3
  // behind. The result of this call does not count towards ok.
  profile::writeString(kSection, std::nullopt, std::nullopt, ifoPath);
  bool ok = profile::writeString(kSection, "ChartType", kindName(choice.kind), ifoPath);
  // After the first failed write the remaining ones are skipped and the function returns false.
  ok = ok && profile::writeString(kSection, "XColumn", quoted(choice.xColumn), ifoPath);
  ok = ok && profile::writeString(kSection, "YCount", std::to_string(choice.yColumns.size()), ifoPath);
  for (size_t i = 0; ok && i < choice.yColumns.size(); ++i)
    ok = profile::writeString(kSection, "Y" + std::to_string(i + 1), quoted(choice.yColumns[i]), ifoPath);
  return ok;
}

ChartPlot plotOf(const ChartTable& table, const ChartChoice& choice) {
  ChartPlot plot;
  plot.kind = choice.kind;
  // From here on a null x means the row number, also when the named column is not in the table.
  const ChartColumn* x = choice.xColumn.empty() ? nullptr : table.find(choice.xColumn);
  plot.xTitle = x ? x->name : "行番号";
  const int rows = table.rowCount();
  if (choice.kind == ChartKind::Bar) {
    // One category per row, in the same order as the bars below; without an x column they read
    // "1", "2" and so on.
    for (int r = 0; r < rows; ++r) plot.categories.push_back(x ? table.label(*x, r) : std::to_string(r + 1));
  }
  for (const auto& name : choice.yColumns) {
    const ChartColumn* y = table.find(name);
    if (!y || !y->numeric) continue;
    ChartSeries series;
    series.name = name;
    for (int r = 0; r < rows; ++r) {
      const double v = y->values[r];
      if (choice.kind == ChartKind::Bar) {
        // A bar finds its category by position, so a missing value needs a placeholder: 5,
        // missing, 7 becomes 5, 0, 7.
        series.bars.push_back(std::isnan(v) ? 0.0 : v);
        continue;
      }
      const double at = x && x->numeric ? x->values[r] : r + 1;
      // A point carries its own x and can be left out: 5, missing, 7 over the row number gives (1,
      // 5) and (3, 7).
      if (!std::isnan(v) && !std::isnan(at)) series.points.emplace_back(at, v);
    }
    plot.series.push_back(std::move(series));
  }
  return plot;
}

}  // namespace chartpainter
