#include "outside/clusterkit/ClusterData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/ColumnNames.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/StringRemap.h"

namespace clusterkit {

std::string readClusterSpec(const std::string& path, ClusterSpec& spec) {
  if (!learnkit::readSpecEntries(path, spec)) return platform::frameText<platform::Frame::ParameterFileNotRead>(path);
  spec.inputPath = spec.value("input_qdt_file");
  for (auto& c : learnkit::splitComma(spec.value("対象列名")))
    if (!c.empty()) spec.columns.push_back(c);
  spec.normalise = spec.value("規格化オプション") == "規格化";
  spec.distance = spec.value("距離計算方法");
  spec.memoryMB = std::atoll(spec.value("max_memory", "0").c_str());
  if (spec.columns.empty()) return "対象列が指定されていません。";
  return "";
}

namespace {

// The rows of number columns taken as read: the cells go from the sheet
// straight into x a block of rows at a time, and rows with a missing value
// are then left out.  False (x and kept unset) where the columns are not all
// integer or real columns of the sheet or the sheet cannot give its cells so;
// the general reading below then runs and says what is wrong.  `why` gets the
// refusal of a value too large to take.
bool readNumberRows(dslib::DataSheet& sheet, const ClusterSpec& spec, Matrix& x, std::vector<int>& kept,
                    int& infinite, std::string& why) {
  const int n = sheet.row_count(), d = static_cast<int>(spec.columns.size());
  if (spec.normalise || n <= 0) return false;
  std::vector<int> column(d, -1);
  for (int j = 0; j < d; ++j) {
    for (int c = 0; c < sheet.column_count() && column[j] < 0; ++c)
      if (sheet.column_name(c) == spec.columns[j]) column[j] = c;
    if (column[j] < 0 || sheet.column_type(column[j]) == dslib::kStringColumn) return false;
  }
  constexpr int kBlock = 4096;
  Matrix rows(n, d);
  std::vector<double> reals(kBlock);
  std::vector<int32_t> integers(kBlock);
  for (int from = 0; from < n; from += kBlock) {
    const int count = std::min(kBlock, n - from);
    for (int j = 0; j < d; ++j) {
      if (sheet.column_type(column[j]) == dslib::kRealColumn) {
        if (!sheet.get_column_values(column[j], from, count, reals.data())) return false;
        for (int i = 0; i < count; ++i) {
          if (!learnkit::squareFits(reals[i])) {
            learnkit::RawColumn c;
            c.name = spec.columns[j];
            c.type = dslib::kRealColumn;
            c.numbers = {reals[i]};
            why = learnkit::tooLargeValue(c);
            return true;
          }
          rows(from + i, j) = reals[i];
        }
      } else {
        if (!sheet.get_column_values(column[j], from, count, integers.data())) return false;
        for (int i = 0; i < count; ++i) rows(from + i, j) = integers[i];
      }
    }
  }
  kept.clear();
  kept.reserve(n);
  infinite = 0;
  for (int r = 0; r < n; ++r) {
    bool missing = false, inf = false;
    for (int j = 0; j < d; ++j) {
      missing |= !std::isfinite(rows(r, j));
      inf |= std::isinf(rows(r, j));
    }
    infinite += inf;
    if (missing) continue;
    // Complete rows move up over the ones left out, keeping their order.
    if (static_cast<int>(kept.size()) < r) rows.row(static_cast<Eigen::Index>(kept.size())) = rows.row(r);
    kept.push_back(r);
  }
  if (static_cast<int>(kept.size()) < n) rows.conservativeResize(static_cast<Eigen::Index>(kept.size()), d);
  x = std::move(rows);
  return true;
}

}  // namespace

std::string buildRows(dslib::DataSheet& sheet, const ClusterSpec& spec, Matrix& x, std::vector<int>& kept,
                      int* infinite) {
  int infiniteRows = 0;
  std::string why;
  const bool numbers = readNumberRows(sheet, spec, x, kept, infiniteRows, why);
  if (infinite) *infinite = infiniteRows;
  if (!why.empty()) return why;
  if (numbers) {
    if (kept.empty()) return "対象列のすべての行に欠損値があります。";
    return "";
  }
  std::vector<learnkit::RawColumn> raw;
  for (const auto& name : spec.columns) {
    learnkit::RawColumn c;
    if (!learnkit::readColumn(sheet, name, c)) return "対象列(" + name + ")がデータにありません。";
    raw.push_back(std::move(c));
  }
  const int n = sheet.row_count();
  if (n <= 0) return "データがありません。";
  // The rows with a missing value, column by column.
  std::vector<char> missing(n, 0);
  std::vector<const learnkit::RawColumn*> used;
  for (const auto& c : raw) {
    if (std::string tooLarge = learnkit::tooLargeValue(c); !tooLarge.empty()) return tooLarge;
    for (int r = 0; r < n; ++r) missing[r] |= c.missing(r);
    used.push_back(&c);
  }
  if (infinite) *infinite = learnkit::infiniteRows(used, n);
  kept.clear();
  kept.reserve(n);
  for (int r = 0; r < n; ++r)
    if (!missing[r]) kept.push_back(r);
  if (kept.empty()) return "対象列のすべての行に欠損値があります。";
  // Only the complete rows: the encoder's means, deviations and levels are theirs.
  if (static_cast<int>(kept.size()) < n)
    for (auto& c : raw) {
      if (c.type == dslib::kStringColumn) {
        for (size_t i = 0; i < kept.size(); ++i) c.texts[i] = std::move(c.texts[kept[i]]);
        c.texts.resize(kept.size());
      } else {
        for (size_t i = 0; i < kept.size(); ++i) c.numbers[i] = c.numbers[kept[i]];
        c.numbers.resize(kept.size());
      }
    }
  learnkit::Encoder encoder;
  encoder.fit(raw);
  // Numbers are taken as read unless the node asks for z-scores.
  if (!spec.normalise)
    for (auto& c : encoder.columns) c.mean = 0, c.sd = 1;
  const int d = encoder.width();
  if (d <= 0) return "対象列に値がありません。";
  x.resize(static_cast<Eigen::Index>(kept.size()), d);
  encoder.encode(raw, x.data());
  return "";
}

AddedColumn spreadOver(const AddedColumn& column, const std::vector<int>& kept, int rows) {
  AddedColumn out{column.name, column.type,
                  std::vector<double>(rows, column.type == dslib::kRealColumn ? std::nan("") : kNotClustered)};
  for (size_t i = 0; i < kept.size(); ++i) out.values[kept[i]] = column.values[i];
  return out;
}

bool wholeEntry(const ClusterSpec& spec, const std::string& name, int64_t min, int64_t& out) {
  const std::string v = spec.value(name);
  char* end = nullptr;
  const long long n = std::strtoll(v.c_str(), &end, 10);
  if (v.empty() || *end || n < min) return false;
  out = n;
  return true;
}

bool numberEntry(const ClusterSpec& spec, const std::string& name, double& out) {
  const std::string v = spec.value(name);
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (v.empty() || *end || !std::isfinite(d)) return false;
  out = d;
  return true;
}

uint32_t seedEntry(const ClusterSpec& spec) {
  const std::string v = spec.value("乱数の初期値", "自動");
  if (v == "自動") return static_cast<uint32_t>(std::time(nullptr));
  return static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
}

double distance(Metric m, const double* a, const double* b, int d) {
  Eigen::Map<const Eigen::VectorXd> u(a, d), v(b, d);
  switch (m) {
    case Metric::Euclid: return (u - v).norm();
    case Metric::Manhattan: return (u - v).lpNorm<1>();
    case Metric::Cosine: {
      const double nn = u.norm() * v.norm();
      // A zero row has no direction: it is as far from every row as an orthogonal one.
      return nn > 0 ? 1.0 - u.dot(v) / nn : 1.0;
    }
  }
  return 0;
}

dslib::DataSheet* withColumns(dslib::DataSheet& input, const std::vector<AddedColumn>& added, int64_t memoryMB,
                              std::vector<std::string>* notes) {
  std::vector<std::string> names = input.column_names();
  std::vector<int32_t> types = input.column_types();
  const int first = input.column_count();
  for (const auto& a : added) {
    names.push_back(a.name);
    types.push_back(a.type);
  }
  std::vector<std::pair<std::string, std::string>> renamed;
  names = platform::uniqueColumnNames(names, renamed);
  if (notes)
    for (const auto& [from, to] : renamed) notes->push_back(platform::renamedColumnText(from, to));
  const int rows = input.row_count();
  auto out = std::make_unique<dslib::DataSheet>(memoryMB > 0 ? memoryMB : 500);
  // Made at its full length, so that a sheet within the budget is filled in
  // memory rather than through a window written out to its store.
  if (!out->create(static_cast<int>(types.size()), names, types, rows)) return nullptr;
  // The string lists are copied whole, so every string cell keeps its code.
  dslib::StringRemap remap;
  for (int c = 0; c < first; ++c)
    if (input.column_type(c) == dslib::kStringColumn) remap.keep_all(remap.add_column(c, c, input.string_count(c)));
  if (!remap.fill_strings(input, *out)) return nullptr;
  std::vector<char> in(std::max(input.row_width(), 1)), row(out->row_width());
  for (int r = 0; r < rows; ++r) {
    if (!input.get_row(r, in.data())) return nullptr;
    std::memcpy(row.data(), in.data(), input.row_width());
    for (size_t k = 0; k < added.size(); ++k) {
      const int c = first + static_cast<int>(k);
      if (added[k].type == dslib::kRealColumn) {
        std::memcpy(row.data() + out->cell_offset(c), &added[k].values[r], 8);
      } else {
        const int32_t v = static_cast<int32_t>(added[k].values[r]);
        std::memcpy(row.data() + out->cell_offset(c), &v, 4);
      }
    }
    if (!out->append_row(row.data())) return nullptr;
  }
  if (!out->set_row_count(rows) || !out->finish()) return nullptr;
  return out.release();
}

}  // namespace clusterkit
