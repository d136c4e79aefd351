#include "outside/importkit/CsvImport.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "outside/importkit/CleanSheet.h"
#include "outside/importkit/SheetRows.h"
#include "outside/importkit/SheetText.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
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
    if (++lines_ % 1024 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double share = static_cast<double>(done_) / static_cast<double>(total_);
    status_->set_progress(std::clamp(std::floor(1.0 + 98.0 * share), 1.0, 99.0));
  }

 private:
  dslib::KbxRunStatus* status_;
  uintmax_t total_ = 0, done_ = 0;
  uint64_t lines_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

size_t recordBytes(const platform::CsvRecord& record) {
  size_t n = record.fields.size() + 1;
  for (const std::string& f : record.fields) n += f.size();
  return n;
}

// The lines of a file read in large blocks: a line ends at CR, LF or CR LF.
// Texts that are not UTF-8 (judged on the first block) are read as CP932.
class LineSource {
 public:
  explicit LineSource(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {
    if (!f_) return;
    fill();
    std::string_view sample(buf_);
    if (!eof_ && sample.rfind('\n') != std::string_view::npos) sample = sample.substr(0, sample.rfind('\n'));
    cp932_ = !platform::isValidUtf8(sample);
  }
  ~LineSource() {
    if (f_) std::fclose(f_);
  }
  bool ok() const { return f_ != nullptr; }

  bool next(std::string& line) {
    line.clear();
    for (;;) {
      if (pos_ >= buf_.size()) {
        if (eof_) {
          if (cp932_) line = platform::cp932ToUtf8(line);
          return !line.empty();
        }
        fill();
        continue;
      }
      const size_t end = buf_.find_first_of("\r\n", pos_);
      if (end == std::string::npos) {
        line.append(buf_, pos_, std::string::npos);
        pos_ = buf_.size();
        continue;
      }
      line.append(buf_, pos_, end - pos_);
      pos_ = end + 1;
      if (buf_[end] == '\r') {
        if (pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
        else if (pos_ == buf_.size()) skipLf_ = true;
      }
      if (cp932_) line = platform::cp932ToUtf8(line);
      return true;
    }
  }

 private:
  void fill() {
    buf_.resize(1 << 20);
    const size_t n = std::fread(buf_.data(), 1, buf_.size(), f_);
    buf_.resize(n);
    pos_ = 0;
    if (n == 0) eof_ = true;
    // An LF right after the CR that ended the last line belongs to it.
    if (skipLf_ && !buf_.empty() && buf_[0] == '\n') pos_ = 1;
    if (!buf_.empty()) skipLf_ = false;
  }

  std::FILE* f_ = nullptr;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false, cp932_ = false, skipLf_ = false;
};

// Takes a separator-split line into the columns; false for a line whose
// field count differs from the header's.
bool addRow(const std::vector<std::string>& fields, size_t width, const std::vector<size_t>& source,
            std::vector<CleanColumn>& columns, bool ragged) {
  if (!ragged && fields.size() != width) return false;
  for (size_t k = 0; k < source.size(); ++k) {
    const size_t c = source[k];
    const std::string cell = c < fields.size() ? fields[c] : std::string();
    columns[k].addText(columns[k].numeric() ? cell : storableText(cell));
  }
  return true;
}

// The file column of each entry; 9900 when one names no column.
int32_t layColumns(const ImportSettings& s, const std::vector<std::string>& header, std::vector<size_t>& source,
                   std::vector<CleanColumn>& columns) {
  for (const ColumnEntry& e : s.columns) {
    size_t c = header.size();
    if (s.byPosition) {
      double v = 0;
      if (parseNumber(e.key, v) && v >= 0) c = static_cast<size_t>(v);
    } else {
      for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == e.key) {
          c = i;
          break;
        }
    }
    if (c >= header.size()) return 9900;
    ColumnRule rule = e.rule;
    rule.name = s.firstRowNames ? storableText(header[c]) : "A" + std::to_string(c + 1);
    source.push_back(c);
    columns.emplace_back(std::move(rule));
  }
  return 0;
}

// One cell under a rule that needs no statistic: a missing cell takes the
// user value.
void putCell(SheetRows& rows, size_t k, const ColumnRule& rule, const std::string& cell) {
  if (rule.type == dslib::kStringColumn) return rows.text(k, cell.empty() ? rule.userValue : storableText(cell));
  double v = 0;
  if (!parseNumber(cell, v) || !fitsType(rule.type, v)) v = userNumber(rule);
  if (rule.type == dslib::kIntegerColumn) rows.integer(k, static_cast<int32_t>(v));
  else rows.real(k, v);
}

// The quoted file record by record.  Rules that need no statistic write
// each row into the sheet at once; others gather the columns first.
int32_t importQuoted(const ImportSettings& s, int64_t budget, std::unique_ptr<dslib::DataSheet>& sheet,
                     ReadProgress& progress) {
  platform::CsvReader csv(s.source, s.delimiter, true);
  if (!csv.opened()) return 103;
  platform::CsvRecord record;
  if (!csv.next(record) || !csv.ok()) return 104;
  std::vector<size_t> source;
  std::vector<CleanColumn> columns;
  if (int32_t code = layColumns(s, record.fields, source, columns)) return code;
  if (columns.empty()) return 102;
  bool streamed = true;
  for (const CleanColumn& c : columns) streamed = streamed && needsNoStatistic(c.rule);
  if (!streamed) {
    while (csv.next(record)) {
      if (!csv.ok()) return 104;
      progress.add(recordBytes(record));
      addRow(record.fields, 0, source, columns, true);
    }
    return buildSheet(columns, budget, sheet);
  }
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (const CleanColumn& c : columns) names.push_back(c.rule.name), types.push_back(c.rule.type);
  SheetRows rows(names, types, budget);
  const std::string none;
  while (csv.next(record)) {
    if (!csv.ok()) return 104;
    progress.add(recordBytes(record));
    for (size_t k = 0; k < columns.size(); ++k)
      putCell(rows, k, columns[k].rule, source[k] < record.fields.size() ? record.fields[source[k]] : none);
    if (!rows.endRow()) return 109;
  }
  sheet = rows.finish();
  return sheet ? 0 : 109;
}

int32_t importPlain(const ImportSettings& s, int64_t budget, std::unique_ptr<dslib::DataSheet>& sheet,
                    ReadProgress& progress) {
  LineSource in(s.source);
  if (!in.ok()) return 103;
  std::string line;
  if (!in.next(line)) return 104;
  const std::vector<std::string> header = splitPlain(line, s.delimiter);
  std::vector<size_t> source;
  std::vector<CleanColumn> columns;
  if (int32_t code = layColumns(s, header, source, columns)) return code;
  if (columns.empty()) return 102;
  int64_t rows = 0;
  // Rules that need no statistic write each row into the sheet at once.
  bool streamed = true;
  for (const CleanColumn& c : columns) streamed = streamed && needsNoStatistic(c.rule);
  std::unique_ptr<SheetRows> direct;
  if (streamed) {
    std::vector<std::string> names;
    std::vector<int32_t> types;
    for (const CleanColumn& c : columns) names.push_back(c.rule.name), types.push_back(c.rule.type);
    direct = std::make_unique<SheetRows>(names, types, budget);
  }
  bool written = true;
  auto take = [&](const std::string& l) {
    progress.add(l.size() + 2);
    if (l.empty()) return true;
    if (++rows > INT_MAX) return false;
    const std::vector<std::string> fields = splitPlain(l, s.delimiter);
    if (!direct) return addRow(fields, header.size(), source, columns, false);
    if (fields.size() != header.size()) return false;
    for (size_t k = 0; k < columns.size(); ++k) putCell(*direct, k, columns[k].rule, fields[source[k]]);
    return written = direct->endRow();
  };
  if (!s.firstRowNames && !take(line)) return written ? 104 : 109;
  while (in.next(line))
    if (!take(line)) return written ? 104 : 109;
  if (!direct) return buildSheet(columns, budget, sheet);
  sheet = direct->finish();
  return sheet ? 0 : 109;
}

}  // namespace

std::vector<std::string> splitPlain(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t pos = 0;
  for (;;) {
    const size_t at = line.find(separator, pos);
    if (at == std::string::npos) {
      fields.push_back(line.substr(pos));
      return fields;
    }
    fields.push_back(line.substr(pos, at - pos));
    pos = at + 1;
  }
}

int32_t importText(const ImportSettings& s, int64_t budgetBytes, std::unique_ptr<dslib::DataSheet>& sheet,
                   dslib::KbxRunStatus* status) {
  ReadProgress progress(status, s.source);
  return s.quoted ? importQuoted(s, budgetBytes, sheet, progress) : importPlain(s, budgetBytes, sheet, progress);
}

}  // namespace importkit
