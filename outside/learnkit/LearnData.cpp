/*
 * Turns a parameter file and a data sheet into the numeric matrices that learners work on. A spec
 * is read first; the named columns are then loaded whole, rows with a missing value are dropped,
 * and the encoder turns what is left into a row-major design. Training fits the encoder and the
 * class list, while scoring reuses both, so the two designs agree column by column. Functions
 * returning a string give an empty text on success and otherwise a message for the user. Sorted
 * level and class lists are relied on throughout, since lookups are binary searches.
 */
#include "outside/learnkit/LearnData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "outside/learnkit/LearnKeys.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "platform/ImportNotes.h"
#include "platform/SplitAt.h"

namespace learnkit {

namespace {

// The first column of that name wins when a sheet repeats one.
int columnIndex(dslib::DataSheet& sheet, const std::string& name) {
  for (int c = 0; c < sheet.column_count(); ++c)
    if (sheet.column_name(c) == name) return c;
  return -1;
}

}  // namespace

// The fallback serves only an absent entry; one that is present but empty returns the empty text.
std::string SpecEntries::value(const std::string& name, const std::string& fallback) const {
  auto it = entries.find(name);
  return it == entries.end() ? fallback : it->second;
}

bool readSpecEntries(const std::string& path, SpecEntries& spec) {
  dslib::InformationReader reader;
  if (reader.read_information_file(path) != 0) return false;
  // An entry name that occurs twice keeps its last value.
  for (int i = 0; i < reader.entry_count(); ++i) spec.entries[reader.entry_name(i)] = reader.entry_value(i);
  return true;
}

// Absent paths come back empty without an error here, unlike in readLearnSpec, so the caller has
// to check them.
std::string readPredictSpec(const std::string& path, PredictSpec& spec) {
  if (!readSpecEntries(path, spec)) return platform::frameText<platform::Frame::ParameterFileNotRead>(path);
  spec.modelPath = spec.value(keys::kModelIn);
  spec.inputPath = spec.value(keys::kInputSheet);
  spec.memoryMB = std::atoll(spec.value(keys::kMaxMemory, "0").c_str());
  return "";
}

std::string readLearnSpec(const std::string& path, LearnSpec& spec) {
  if (!readSpecEntries(path, spec)) return platform::frameText<platform::Frame::ParameterFileNotRead>(path);
  spec.inputPath = spec.value(keys::kInputSheet);
  spec.modelPath = spec.value(keys::kModelFile);
  // The target's name, without the type code a finished run adds after it.
  const auto target = splitComma(spec.value(keys::kTarget));
  spec.target = target.empty() ? "" : target[0];
  // Empty parts are skipped, so "a,,b" gives two features.
  for (auto& f : splitComma(spec.value(keys::kExplanatory)))
    if (!f.empty()) spec.features.push_back(f);
  spec.memoryMB = std::atoll(spec.value(keys::kMaxMemory, "0").c_str());
  // A file without this entry means no weighting; an unknown mode is refused below instead of
  // being ignored.
  const std::string mode = spec.value(keys::kWeighting, keys::kWeightNone);
  if (mode == keys::kWeightByColumn) {
    spec.weighting = Weighting::Column;
    spec.weightColumn = splitComma(spec.value(keys::kWeightColumn)).empty() ? "" : splitComma(spec.value(keys::kWeightColumn))[0];
  } else if (mode == keys::kWeightByClass) {
    spec.weighting = Weighting::Class;
    auto parts = splitComma(spec.value(keys::kWeightClasses));
    // Names and weights alternate, and a last name without a weight is ignored: "A,2,B,1,C" gives
    // A = 2 and B = 1.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
      spec.classWeights.emplace_back(parts[i], std::strtod(parts[i + 1].c_str(), nullptr));
  } else if (mode != keys::kWeightNone) {
    return "重み付け方法が正しくありません: " + mode;
  }
  // These checks come after all parsing, so spec is filled even when a reason is returned. The
  // input path is not among them.
  if (spec.target.empty()) return "目的変数が指定されていません。";
  if (spec.features.empty()) return "説明変数が指定されていません。";
  if (spec.modelPath.empty()) return "モデルファイルが指定されていません。";
  return "";
}

// When the name is not found, out is left untouched.
bool readColumn(dslib::DataSheet& sheet, const std::string& name, RawColumn& out, bool byIndex) {
  const int c = columnIndex(sheet, name);
  return c >= 0 && readColumnAt(sheet, c, out, byIndex);
}

bool readColumnAt(dslib::DataSheet& sheet, int c, RawColumn& out, bool byIndex) {
  if (c < 0 || c >= sheet.column_count()) return false;
  out.name = sheet.column_name(c);
  out.type = sheet.column_type(c);
  const int n = sheet.row_count();
  // All buffers are emptied first, so a RawColumn can be reused without keeping values of its
  // former type.
  out.numbers.clear();
  out.texts.clear();
  out.codes.clear();
  out.list.clear();
  // The request applies to string columns only; for numbers the flag is reset so that text() and
  // size() look at the right buffer.
  out.byIndex = byIndex && out.type == dslib::kStringColumn;
  std::vector<int32_t> codes;
  if (out.type == dslib::kStringColumn) {
    // The column's texts once, then each row's index into them.
    std::vector<std::string> list(std::max(sheet.string_count(c), 0));
    char buffer[1024];
    // A null text leaves its list entry empty, so rows pointing at it count as missing.
    for (size_t k = 0; k < list.size(); ++k)
      if (const char* t = sheet.get_column_string(c, static_cast<int>(k), buffer)) list[k] = t;
    codes.resize(n);
    if (!sheet.get_column_values(c, 0, n, codes.data())) return false;
    if (out.byIndex) {
      out.codes = std::move(codes);
      out.list = std::move(list);
      return true;
    }
    // An index outside the list becomes an empty text, the same result text() gives for a column
    // kept by index.
    out.texts.reserve(n);
    for (int32_t index : codes)
      out.texts.push_back(index >= 0 && static_cast<size_t>(index) < list.size() ? list[index] : std::string());
  } else if (out.type == dslib::kRealColumn) {
    out.numbers.resize(n);
    if (!sheet.get_column_values(c, 0, n, out.numbers.data())) return false;
  } else {
    codes.resize(n);
    if (!sheet.get_column_values(c, 0, n, codes.data())) return false;
    // Whole numbers are widened to double, so later code handles a single numeric buffer.
    out.numbers.assign(codes.begin(), codes.end());
  }
  return true;
}

int Encoder::width() const {
  int w = 0;
  for (const auto& c : columns) w += c.width();
  return w;
}

const std::string& RawColumn::text(size_t r) const {
  if (!byIndex) return texts[r];
  // Static because the function returns a reference, which must stay valid after the call.
  static const std::string none;
  const int32_t code = codes[r];
  return code >= 0 && static_cast<size_t>(code) < list.size() ? list[static_cast<size_t>(code)] : none;
}

bool RawColumn::missing(size_t r) const { return type == 1 ? text(r).empty() : !std::isfinite(numbers[r]); }

bool RawColumn::infinite(size_t r) const { return type != 1 && std::isinf(numbers[r]); }

// A row counts once, however many of its columns hold an infinity.
int infiniteRows(const std::vector<const RawColumn*>& columns, int n) {
  int count = 0;
  for (int r = 0; r < n; ++r)
    count += std::any_of(columns.begin(), columns.end(), [r](const RawColumn* c) { return c->infinite(r); });
  return count;
}

std::string infiniteNote(int rows) {
  return rows > 0 ? "無限大の値のある" + std::to_string(rows) + "行は欠損値として扱いました。" : "";
}

// NaN and infinities pass, since they are handled as missing values. 1e200 is refused because its
// square, 1e400, exceeds the double range, while 1e150 is accepted. Only the first such value is
// named.
std::string tooLargeValue(const RawColumn& c) {
  if (c.type == 1) return "";
  for (double v : c.numbers)
    if (!squareFits(v))
      return "列(" + c.name + ")に大きすぎる値(" + platform::realText(v) +
             ")があります。2乗が倍精度の範囲を超える値は扱えません。";
  return "";
}

std::vector<int> completeRows(const std::vector<const RawColumn*>& columns, int n) {
  std::vector<int> rows;
  rows.reserve(n);
  for (int r = 0; r < n; ++r)
    if (std::none_of(columns.begin(), columns.end(), [r](const RawColumn* c) { return c->missing(r); }))
      rows.push_back(r);
  return rows;
}

// Reads texts directly, so string columns must not have been loaded by index. The given rows must
// be complete, because one NaN would spoil a column's mean and deviation.
void Encoder::fit(const std::vector<RawColumn>& raw, const std::vector<int>& rows) {
  columns.clear();
  for (const auto& r : raw) {
    InputColumn c;
    c.name = r.name;
    c.type = r.type;
    if (r.type == 1) {
      // The set removes duplicates and sorts, which the binary search in encodeRows depends on.
      std::set<std::string> levels;
      for (int i : rows) levels.insert(r.texts[i]);
      c.levels.assign(levels.begin(), levels.end());
    } else if (!rows.empty()) {
      double sum = 0;
      for (int i : rows) sum += r.numbers[i];
      c.mean = sum / rows.size();
      double ss = 0;
      for (int i : rows) ss += (r.numbers[i] - c.mean) * (r.numbers[i] - c.mean);
      // Divides by n, not n - 1: for 2, 4, 6 the mean is 4, the squares sum to 8 and the deviation
      // is sqrt(8 / 3), about 1.63.
      c.sd = std::sqrt(ss / rows.size());
      if (!std::isfinite(c.sd)) {
        // Large values whose squares fit a double can still overflow the sum:
        // the squares are then taken relative to the largest deviation.
        double scale = 0;
        // With values 1e154 and -1e154 the two squares add up to 2e308 and overflow. Divided by
        // the scale 1e154 they add up to 2, so the deviation comes out as 1e154.
        for (int i : rows) scale = std::max(scale, std::fabs(r.numbers[i] - c.mean));
        ss = 0;
        for (int i : rows) ss += ((r.numbers[i] - c.mean) / scale) * ((r.numbers[i] - c.mean) / scale);
        c.sd = scale * std::sqrt(ss / rows.size());
      }
      // A constant column has deviation 0; using 1 makes its training rows encode to 0 instead of
      // dividing by zero.
      if (!(c.sd > 0) || !std::isfinite(c.sd)) c.sd = 1;
    }
    columns.push_back(std::move(c));
  }
}

void Encoder::fit(const std::vector<RawColumn>& raw) {
  std::vector<const RawColumn*> used;
  for (const auto& c : raw) used.push_back(&c);
  // The row count is taken from the first column, so all columns must be equally long.
  fit(raw, completeRows(used, raw.empty() ? 0 : static_cast<int>(raw[0].size())));
}

std::vector<double> Encoder::encode(const std::vector<RawColumn>& raw) const {
  std::vector<double> x((raw.empty() ? 0 : raw[0].size()) * width());
  encode(raw, x.data());
  return x;
}

namespace {

// The encoded rows into x (rows.size() x the encoder's width, zeroed): row i
// from row rows[i] of the raw columns, or row i itself without rows.
void encodeRows(const Encoder& e, const std::vector<RawColumn>& raw, const std::vector<int>* rows, size_t n, double* x) {
  // The buffer must hold n times this width. Clearing it first lets the category branch write only
  // its single 1.
  const int w = e.width();
  std::fill(x, x + n * w, 0.0);
  // First design column of the current input: a number, a category of 3 levels and another number
  // start at 0, 1 and 4, for a width of 5.
  int offset = 0;
  for (size_t k = 0; k < e.columns.size(); ++k) {
    const InputColumn& c = e.columns[k];
    // Columns are paired by position, not by name, so raw must follow the order the encoder was
    // fitted in.
    const RawColumn& r = raw[k];
    if (c.type == 1) {
      for (size_t i = 0; i < n; ++i) {
        const std::string& text = r.texts[rows ? (*rows)[i] : i];
        // lower_bound gives the first level not less than the text, so equality still has to be
        // tested before a level counts as found.
        auto it = std::lower_bound(c.levels.begin(), c.levels.end(), text);
        if (it != c.levels.end() && *it == text) x[i * w + offset + (it - c.levels.begin())] = 1.0;
      }
    } else {
      for (size_t i = 0; i < n; ++i) x[i * w + offset] = (r.numbers[rows ? (*rows)[i] : i] - c.mean) / c.sd;
    }
    offset += c.width();
  }
}

}  // namespace

std::vector<double> Encoder::encode(const std::vector<RawColumn>& raw, const std::vector<int>& rows) const {
  std::vector<double> x(rows.size() * width());
  encodeRows(*this, raw, &rows, rows.size(), x.data());
  return x;
}

void Encoder::encode(const std::vector<RawColumn>& raw, double* out) const {
  encodeRows(*this, raw, nullptr, raw.empty() ? 0 : raw[0].size(), out);
}

// Needs classes in sorted order, as buildTraining stores them.
int TargetInfo::classIndex(const std::string& text) const {
  auto it = std::lower_bound(classes.begin(), classes.end(), text);
  return it != classes.end() && *it == text ? static_cast<int>(it - classes.begin()) : -1;
}

// Checks run from the columns to the rows, and the outputs are filled along the way, so target,
// encoder and data are usable only when the result is empty.
std::string buildTraining(dslib::DataSheet& sheet, const LearnSpec& spec, TargetInfo& target, Encoder& encoder,
                          Dataset& data) {
  RawColumn t;
  if (!readColumn(sheet, spec.target, t)) return "目的変数(" + spec.target + ")がデータにありません。";
  std::vector<RawColumn> raw;
  for (const auto& f : spec.features) {
    if (f == spec.target) continue;  // the target never explains itself
    RawColumn c;
    if (!readColumn(sheet, f, c)) return "説明変数(" + f + ")がデータにありません。";
    if (c.type != 1 && c.type != 2 && c.type != 3) return "説明変数(" + f + ")の型が正しくありません。";
    raw.push_back(std::move(c));
  }
  if (raw.empty()) return "説明変数が指定されていません。";
  const int n = sheet.row_count();
  if (n <= 0) return "データがありません。";
  RawColumn wc;
  std::vector<const RawColumn*> used = {&t};
  // Pointers are taken only once raw is complete; a later push_back could move its elements and
  // leave them dangling.
  for (const auto& c : raw) used.push_back(&c);
  if (spec.weighting == Weighting::Column) {
    if (!readColumn(sheet, spec.weightColumn, wc) || wc.type == 1)
      return "重み列(" + spec.weightColumn + ")が数値列ではありません。";
    // Being in the list makes a row with a missing weight drop out like one with a missing
    // feature.
    used.push_back(&wc);
  }
  // Runs over whole columns before rows are chosen, so an oversized value refuses the run even in
  // a row that would have been left out.
  for (const RawColumn* c : used)
    if (std::string why = tooLargeValue(*c); !why.empty()) return why;
  const std::vector<int> rows = completeRows(used, n);
  if (rows.empty()) return "欠損値のない行がありません。";
  data.infiniteRows = infiniteRows(used, n);
  const int m = static_cast<int>(rows.size());
  target.name = spec.target;
  target.type = t.type;
  target.classes.clear();
  data.y.assign(m, 0.0);
  if (target.isClass()) {
    std::set<std::string> classes;
    // Classes come from the kept rows only, so the lookup below finds each of them and y never
    // becomes -1 here.
    for (int r : rows) classes.insert(t.texts[r]);
    target.classes.assign(classes.begin(), classes.end());
    for (int i = 0; i < m; ++i) data.y[i] = target.classIndex(t.texts[rows[i]]);
  } else {
    for (int i = 0; i < m; ++i) data.y[i] = t.numbers[rows[i]];
  }
  // Fitting has to precede width() and encode(), which both depend on the levels, means and
  // deviations learned here.
  encoder.fit(raw, rows);
  data.rows = m;
  data.cols = encoder.width();
  data.x = encoder.encode(raw, rows);
  data.sheetRows = rows;
  data.sheetRowCount = n;
  data.w.assign(m, 1.0);
  if (spec.weighting == Weighting::Column) {
    for (int i = 0; i < m; ++i) {
      const double v = wc.numbers[rows[i]];
      // A weight of 0 is allowed: the row stays in the set but carries no weight.
      if (!(v >= 0)) return "重み列(" + spec.weightColumn + ")に負の値があります。";
      data.w[i] = v;
    }
  } else if (spec.weighting == Weighting::Class && target.isClass()) {
    // Classes the spec does not name keep weight 1, and names absent from the training rows are
    // ignored: classes A, B, C with "B,3" give 1, 3, 1.
    std::vector<double> byClass(target.classes.size(), 1.0);
    for (const auto& [name, weight] : spec.classWeights) {
      const int k = target.classIndex(name);
      if (k >= 0) byClass[k] = weight;
    }
    for (int i = 0; i < m; ++i) data.w[i] = byClass[static_cast<int>(data.y[i])];
  }
  return "";
}

std::string buildScoring(dslib::DataSheet& sheet, const TargetInfo& target, const Encoder& encoder, Dataset& data,
                         std::unique_ptr<RawColumn>& targetColumn) {
  std::vector<RawColumn> raw;
  // Loading in the encoder's order gives encode() the positional match it needs.
  for (const auto& c : encoder.columns) {
    RawColumn r;
    if (!readColumn(sheet, c.name, r)) return "説明変数(" + c.name + ")がデータにありません。";
    // Only text against number matters, so an integer column may stand in for a real one.
    if ((r.type == 1) != (c.type == 1)) return "説明変数(" + c.name + ")の型がモデルと異なります。";
    raw.push_back(std::move(r));
  }
  std::vector<const RawColumn*> used;
  for (const auto& c : raw) {
    if (std::string why = tooLargeValue(c); !why.empty()) return why;
    used.push_back(&c);
  }
  // Unlike in training, a sheet without any complete row is no error; the dataset then has 0 rows.
  data.sheetRowCount = sheet.row_count();
  data.sheetRows = completeRows(used, data.sheetRowCount);
  data.infiniteRows = infiniteRows(used, data.sheetRowCount);
  data.rows = static_cast<int>(data.sheetRows.size());
  data.cols = encoder.width();
  data.x = encoder.encode(raw, data.sheetRows);
  data.w.assign(data.rows, 1.0);
  // These zeros remain when the sheet has no usable target column, so a caller must test
  // targetColumn before reading y as actual values.
  data.y.assign(data.rows, 0.0);
  targetColumn = actualColumn(sheet, target);
  if (targetColumn)
    for (int i = 0; i < data.rows; ++i) {
      // The target column still covers the whole sheet, so it is indexed by sheet row, not by
      // dataset row.
      const int r = data.sheetRows[i];
      // A row is kept even if its target is missing or unknown: a class the model has not seen
      // gives -1, a missing number stays non-finite.
      data.y[i] = target.isClass() ? target.classIndex(targetColumn->text(r)) : targetColumn->numbers[r];
    }
  return "";
}

// A column of the right name but the wrong kind counts as absent. With byIndex, callers must read
// strings through text(), since texts is empty.
std::unique_ptr<RawColumn> actualColumn(dslib::DataSheet& sheet, const TargetInfo& target, bool byIndex) {
  auto t = std::make_unique<RawColumn>();
  if (readColumn(sheet, target.name, *t, byIndex) && (t->type == 1) == target.isClass()) return t;
  return nullptr;
}

}  // namespace learnkit
