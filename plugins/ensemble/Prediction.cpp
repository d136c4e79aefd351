// The ensemble's prediction: weighted votes over class labels, or the
// weighted sum of numbers, optionally merged with the source data and with
// every model's prediction and weight.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/ensemble/Ensemble.h"

using dslib::DataSheet;

namespace ensemble {

namespace {

// One column of a sheet being made: texts, integers or reals.
struct OutColumn {
  std::string name;
  // Decides which of the three vectors holds the cells: texts for a string column, reals for a
  // real column, ints for every other type. Only that vector is filled, and writeSheet makes the
  // same test, so a column given the wrong type would be read from an empty vector.
  int32_t type;
  std::vector<std::string> texts;
  std::vector<int32_t> ints;
  std::vector<double> reals;
};

// Gives exactly `rows` entries whatever the sheet's length, since writeSheet indexes every column
// up to the same row count without a check. With rows 5 and a sheet of 3 rows, entries 3 and 4 are
// "" or 0; a longer sheet is cut off at `rows`.
OutColumn copyColumn(DataSheet& sheet, int column, const std::string& name, int rows) {
  OutColumn out{name, sheet.column_type(column), {}, {}, {}};
  const int have = std::min(rows, sheet.row_count());
  for (int r = 0; r < rows; ++r) {
    if (out.type == dslib::kStringColumn) out.texts.push_back(r < have ? cellText(sheet, r, column) : "");
    else if (out.type == dslib::kRealColumn) out.reals.push_back(r < have ? cellNumber(sheet, r, column) : 0);
    else out.ints.push_back(r < have ? static_cast<int32_t>(cellNumber(sheet, r, column)) : 0);
  }
  return out;
}

bool writeSheet(const std::string& path, const std::vector<OutColumn>& columns, int rows, int64_t memory) {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (const auto& c : columns) {
    names.push_back(c.name);
    types.push_back(c.type);
  }
  DataSheet sheet(memory);
  if (!sheet.create(static_cast<int>(columns.size()), names, types, rows)) return false;
  sheet.begin_strings();
  // One buffer serves every row: each column's cell is overwritten before append_row is called, so
  // nothing is carried over from the row before.
  std::vector<char> row(static_cast<size_t>(std::max(sheet.row_width(), 1)));
  for (int r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns.size(); ++c) {
      char* cell = row.data() + sheet.cell_offset(static_cast<int>(c));
      const OutColumn& col = columns[c];
      if (col.type == dslib::kStringColumn) {
        // A string cell holds the 4-byte code that intern_string returns for the text in this
        // column, not the text itself. The cells are filled with memcpy because an offset in a
        // packed row need not be aligned for the type.
        int32_t code = sheet.intern_string(col.texts[r].c_str(), static_cast<int>(c));
        std::memcpy(cell, &code, 4);
      } else if (col.type == dslib::kRealColumn) {
        std::memcpy(cell, &col.reals[r], 8);
      } else {
        std::memcpy(cell, &col.ints[r], 4);
      }
    }
    if (!sheet.append_row(row.data())) return false;
  }
  sheet.end_strings();
  sheet.finish();
  return sheet.write_to_binary_file(path);
}

// The votes of one row: the leader changes only to a class that gets more.
struct Voting {
  // A class number is an index into this list, which all models share. Labels are only appended,
  // so numbers already stored in classOf stay valid while further models are read.
  std::vector<std::string> labels;
  // Needed because the models may list the same labels in different orders: with lists {A, B} and
  // {B, A} the rows become {0, 1} and {1, 0}, and votes for A meet in class 0.
  std::vector<std::vector<int>> classOf;  // per model: string index -> class
  std::vector<double> votes;
  int leader = -1;

  int classNumber(const std::string& label) {
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i] == label) return static_cast<int>(i);
    labels.push_back(label);
    return static_cast<int>(labels.size()) - 1;
  }
  // Sizes votes by the labels known now, so it must run after the last classNumber call and before
  // the first add of each row.
  void reset() {
    votes.assign(labels.size(), 0.0);
    leader = -1;
  }
  // An index outside the model's list, such as the -1 stored for a row the model does not have,
  // casts no vote. On a tie the class that led first stays: 0.5 for A and then 0.5 for B leaves A,
  // so the order of the models matters.
  void add(int model, int32_t index, double weight) {
    if (index < 0 || index >= static_cast<int32_t>(classOf[model].size())) return;
    const int c = classOf[model][index];
    votes[c] += weight;
    if (leader < 0 || votes[c] > votes[leader]) leader = c;
  }
};

