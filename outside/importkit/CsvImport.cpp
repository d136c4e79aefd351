#include "outside/importkit/CsvImport.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "outside/importkit/RuleSheet.h"
#include "outside/importkit/SheetCompletion.h"
#include "outside/importkit/SheetRows.h"
#include "outside/importkit/SheetText.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/ImportNotes.h"
#include "platform/TextConvert.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace importkit {
namespace {

// The share of the source read so far, reported to the run status between
// 1 and 99 percent: the bytes of the lines taken, against the file's size.
class ReadProgress {
 public:
  ReadProgress(dslib::KbxRunStatus* status, const std::string& path) : status_(status) {
    std::error_code ec;
    if (status_) total_ = std::filesystem::file_size(path, ec);
    if (ec) total_ = 0;
  }
  void add(size_t bytes) {
    if (!status_ || total_ == 0) return;
    done_ += bytes;
    // Every 1024 lines, or sooner for wide lines: every megabyte.
    if (++lines_ % 1024 != 0 && done_ - told_ < (1u << 20)) return;
    told_ = done_;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double share = static_cast<double>(done_) / static_cast<double>(total_);
    status_->set_progress(std::clamp(std::floor(1.0 + 98.0 * share), 1.0, 99.0));
  }

 private:
  dslib::KbxRunStatus* status_;
  uintmax_t total_ = 0, done_ = 0, told_ = 0;
  uint64_t lines_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

size_t recordBytes(const platform::CsvRecord& record) {
  size_t n = record.fields.size() + 1;
  for (const std::string& f : record.fields) n += f.size();
  return n;
}

// The file column of each entry; 9900 when one names no column.
// The columns are named as platform::importNames names them; an entry may
// give a column's name as the file has it or as it is taken.
int32_t layColumns(const ImportSettings& s, const std::vector<std::string>& header, std::vector<size_t>& source,
                   std::vector<CleanColumn>& columns) {
  const std::vector<std::string> names = platform::importNames(header, nullptr);
  // The first column of each name, as the file has it or as it is taken.
  std::unordered_map<std::string_view, size_t> firstOf;
  if (!s.byPosition) {
    firstOf.reserve(header.size() * 2);
    for (size_t i = 0; i < header.size(); ++i) {
      firstOf.try_emplace(header[i], i);
      firstOf.try_emplace(names[i], i);
    }
  }
  for (const ColumnEntry& e : s.columns) {
    size_t c = header.size();
    if (s.byPosition) {
      double v = 0;
      if (parseNumber(e.key, v) && v >= 0) c = static_cast<size_t>(v);
    } else if (const auto it = firstOf.find(e.key); it != firstOf.end()) {
      c = it->second;
    }
    if (c >= header.size()) return 9900;
    ColumnRule rule = e.rule;
    rule.name = s.firstRowNames ? names[c] : "A" + std::to_string(c + 1);
    source.push_back(c);
    columns.emplace_back(std::move(rule));
  }
  return 0;
}

// Rules whose columns are written row by row into the sheet: those that
// need no statistic, and real columns completed in the sheet afterwards.
bool streamable(const std::vector<CleanColumn>& columns) {
  for (const CleanColumn& c : columns)
    if (!needsNoStatistic(c.rule) && !completesInSheet(c.rule)) return false;
  return true;
}

// The completion, in the sheet, of the streamed columns whose rules need
// statistics.
std::function<bool(dslib::DataSheet&)> completion(const std::vector<CleanColumn>& columns) {
  return [&columns](dslib::DataSheet& sheet) {
    for (size_t k = 0; k < columns.size(); ++k)
      if (!needsNoStatistic(columns[k].rule) && !completeInSheet(sheet, static_cast<int>(k), columns[k].rule))
        return false;
    return true;
  };
}

// The sheet of the cells as read, before rules that need statistics of
// every row: text columns their texts, numeric columns their values (NaN
// when missing).  It is read again in order, so a window of rows is all it
// keeps in memory.
std::unique_ptr<SheetRows> cellsAsRead(const std::vector<CleanColumn>& columns, int64_t budget) {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (const CleanColumn& c : columns)
    names.push_back(c.rule.name), types.push_back(c.numeric() ? dslib::kRealColumn : dslib::kStringColumn);
  return std::make_unique<SheetRows>(names, types, std::min(kPassingSheetBytes, std::max<int64_t>(budget, 1)));
}

void putCellAsRead(SheetRows& rows, size_t k, const CleanColumn& column, const std::string& cell) {
  if (column.numeric()) rows.real(k, sheetCell(cell));
  else rows.text(k, storableText(cell));
}

// The rules applied to the cells as read, into the sheet; 0 or 109.
int32_t ruledSheet(SheetRows& read, const std::vector<CleanColumn>& columns, int64_t budget,
                   std::unique_ptr<dslib::DataSheet>& sheet, std::string& why) {
  std::unique_ptr<dslib::DataSheet> cells = read.finish();
  if (!cells) return why = read.error(), 109;
  std::vector<ColumnRule> rules;
  std::vector<int> source;
  for (const CleanColumn& c : columns) source.push_back(static_cast<int>(rules.size())), rules.push_back(c.rule);
  if (applyRulesInSheet(*cells, source, rules, budget, sheet, why) == 0) return 0;
  // The cells as read that could not be read back are a failed write too.
  if (why.empty()) why = cells->last_error();
  return 109;
}

// One streamed cell: under a rule that needs no statistic a missing cell
// takes the user value; under one completed in the sheet it is NaN until
// then.
void putCell(SheetRows& rows, size_t k, const ColumnRule& rule, const std::string& cell) {
  if (!needsNoStatistic(rule)) return rows.real(k, sheetCell(cell));
  if (rule.type == dslib::kStringColumn) return rows.text(k, cell.empty() ? rule.userValue : storableText(cell));
  double v = 0;
  if (!parseNumber(cell, v) || !fitsType(rule.type, v)) v = userNumber(rule);
  if (rule.type == dslib::kIntegerColumn) rows.integer(k, static_cast<int32_t>(v));
  else rows.real(k, v);
}

// The quoted file record by record.  Streamable rules write each row into
// the sheet at once; others gather the columns first.
int32_t importQuoted(const ImportSettings& s, int64_t budget, std::unique_ptr<dslib::DataSheet>& sheet,
                     ReadProgress& progress, std::string& why) {
  platform::CsvReader csv(s.source, s.delimiter, true);
  if (!csv.opened()) return 103;
  platform::CsvRecord record;
  if (!csv.next(record) || !csv.ok()) return 104;
  std::vector<size_t> source;
  std::vector<CleanColumn> columns;
  if (int32_t code = layColumns(s, record.fields, source, columns)) return code;
  if (columns.empty()) return 102;
  const std::string none;
  if (!streamable(columns)) {
    std::unique_ptr<SheetRows> read = cellsAsRead(columns, budget);
    while (csv.next(record)) {
      if (!csv.ok()) return 104;
      progress.add(recordBytes(record));
      for (size_t k = 0; k < columns.size(); ++k)
        putCellAsRead(*read, k, columns[k], source[k] < record.fields.size() ? record.fields[source[k]] : none);
      if (!read->endRow()) return why = read->error(), 109;
    }
    return ruledSheet(*read, columns, budget, sheet, why);
  }
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (const CleanColumn& c : columns) names.push_back(c.rule.name), types.push_back(c.rule.type);
  SheetRows rows(names, types, budget);
  while (csv.next(record)) {
    if (!csv.ok()) return 104;
    progress.add(recordBytes(record));
    for (size_t k = 0; k < columns.size(); ++k)
      putCell(rows, k, columns[k].rule, source[k] < record.fields.size() ? record.fields[source[k]] : none);
    if (!rows.endRow()) return why = rows.error(), 109;
  }
  sheet = rows.finish(completion(columns));
  if (!sheet) why = rows.error();
  return sheet ? 0 : 109;
}

// The import dialog's file, read as the drop reads it (quoted fields) but
// refused (104) when a record's field count differs from the first one's,
// as the dialog offers the text reform for such a file.  What the import
// changes in the texts is told through the run status.
int32_t importChecked(const ImportSettings& s, int64_t budget, std::unique_ptr<dslib::DataSheet>& sheet,
                      ReadProgress& progress, dslib::KbxRunStatus* status, std::string& why) {
  platform::CsvReader csv(s.source, s.delimiter, true);
  if (!csv.opened()) return 103;
  platform::CsvRecord record;
  if (!csv.next(record) || !csv.ok()) return 104;
  const std::vector<std::string> header = record.fields;
  std::vector<size_t> source;
  std::vector<CleanColumn> columns;
  if (int32_t code = layColumns(s, header, source, columns)) return code;
  if (columns.empty()) return 102;
  platform::ImportNotes notes("ファイル「" + s.source + "」");
  std::vector<std::string> names;
  for (size_t k = 0; k < columns.size(); ++k) {
    names.push_back(columns[k].rule.name);
    const size_t c = source[k];
    // A repeated name is told once for all its repeats.
    if (s.firstRowNames) notes.noteName(k, header[c], names.back(), names.back() != platform::importBaseName(header[c], c));
  }
  int64_t rows = 0;
  // Streamable rules write each row into the sheet at once; others into
  // the cells as read.
  std::unique_ptr<SheetRows> direct, read;
  if (streamable(columns)) {
    std::vector<int32_t> types;
    for (const CleanColumn& c : columns) types.push_back(c.rule.type);
    direct = std::make_unique<SheetRows>(names, types, budget);
  } else {
    read = cellsAsRead(columns, budget);
  }
  bool written = true;
  // Per text column: a cell that is no number met, so that the column is
  // text whatever its numbers.
  std::vector<uint8_t> wordy(columns.size(), 0);
  auto take = [&](const platform::CsvRecord& r) {
    progress.add(recordBytes(r));
    if (++rows > INT_MAX || r.fields.size() != header.size()) return false;
    for (size_t k = 0; k < columns.size(); ++k) {
      const std::string& cell = r.fields[source[k]];
      if (columns[k].rule.type == dslib::kStringColumn) {
        notes.noteText(k, r.line, cell, &csv);
        // A whole number a number column would not give back as written
        // keeps a column of numbers text: told, as the drop tells it.
        if (!cell.empty() && !wordy[k]) {
          if (platform::numberNeedsText(cell)) notes.note(k, platform::ImportNotes::KeptAsText, r.line, cell);
          else if (!platform::parseNumber(cell)) wordy[k] = 1;
        }
        continue;
      }
      // A text in a column the user made a number column is completed as a
      // missing value: say which.
      double v = 0;
      if (!cell.empty() && !(parseNumber(cell, v) && fitsType(columns[k].rule.type, v)))
        notes.note(k, platform::ImportNotes::NotANumberAsMissing, r.line, cell);
      else if (columns[k].rule.type == dslib::kRealColumn && platform::wholeTextLosesDigits(cell))
        notes.note(k, platform::ImportNotes::WholeAsNearestReal, r.line, cell);
    }
    if (read) {
      for (size_t k = 0; k < columns.size(); ++k) putCellAsRead(*read, k, columns[k], r.fields[source[k]]);
      return written = read->endRow();
    }
    for (size_t k = 0; k < columns.size(); ++k) putCell(*direct, k, columns[k].rule, r.fields[source[k]]);
    return written = direct->endRow();
  };
  // A record the sheet could not take is a write that failed; any other a
  // record of the wrong width.
  const auto refused = [&] {
    if (written) return 104;
    why = (direct ? direct : read)->error();
    return 109;
  };
  if (!s.firstRowNames && !take(record)) return refused();
  while (csv.next(record))
    if (!csv.ok() || !take(record)) return refused();
  if (direct) {
    sheet = direct->finish(completion(columns));
    if (!sheet) why = direct->error();
  } else if (int32_t code = ruledSheet(*read, columns, budget, sheet, why)) {
    return code;
  }
  if (!sheet) return 109;
  for (size_t k = 0; k < columns.size(); ++k)
    if (wordy[k]) notes.forget(k, platform::ImportNotes::KeptAsText);
  if (status)
    for (const std::string& line : notes.lines(names)) status->put_message_format("%s", line.c_str());
  return 0;
}

}  // namespace

int32_t importText(const ImportSettings& s, int64_t budgetBytes, std::unique_ptr<dslib::DataSheet>& sheet,
                   dslib::KbxRunStatus* status, std::string* why) {
  ReadProgress progress(status, s.source);
  std::string failure;
  const int32_t code = s.quoted ? importQuoted(s, budgetBytes, sheet, progress, failure)
                                : importChecked(s, budgetBytes, sheet, progress, status, failure);
  if (why) *why = std::move(failure);
  return code;
}

}  // namespace importkit
