#include "outside/norvex/TableFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <stdexcept>

#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/FileWrite.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/LargeFill.h"

namespace norvex {

namespace {

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 't')) {
      out += s[i + 1] == 'n' ? '\n' : '\t';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The bracketed parts of "name[a][b]".
std::vector<std::string> brackets(const std::string& s) {
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = s.find('[', pos)) != std::string::npos) {
    size_t end = s.find(']', pos + 1);
    if (end == std::string::npos) break;
    out.push_back(s.substr(pos + 1, end - pos - 1));
    pos = end + 1;
  }
  return out;
}

// Calls on(fields) for each record of the text, in order; a field in
// double quotes may hold the separator, doubled quotes and line ends.  A
// field is a view of the text, or of a text kept in `changed` where it is
// not one piece of the text (doubled quotes, text after a closing quote).
// The fields are the caller's to change.
template <class OnRecord>
void eachRecord(std::string_view text, char sep, std::deque<std::string>& changed, OnRecord on) {
  std::vector<std::string_view> row;
  // The field so far: text[start, start + length), or `own` once it is not
  // one piece of the text.
  size_t start = 0, length = 0;
  bool owned = false;
  std::string own;
  auto append = [&](size_t from, size_t n) {
    if (!owned && (length == 0 || start + length == from)) {
      if (length == 0) start = from;
      length += n;
      return;
    }
    if (!owned) {
      own.assign(text.substr(start, length));
      owned = true;
    }
    own.append(text.substr(from, n));
  };
  auto empty = [&] { return owned ? own.empty() : length == 0; };
  bool quoted = false, wasQuoted = false;
  // The characters that end a run of plain ones.
  bool stops[256] = {};
  for (const char c : {sep, '\n', '\r', '"'}) stops[static_cast<unsigned char>(c)] = true;
  auto endField = [&] {
    if (owned) {
      changed.push_back(std::move(own));
      row.push_back(changed.back());
      own.clear();
      owned = false;
    } else {
      row.push_back(text.substr(start, length));
    }
    length = 0;
    wasQuoted = false;
  };
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          append(i, 1);
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // The quoted characters up to the next quote go in at once.
        size_t end = text.find('"', i);
        if (end == std::string_view::npos) end = n;
        append(i, end - i);
        i = end - 1;
      }
    } else if (c == '"' && empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == sep) {
      endField();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      endField();
      on(row);
      row.clear();
    } else {
      // The plain characters up to the next separator, line end or quote
      // go in at once.
      size_t end = i + 1;
      while (end < n && !stops[static_cast<unsigned char>(text[end])]) ++end;
      if (length == 0 && !owned && end < n && text[end] != '"') {
        // A whole field of plain characters (most are): its view goes in
        // with the separator or line end after it.
        row.push_back(text.substr(i, end - i));
        wasQuoted = false;
        i = end;
        if (text[end] == sep) continue;
        if (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++i;
        on(row);
        row.clear();
        continue;
      }
      append(i, end - i);
      i = end - 1;
    }
  }
  if (!empty() || !row.empty() || wasQuoted) {
    endField();
    on(row);
  }
}

std::vector<std::vector<std::string>> splitRecords(const std::string& text, char sep) {
  std::vector<std::vector<std::string>> rows;
  std::deque<std::string> changed;
  eachRecord(text, sep, changed, [&rows](std::vector<std::string_view>& fields) {
    rows.emplace_back(fields.begin(), fields.end());
  });
  return rows;
}

Kind kindOfWord(const std::string& w) {
  if (w == "str" || w == "string" || w == "文字列" || w == "カテゴリ") return Kind::Str;
  if (w == "int" || w == "整数") return Kind::Int;
  return Kind::Real;
}

}  // namespace

TextReadOptions TextReadOptions::parse(const std::vector<std::string>& options) {
  TextReadOptions o;
  for (const std::string& opt : options) {
    auto parts = brackets(opt);
    if (opt.rfind("seperator", 0) == 0 || opt.rfind("separator", 0) == 0) {
      if (!parts.empty() && !parts[0].empty()) o.separator = unescape(parts[0])[0];
    } else if (opt.rfind("replace", 0) == 0) {
      if (parts.size() == 2) o.replacements.emplace_back(unescape(parts[0]), unescape(parts[1]));
    } else if (opt != "remove_double_quotation" && !opt.empty()) {
      fail("read_file のオプション(" + opt + ")が正しくありません");
    }
  }
  return o;
}