// With 5 columns, -1 gives 4 and -5 gives 0. A result that is still out of range, such as -1 from
// -6, is left for the caller to refuse.
int resolveColumn(int column, int count) { return column < 0 ? count + column : column; }

}  // namespace

std::string outputBaseName(const std::string& name) {
  auto endsWith = [&](const std::string& tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith(".Data")) return name.substr(0, name.size() - 5);
  // ".目的変数" is the 9 bytes of the other form in the double-byte code page.
  if (endsWith(".目的変数")) return name.substr(0, name.size() - std::strlen(".目的変数"));
  if (name.size() <= 9) return "";
  // A cut inside a UTF-8 character moves back to that character's first byte, so more than 9 bytes
  // may go. Three 3-byte characters followed by "ab" make 11 bytes: the cut starts at 2, a
  // continuation byte, and ends at 0.
  size_t cut = name.size() - 9;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return name.substr(0, cut);
}

std::string modelFileName(const std::string& base, int k) {
  char name[4096];
  std::snprintf(name, sizeof name, "%s%d.qdt", base.c_str(), k);
  return name;
}

// makePrediction without its answer to a cell that cannot be read.
static int predictFromModels(const PredictionRequest& q) {
  ::setenv("ROOTDIR", q.rootDir.c_str(), 1);
  const int n = q.modelCount;
  // The model files first: a count past the models there are is refused
  // before anything is sized by it.
  std::vector<std::string> files;
  // Models count from 1 in the file names and from 0 in files, weights and votes, so files[0] is
  // the file of model 1.
  for (int k = 1; k <= n; ++k) {
    files.push_back(modelFileName(q.modelBase, k));
    if (!std::ifstream(files.back(), std::ios::binary)) return 1;
  }
  std::vector<double> weights;
  {
    std::ifstream in(q.weightFile, std::ios::binary);
    if (!in) return 1;
    std::string line;
    std::getline(in, line);  // "Model Weight"
    while (static_cast<int>(weights.size()) < std::max(n, 0) && std::getline(in, line))
      weights.push_back(std::atof(line.c_str()));
    if (weights.empty() && n > 0) return 1;
  }
  if (n <= 0) return 2;
  // Models without a line in the weight file get weight 0; lines past the model count were not
  // read.
  weights.resize(static_cast<size_t>(n), 0.0);
  double sum = 0;
  for (double w : weights) {
    if (w < 0) return 2;
    sum += w;
  }
  if (sum <= 0) return 2;
  double others = 0;
  for (int m = 0; m < n; ++m) {
    // Scales the weights to a sum of 1: 2, 1, 1 become 0.5, 0.25, 0.25. The last weight is what
    // the others leave of 1, which absorbs the rounding of the divisions.
    weights[m] /= sum;
    if (m + 1 < n) others += weights[m];
  }
  weights[n - 1] = 1.0 - others;

  const bool classification = q.modelKind == "判別モデル";
  // A scratch table with one record per row and one cell per model. It is filled a model at a time
  // and read back a row at a time, so only one model's sheet has to be in memory. Anything the
  // file held before is lost.
  std::fstream matrix(q.matrixFile, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!matrix) return 1;
  Voting voting;
  voting.classOf.resize(static_cast<size_t>(n));
  // Set by the first model and kept for all: a shorter model is padded, a longer one is cut.
  int rows = -1;
  std::string targetName;
  std::vector<OutColumn> targetColumn, modelPredictions;
  for (int m = 0; m < n; ++m) {
    DataSheet model(q.memory);
    if (!model.read_from_binary_file(files[m])) return 1;
    if (rows < 0) rows = model.row_count();
    // Element 0 of predictionColumns is unused, so model m looks at element m + 1. A missing
    // element means -1, the last column.
    const int requested = m + 1 < static_cast<int>(q.predictionColumns.size()) ? q.predictionColumns[m + 1] : -1;
    const int column = resolveColumn(requested, model.column_count());
    if (column < 0 || column >= model.column_count()) return 1;
    // The target is taken from the last model only, as the column just before its prediction: with
    // 5 columns and -1 the prediction is column 4 and the target column 3. A prediction in column
    // 0 leaves targetColumn empty.
    if (m + 1 == n && column > 0) {
      targetName = model.column_name(column - 1);
      targetColumn = {copyColumn(model, column - 1, "", rows)};
    }
    if (q.detail) modelPredictions.push_back(copyColumn(model, column, "", rows));
    for (int r = 0; r < rows; ++r) {
      // With 3 models, row 2 of model 1 is cell 7: byte 28 for class indices, byte 56 for reals.
      // The product is taken in 64 bits so that large tables do not overflow.
      const int64_t at = (static_cast<int64_t>(r) * n + m);
      if (classification) {
        int32_t index = -1;
        if (r < model.row_count() && !model.get_int_cell(r, column, &index))
          throw UnreadCell(dslib::cellReadFailure("データシート", model, r, column));
        matrix.seekp(at * 4);
        matrix.write(reinterpret_cast<const char*>(&index), 4);
      } else {
        const double v = r < model.row_count() ? cellNumber(model, r, column) : 0;
        matrix.seekp(at * 8);
        matrix.write(reinterpret_cast<const char*>(&v), 8);
      }
    }
    if (classification) {
      // Runs in the order of the model's string list, so that the position in classOf[m] equals
      // the index stored in the cells. It has to happen here, while the model's sheet is still
      // open.
      for (int i = 0; i < model.string_count(column); ++i) {
        const std::optional<std::string> text = dslib::readListText(model, column, i);
        if (!text) throw UnreadCell(dslib::listTextFailure("データシート", model, column, i));
        voting.classOf[m].push_back(voting.classNumber(*text));
      }
    }
  }
  matrix.flush();

  OutColumn vote{"Vote Result", classification ? dslib::kStringColumn : dslib::kRealColumn, {}, {}, {}};
  for (int r = 0; r < rows; ++r) {
    if (classification) {
      std::vector<int32_t> indices(static_cast<size_t>(n));
      matrix.seekg(static_cast<int64_t>(r) * n * 4);
      matrix.read(reinterpret_cast<char*>(indices.data()), static_cast<std::streamsize>(n * 4));
      voting.reset();
      for (int m = 0; m < n; ++m) voting.add(m, indices[m], weights[m]);
      vote.texts.push_back(voting.leader >= 0 ? voting.labels[voting.leader] : "");
    } else {
      std::vector<double> values(static_cast<size_t>(n));
      matrix.seekg(static_cast<int64_t>(r) * n * 8);
      matrix.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(n * 8));
      double total = 0;
      for (int m = 0; m < n; ++m) total += weights[m] * values[m];
      vote.reals.push_back(total);
    }
  }

  std::vector<OutColumn> out;
  // Below 1 the vote stands alone as "Vote Result". Mode 1 gives target and prediction, 2 source
  // data and prediction, 3 source data, target and prediction; modes 1 and 3 add a judgement for
  // classes.
  if (q.outputMode < 1) {
    out.push_back(vote);
  } else {
    const std::string base = outputBaseName(targetName);
    if (q.outputMode == 2 || q.outputMode == 3) {
      DataSheet source(q.memory);
      if (source.read_from_binary_file(q.sourceDataFile))
        for (int c = 0; c < source.column_count(); ++c)
          out.push_back(copyColumn(source, c, source.column_name(c), rows));
    }
    const bool withTarget = (q.outputMode == 1 || q.outputMode == 3) && !targetColumn.empty();
    if (withTarget) {
      out.push_back(targetColumn[0]);
      out.back().name = base + ".目的変数";
    }
    vote.name = base + ".予測";
    out.push_back(vote);
    if (withTarget && classification) {
      OutColumn judged{base + ".判定結果", dslib::kStringColumn, {}, {}, {}};
      const OutColumn& target = targetColumn[0];
      for (int r = 0; r < rows; ++r) {
        // The vote is a label, so a numeric target is turned into text before the comparison: the
        // integer 3 matches the label "3".
        std::string actual;
        if (target.type == dslib::kStringColumn) actual = target.texts[r];
        else if (target.type == dslib::kRealColumn) actual = std::to_string(target.reals[r]);
        else actual = std::to_string(target.ints[r]);
        judged.texts.push_back(vote.texts[r] == actual ? "True" : "False");
      }
      out.push_back(judged);
    }
  }
  if (q.detail) {
    // Each model adds two columns: its scaled weight, repeated in every row, and its prediction as
    // copied in the loop over the models.
    for (int m = 0; m < n; ++m) {
      out.push_back(OutColumn{"M" + std::to_string(m + 1) + ".w", dslib::kRealColumn, {}, {},
                              std::vector<double>(static_cast<size_t>(rows), weights[m])});
      out.push_back(modelPredictions[m]);
      out.back().name = "M" + std::to_string(m + 1) + ".pred";
    }
  }
  return writeSheet(q.resultFile, out, rows, q.memory) ? 0 : 1;
}

// The result file is written last, after every cell has been read, so an unread cell leaves it
// untouched; the matrix file may already be partly filled.
int makePrediction(const PredictionRequest& q) {
  try {
    return predictFromModels(q);
  } catch (const UnreadCell& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
}

}  // namespace ensemble