bool isBinarySheetFile(const std::string& path) {
  auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (auto& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return ext == "qdt";
}

Table readBinaryTable(const std::string& path, int64_t budget) {
  auto ref = std::make_shared<SheetRef>();
  ref->owned = std::make_unique<dslib::DataSheet>(budget);
  ref->sheet = ref->owned.get();
  if (!ref->sheet->read_from_binary_file(path)) fail("ファイル(" + path + ")を読み込めません");
  return Table::fromSheet(ref);
}

Table readTextTable(const std::string& path, const std::string& spec, const std::string& attributeFile,
                    const TextReadOptions& options) {
  auto bytes = platform::readFileBytes(path);
  if (!bytes) fail("ファイル(" + path + ")を読み込めません");
  // The records go straight into their columns, as views of the text.
  // Records of one empty field (blank lines) are rows only when a further
  // record follows.
  std::vector<std::string> names;
  bool header = false, headerBlank = false, anyAfterBlankHeader = false;
  size_t nc = 0, pendingBlanks = 0, rows = 0;
  std::vector<std::vector<std::string_view>> columns;
  std::deque<std::string> changed;  // texts of cells that are not one piece of the text
  const std::string text = platform::decodeOwnedText(std::move(*bytes));
  bytes.reset();
  // At most one record a line: the columns never grow by copying.  Large
  // columns take their memory in one call, not a page fault at a time.
  size_t lines = 1;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
    ++lines;
  eachRecord(text, options.separator, changed, [&](std::vector<std::string_view>& rec) {
    const bool blank = rec.size() == 1 && rec[0].empty();
    if (!header) {
      header = true;
      headerBlank = blank;
      names.assign(rec.begin(), rec.end());
      nc = names.size();
      columns.resize(nc);
      for (auto& col : columns) {
        col.reserve(lines);
        dslib::prepareLargeFill(col.data(), int64_t(lines * sizeof(std::string_view)));
      }
      return;
    }
    if (blank) {
      ++pendingBlanks;
      return;
    }
    anyAfterBlankHeader = true;
    for (; pendingBlanks > 0; --pendingBlanks, ++rows)
      for (auto& col : columns) col.emplace_back();
    for (size_t c = 0; c < nc; ++c) columns[c].push_back(c < rec.size() ? rec[c] : std::string_view());
    ++rows;
  });
  if (!header || (headerBlank && !anyAfterBlankHeader)) fail("ファイル(" + path + ")に列名の行がありません");
  std::vector<int> fixed(nc, -1);  // Kind as int, -1 = by content
  if (!spec.empty()) {
    std::vector<std::string> words;
    const auto specRecords = splitRecords(spec, ',');
    for (const auto& w : specRecords[0]) words.push_back(platform::trimSpace(w));
    if (words.empty() || std::atoi(words[0].c_str()) != int(nc) || words.size() != nc + 1)
      fail("列指定(" + spec + ")がファイル(" + path + ")の列数と一致しません");
    for (size_t c = 0; c < nc; ++c) fixed[c] = int(kindOfWord(words[c + 1]));
  } else if (!attributeFile.empty()) {
    auto lines = platform::readTextLines(attributeFile);
    if (!lines || lines->size() < 2) fail("属性ファイル(" + attributeFile + ")を読み込めません");
    for (size_t c = 0; c < nc && c + 2 < lines->size(); ++c) {
      auto fields = splitRecords((*lines)[c + 2], ',');
      std::string type = fields.empty() || fields[0].size() < 2 ? "" : fields[0][1];
      fixed[c] = int(type == "整数" || type == "int" ? Kind::Int
                     : type == "数値" || type == "実数" || type == "dbl" || type == "1" ? Kind::Real
                                                                                       : Kind::Str);
    }
  }
  Table out;
  std::vector<double> numbers;  // the numbers of the column's cells, as read
  std::string scratch;
  for (size_t c = 0; c < nc; ++c) {
    std::vector<std::string_view> cells = std::move(columns[c]);
    for (std::string_view& cell : cells) {
      bool replaced = false;
      for (const auto& [from, to] : options.replacements) {
        if (from.empty()) continue;
        if (!replaced) {
          if (cell.find(from) == std::string_view::npos) continue;
          scratch.assign(cell);
          replaced = true;
        }
        for (size_t p = 0; (p = scratch.find(from, p)) != std::string::npos; p += to.size())
          scratch.replace(p, from.size(), to);
      }
      if (replaced) {
        changed.push_back(std::move(scratch));
        cell = changed.back();
        scratch.clear();
      }
    }
    Kind kind;
    numbers.clear();
    if (fixed[c] >= 0) {
      kind = Kind(fixed[c]);
    } else {
      bool allInt = true, allNum = true, any = false;
      numbers.reserve(rows);
      dslib::prepareLargeFill(numbers.data(), int64_t(rows * sizeof(double)));
      for (const std::string_view s : cells) {
        if (s.empty()) {
          numbers.push_back(parseNumber(s));
          continue;
        }
        any = true;
        bool whole = false;
        double v = parseNumber(s, &whole);
        numbers.push_back(v);
        if (!whole) {
          allNum = allInt = false;
          break;
        }
        if (allInt && (v != std::trunc(v) || std::fabs(v) > 2147483647.0 ||
                       std::any_of(s.begin(), s.end(), [](char ch) { return ch == '.' || ch == 'e' || ch == 'E'; })))
          allInt = false;
      }
      kind = !any || !allNum ? Kind::Str : allInt ? Kind::Int : Kind::Real;
    }
    auto col = std::make_shared<Column>();
    col->kind = kind;
    if (kind == Kind::Str) {
      col->str.reserve(rows);
      dslib::prepareLargeFill(col->str.data(), int64_t(rows * sizeof(std::string)));
      col->str.assign(cells.begin(), cells.end());
    } else if (numbers.size() == rows) {
      // The numbers read while the type was found are the column.
      if (kind == Kind::Int)
        for (double& v : numbers) v = std::trunc(v);
      col->num = std::move(numbers);
      numbers = {};
    } else {
      col->num.reserve(rows);
      dslib::prepareLargeFill(col->num.data(), int64_t(rows * sizeof(double)));
      col->num.resize(rows);
      for (size_t r = 0; r < rows; ++r) {
        const double v = parseNumber(cells[r]);
        col->num[r] = kind == Kind::Int ? std::trunc(v) : v;
      }
    }
    out.addColumn(col, platform::trimSpace(names[c]));
  }
  return out;
}

namespace {

// A count of significant digits ("6": "%.6g", at most 17) or a printf format.
platform::RealFormat realFormat(const std::string& s) {
  std::optional<platform::RealFormat> format;
  if (s.find_first_not_of("0123456789") == std::string::npos && s.size() <= 3)
    format = platform::RealFormat::parse("%." + std::to_string(std::clamp(std::stoi(s), 1, 17)) + "g");
  else
    format = platform::RealFormat::parse(s);
  if (!format) fail("数値の書式(" + s + ")が正しくありません");
  return *format;
}

}  // namespace

TextWriteOptions TextWriteOptions::parse(const std::vector<std::string>& options) {
  TextWriteOptions o;
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string& s = options[i];
    if (s.rfind("DQ=", 0) == 0) o.quote = s == "DQ=Yes";
    else if (s.rfind("Header=", 0) == 0) o.header = s != "Header=No";
    else if (i == 0) o.separator = s.empty() ? "," : unescape(s);
    else if (i == 1 && !s.empty()) o.reals = realFormat(s);
  }
  return o;
}

void writeBinaryTable(Table& t, const std::string& path, int64_t budget) {
  auto& ref = t.sheet();
  bool whole = ref && ref->sheet && t.ncol() == ref->sheet->column_count();
  for (int c = 0; whole && c < t.ncol(); ++c)
    whole = t.sheetColumn(c) == c && t.name(c) == ref->sheet->column_name(c);
  bool ok;
  std::string why;
  dslib::DataSheet::WriteFailure refused;
  auto write = [&](dslib::DataSheet& sheet) {
    sheet.reopen();
    ok = sheet.write_to_binary_file(path);
    why = sheet.last_error();
    refused = sheet.last_write_failure();
  };
  if (whole) {
    write(*ref->sheet);
  } else {
    write(*tableToSheet(t, budget));
  }
  // A write the disk refused is told with its file and reason.
  if (!ok && !refused.path.empty() && refused.error != 0) fail(platform::writeFailureText(refused.path, refused.error));
  if (!ok)
    fail(why.empty() ? platform::frameText<platform::Frame::FileNotWritten>(path)
                     : platform::frameText<platform::Frame::FileNotWrittenWhy>(path, why));
}

namespace {

// Where a text table goes: a regular file (or a new one) is replaced whole,
// written beside it and renamed over it, so that a refused write leaves the
// old file as it was and nothing partial; a device or a pipe named by the
// path is written straight into.  A write that fails is refused with the
// file and the reason.
class TextTarget {
 public:
  explicit TextTarget(const std::string& path) : path_(path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
      if (std::filesystem::is_directory(st)) refuse(EISDIR);
      direct_.emplace(path, std::ios::binary | std::ios::trunc);
      if (!*direct_) refuse(errno ? errno : EIO);
      return;
    }
    // A file its owner made read-only stays as it is.
    if (std::filesystem::exists(st) && ::access(path.c_str(), W_OK) != 0) refuse(errno);
    // A link keeps pointing at the file it names: the file is replaced.
    std::string target = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
      target = std::filesystem::weakly_canonical(path, ec).string();
    whole_.emplace(ec ? path : target);
    if (!whole_->ok()) refuse(whole_->error());
  }
  void write(std::string_view bytes) {
    if (whole_) {
      whole_->write(bytes);
      if (!whole_->ok()) refuse(whole_->error());
      return;
    }
    direct_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void finish() {
    if (whole_) {
      if (!whole_->commit()) refuse(whole_->error());
      return;
    }
    direct_->flush();
    if (!*direct_) refuse(EIO);
  }

 private:
  [[noreturn]] void refuse(int error) { fail(platform::writeFailureText(path_, error)); }
  std::string path_;
  std::optional<platform::FileReplacement> whole_;
  std::optional<std::ofstream> direct_;
};

}  // namespace

void writeTextTable(const Table& t, const std::string& path, const TextWriteOptions& o) {
  TextTarget out(path);
  // Without "DQ=Yes" a text goes as it is unless it holds the separator, a
  // quote or a line end: such a text is quoted, so that it reads back as one
  // field of one row.
  // A one-byte separator is looked for in the same pass over the text's
  // bytes (most cells are short: one scan instead of a search per byte).
  const bool oneByte = o.separator.size() == 1;
  const char separator = oneByte ? o.separator[0] : '"';
  auto needsQuotes = [&](const std::string& s) {
    if (oneByte || o.separator.empty()) {
      for (const char c : s)
        if (c == '"' || c == '\r' || c == '\n' || c == separator) return true;
      return false;
    }
    return s.find_first_of("\"\r\n") != std::string::npos || s.find(o.separator) != std::string::npos;
  };
  auto append = [&](std::string& to, const std::string& s) {
    if (!o.quote && !needsQuotes(s)) {
      to += s;
      return;
    }
    to += '"';
    for (char c : s) {
      if (c == '"') to += '"';
      to += c;
    }
    to += '"';
  };
  std::string text;
  if (o.header) {
    for (int c = 0; c < t.ncol(); ++c) {
      if (c) text += o.separator;
      append(text, t.name(c));
    }
    text += "\r\n";
  }
  // Columns held in memory are used whole; columns in a data sheet are read a
  // block of rows at a time.  The text of a block goes out in one write.
  std::vector<ColPtr> whole(t.ncol());
  for (int c = 0; c < t.ncol(); ++c)
    if (t.sheetColumn(c) < 0) whole[c] = t.column(c);
  const int64_t block = 1 << 16;
  std::vector<ColPtr> cols(t.ncol());
  std::vector<int64_t> first(t.ncol());
  for (int64_t from = 0; from < t.nrow(); from += block) {
    const int64_t to = std::min(t.nrow(), from + block);
    for (int c = 0; c < t.ncol(); ++c) {
      cols[c] = whole[c] ? whole[c] : t.columnRange(c, from, to);
      first[c] = whole[c] ? from : 0;
    }
    for (int64_t r = 0; r < to - from; ++r) {
      for (int c = 0; c < t.ncol(); ++c) {
        if (c) text += o.separator;
        const Column& col = *cols[c];
        const int64_t i = first[c] + r;
        if (col.kind == Kind::Str) {
          append(text, col.str[i]);
        } else if (col.kind == Kind::Real) {
          o.reals.append(text, col.num[i]);
        } else {
          text += formatNumber(col.num[i], col.kind);
        }
      }
      text += "\r\n";
    }
    out.write(text);
    text.clear();
  }
  out.write(text);
  out.finish();
}

}  // namespace norvex
