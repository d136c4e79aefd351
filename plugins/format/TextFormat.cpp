/*
 * Rewrites, checks, splits and joins delimited text files, streaming each one from path to path
 * instead of loading it whole. Line-based operations pair a LineReader with one or more Writers
 * and pass along whether the last line had an end, while bulk copies move blocks of bytes
 * unchanged. Scans for a delimiter step by whole characters through charLength, using an encoding
 * guessed from the start of the file. getInformation writes its bad rows in the form that teisei
 * reads back as corrections, so both must number rows alike. Failures go to the caller's Reporter,
 * except in readOneBlock, which has none.
 */
#include "plugins/format/TextFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/Encoding.h"

namespace textformat {

namespace {

const char* const kCannotOpen = "ファイルを開けません";
const char* const kEmptyInfo = "ファイルが空です";
const char* const kEmpty = "ファイルは空です";
const char* const kNotFound = "ファイルが見つかりません";
const char* const kCrLf = "\r\n";

// Reads lines ended by LF; a CR before the LF belongs to the line end.
class LineReader {
 public:
  explicit LineReader(const std::string& path) : in_(path, std::ios::binary) {}
  bool ok() const { return static_cast<bool>(in_); }
  bool next(std::string& line, bool& hadEnd) {
    // Peeking first keeps a file that ends in LF from yielding an extra empty line: "a\nb\n" gives
    // two lines, not three.
    if (!in_ || in_.peek() == std::char_traits<char>::eof()) return false;
    std::getline(in_, line);
    // getline sets the end-of-file state only if the data ran out before an LF, so hadEnd is false
    // just for a last line without a line end. A CR at the end of such a line stays in the text.
    hadEnd = !in_.eof();
    if (hadEnd && !line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  std::ifstream in_;
};

class Writer {
 public:
  // Created anew (mode "w"), or appended to.
  explicit Writer(const std::string& path, bool append = false)
      : out_(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) {}
  bool ok() const { return static_cast<bool>(out_); }
  // Callers pass end as false to reproduce a last line that had no line end.
  void line(std::string_view text, bool end = true) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (end) out_.write(kCrLf, 2);
  }
  void raw(std::string_view bytes) { out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

 private:
  std::ofstream out_;
};

Encoding encodingOf(const std::string& path) {
  // A separate stream takes the sample, so the read position of the caller's own stream doesn't
  // move. The 65536-byte sample may stop in the middle of a character, which detectEncoding allows
  // for.
  std::ifstream in(path, std::ios::binary);
  std::string sample(65536, '\0');
  in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
  sample.resize(static_cast<size_t>(in.gcount()));
  return detectEncoding(sample);
}

std::string numbered(const char* format, int n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

// Field boundaries of a line at a delimiter, multi-byte characters skipped.
std::vector<std::string> splitAt(std::string_view line, char delim, Encoding e) {
  // Starting with one field makes an empty line give one empty field, where fieldCount gives 0.
  // Callers that compare the two must allow for this.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size();) {
    size_t n = charLength(line, i, e);
    // The length test matters in CP932, where the second byte of a character can equal an ASCII
    // character such as '\\' or '|'. Such a byte must not split the field.
    if (n == 1 && line[i] == delim) fields.emplace_back();
    else fields.back().append(line.substr(i, n));
    i += n;
  }
  return fields;
}

std::string joinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += fields[i];
  }
  return out;
}

// The full-width blank is three bytes in UTF-8 and two in CP932. Near the end of the text substr
// returns fewer bytes and the comparison fails, but i must not lie beyond the end.
bool startsWithFullWidthBlank(std::string_view s, size_t i, Encoding e) {
  if (e == Encoding::Utf8) return s.substr(i, 3) == "\xE3\x80\x80";
  return s.substr(i, 2) == "\x81\x40";
}

// A logical line of "purify contents": up to an LF outside double quotes.
bool readLogicalLine(std::istream& in, std::string& line, bool& hadEnd) {
  line.clear();
  hadEnd = false;
  bool quoted = false;
  char c;
  bool any = false;
  while (in.get(c)) {
    any = true;
    // Single bytes can be tested here without knowing the encoding, since neither a quote nor an
    // LF occurs inside a multi-byte character of UTF-8 or CP932. A doubled quote toggles twice and
    // leaves the state as it was.
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) {
      // Only the CR of a line end outside quotes goes here; a quoted CR LF stays in the line for
      // purifyContents to fold.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      hadEnd = true;
      return true;
    }
    line += c;
  }
  // Reached at the end of the file: true if characters were left without a closing LF. An unclosed
  // quote makes the whole rest of the file one logical line.
  return any;
}

}  // namespace

// Judges by the lead byte alone and doesn't check the bytes after it; i must be less than the
// size. In CP932 the bytes 0xA1 to 0xDF are single-byte characters, hence the gap between the two
// lead ranges.
size_t charLength(std::string_view s, size_t i, Encoding e) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = 1;
  if (e == Encoding::Cp932) {
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) n = 2;
  } else if (b >= 0xF0 && b <= 0xF7) {
    n = 4;
  } else if (b >= 0xE0) {
    n = 3;
  } else if (b >= 0xC0) {
    n = 2;
  }
  // A character cut off by the end of the text counts just the bytes present, so scanning loops
  // end exactly at the size.
  return std::min(n, s.size() - i);
}

int fieldCount(std::string_view line, char delim, Encoding e) {
  if (line.empty()) return 0;
  int count = 1;
  for (size_t i = 0; i < line.size();) {
    size_t n = charLength(line, i, e);
    // Counts without building the fields: "a,,b" gives 3, and "," gives 2.
    if (n == 1 && line[i] == delim) ++count;
    i += n;
  }
  return count;
}

std::string trimField(std::string_view f, Encoding e) {
  size_t begin = 0;
  while (begin < f.size()) {
    if (f[begin] == ' ' || f[begin] == '\t') ++begin;
    else if (startsWithFullWidthBlank(f, begin, e)) begin += e == Encoding::Utf8 ? 3 : 2;
    else break;
  }
  // The end: just after the last character that is not a blank.
  size_t end = begin;
  // The scan runs forward because a CP932 text can't be decoded from its end: a trailing 0x40 may
  // be half of a character. With "  a b ", begin is 2 and end stops after the b, giving "a b". A
  // field of blanks alone leaves end at begin and gives "".
  for (size_t i = begin; i < f.size();) {
    size_t n = charLength(f, i, e);
    // A tab isn't a blank on this side, so "a\t " loses the space and keeps the tab.
    bool blank = (n == 1 && f[i] == ' ') || startsWithFullWidthBlank(f, i, e);
    i += n;
    if (!blank) end = i;
  }
  return std::string(f.substr(begin, end - begin));
}

Encoding detectEncoding(std::string_view sample) {
  // A character cut at the end of the sample does not count against UTF-8.
  size_t cut = sample.size();
  // Walks back over at most three bytes to the last lead byte. If the sample ends in E3 81, the
  // lead is found at back 2 and needs 3 bytes, so those two are left out of the check. An ASCII
  // byte ends the search at once, as nothing is cut after it.
  for (size_t back = 1; back <= 3 && back <= sample.size(); ++back) {
    const auto b = static_cast<unsigned char>(sample[sample.size() - back]);
    if (b < 0x80) break;
    if (b >= 0xC0) {
      size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (need > back) cut = sample.size() - back;
      break;
    }
  }
  return platform::isValidUtf8(sample.substr(0, cut)) ? Encoding::Utf8 : Encoding::Cp932;
}

int purifyContents(const std::string& in, const std::string& out, char delim, char repl, bool trim,
                   const Reporter& report) {
  std::error_code ec;
  // The old output goes before the input is opened, so a failed run leaves no earlier result
  // behind. It also means that in and out must name different files.
  std::filesystem::remove(out, ec);
  const Encoding e = encodingOf(in);
  std::ifstream input(in, std::ios::binary);
  if (!input) {
    report(kNotFound, in);
    return 1;
  }
  Writer output(out);
  if (!output.ok()) {
    report(kNotFound, out);
    return 1;
  }
  std::string raw;
  bool hadEnd = false;
  // The first logical line fixes the width; -1 means it hasn't been read yet.
  int width = -1;
  while (readLogicalLine(input, raw, hadEnd)) {
    // Inside quotes commas, line ends and delimiters become repl; outside,
    // commas become repl and delimiters commas; the quotes go.
    std::string line;
    bool quoted = false;
    for (size_t i = 0; i < raw.size();) {
      size_t n = charLength(raw, i, e);
      const char c = raw[i];
      // Multi-byte characters are copied whole, so their later bytes are never compared with a
      // quote, a comma or delim.
      if (n > 1) {
        line.append(raw, i, n);
      } else if (c == '"') {
        // Quotes are dropped and switch the state, so a doubled quote inside a quoted field leaves
        // nothing in the output.
        quoted = !quoted;
      } else if (quoted && c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
        // CR LF inside quotes is one line end
      } else if (quoted && (c == ',' || c == '\n' || c == delim)) {
        line += repl;
      } else if (c == ',' && delim != ',') {
        line += repl;
      } else {
        line += c == delim ? ',' : c;
      }
      i += n;
    }
    const int fields = fieldCount(line, ',', e);
    if (width < 0) width = fields;
    if (fields > width) {
      int kept = 0;
      // Surplus commas at the end of the line turn into repl, merging the extra fields into the
      // last one. With width 3 and repl ';', "a,b,c,d" keeps its first two commas and becomes
      // "a,b,c;d". Going byte by byte works because a comma byte is never part of a multi-byte
      // character.
      for (char& c : line)
        if (c == ',' && kept++ >= width - 1) c = repl;
    } else if (fields < width) {
      // Pads with empty fields. An empty line counts 0 fields, yet its text already stands for
      // one, so width 3 needs two commas for "" and two for "a".
      line.append(fields == 0 ? width - 1 : width - fields, ',');
    }
    if (trim) {
      // Trimming comes after the quotes are gone and the width is settled, so every remaining
      // comma is a separator and the number of commas stays the same.
      std::vector<std::string> parts = splitAt(line, ',', e);
      for (auto& p : parts) p = trimField(p, e);
      line = joinFields(parts);
    }
    output.line(line, hadEnd);
  }
  return 0;
}

int getInformation(const std::string& in, const std::string& out, char delim, const Reporter& report) {
  Writer summary(out);
  // Rows with a wrong field count go to this second file. Both outputs are emptied before the
  // input is opened, so an unreadable input leaves two empty files.
  Writer errors(out + ".err");
  if (!summary.ok() || !errors.ok()) {
    report(kCannotOpen, summary.ok() ? out + ".err" : out);
    return 1;
  }
  const Encoding e = encodingOf(in);
  LineReader input(in);
  if (!input.ok()) {
    report(kCannotOpen, in);
    return 1;
  }
  std::string first, line;
  bool hadEnd = false;
  if (!input.next(first, hadEnd)) {
    report(kEmptyInfo, in);
    return 1;
  }
  const int width = fieldCount(first, delim, e);
  summary.line("Item,Description");
  summary.line(numbered("列数,%d", width));
  int rows = 0;
  bool bad = false;
  while (input.next(line, hadEnd)) {
    if (line.empty() && hadEnd) continue;  // a bare line end is no row
    // The header isn't counted: the first data row is 1. teisei must keep the same numbering,
    // including the skipped bare line ends.
    ++rows;
    if (fieldCount(line, delim, e) == width) continue;
    bad = true;
    // Each bad row becomes a pair of lines, "row=3" and then the row's text, which is the format
    // teisei expects of its correction file.
    errors.line(numbered("row=%d", rows));
    errors.line(line);
    summary.line(numbered("Error in row,%d", rows));
  }
  summary.line(numbered("行数,%d", rows));
  const std::vector<std::string> names = splitAt(first, delim, e);
  // Lists the column names with their numbers from 1; the last one is written without a line end.
  for (size_t i = 0; i < names.size(); ++i)
    summary.line(names[i] + "," + std::to_string(i + 1), i + 1 < names.size());
  // 1 means that rows with a wrong width were found, as well as that a file couldn't be opened or
  // was empty; the reporter is called just in the latter cases.
  return bad ? 1 : 0;
}

int addHeader(const std::string& in, const std::string& headerFile, const std::string& out,
              const Reporter& report) {
  LineReader input(in);
  if (!input.ok()) {
    report(kCannotOpen, in);
    return 1;
  }
  Writer output(out);
  if (!output.ok()) {
    report(kCannotOpen, out);
    return 1;
  }
  std::string first, line;
  bool hadEnd = false;
  if (!input.next(first, hadEnd)) {
    report(kEmpty, in);
    return 1;
  }
  const Encoding e = encodingOf(in);
  const int width = fieldCount(first, ',', e);
  std::string header;
  if (headerFile.empty()) {
    // With a width of 3 this builds "A1,A2,A3".
    for (int k = 1; k <= width; ++k) header += (k > 1 ? ",A" : "A") + std::to_string(k);
  } else {
    LineReader headers(headerFile);
    if (!headers.ok()) {
      report(kCannotOpen, headerFile);
      return 1;
    }
    if (!headers.next(header, hadEnd)) {
      report(kEmpty, headerFile);
      return 1;
    }
    // The header file may be in another encoding than the data, so it is sampled separately for
    // counting. Its bytes are written as they are, without conversion.
    if (fieldCount(header, ',', encodingOf(headerFile)) != width) {
      report("add_header: 列数一致しません", headerFile);
      return 1;
    }
  }
  output.line(header);
  output.line(first);
  // The remaining rows get a bare LF, while the header and the first row end in CR LF. A last row
  // without a line end stays so.
  while (input.next(line, hadEnd)) {
    output.raw(line);
    if (hadEnd) output.raw("\n");
  }
  return 0;
}

int splitInColumn(const std::string& in, const std::string& outBase, int perFile, const Reporter& report) {
  int columns = 0;
  {
    LineReader input(in);
    std::string first;
    bool hadEnd = false;
    if (!input.ok()) {
      report(kCannotOpen, in);
      return 0;
    }
    // The first line alone decides the number of columns; an empty file leaves it at 0, and the
    // function then returns 0.
    if (input.next(first, hadEnd)) columns = static_cast<int>(std::count(first.begin(), first.end(), ',')) + 1;
  }
  if (columns == 0 || perFile <= 0) return 0;
  // If one file can hold all columns, the input is also copied to outBase itself unless that
  // exists. The numbered file ".1" is still written below.
  if (perFile >= columns && !std::filesystem::exists(outBase)) {
    std::error_code ec;
    std::filesystem::copy_file(in, outBase, ec);
  }
  // Rounds up: 7 columns at 3 per file give (7 + 2) / 3 = 3 files, the last with one column.
  const int groups = (columns + perFile - 1) / perFile;
  // Limits how many output files are open at once. Each pass reads the input again from the start,
  // so 45 groups take three passes.
  constexpr int kGroupsPerPass = 20;
  for (int firstGroup = 0; firstGroup < groups; firstGroup += kGroupsPerPass) {
    const int lastGroup = std::min(groups, firstGroup + kGroupsPerPass);
    // Columns a row must have for this pass: with 7 columns at 3 per file, the third group reaches
    // min(7, 9) = 7. Without the check against it below, fields[c] could run past the end of a
    // short row.
    const int needed = std::min(columns, lastGroup * perFile);
    std::vector<std::unique_ptr<Writer>> files;
    for (int g = firstGroup; g < lastGroup; ++g) {
      files.push_back(std::make_unique<Writer>(outBase + "." + std::to_string(g + 1)));
      if (!files.back()->ok()) {
        report(kCannotOpen, outBase + "." + std::to_string(g + 1));
        return 0;
      }
    }
    LineReader input(in);
    std::string line;
    bool hadEnd = false;
    while (input.next(line, hadEnd)) {
      std::vector<std::string> fields = splitAt(line, ',', Encoding::Utf8);
      if (static_cast<int>(fields.size()) < needed) return 0;  // the files so far stay
      for (int g = firstGroup; g < lastGroup; ++g) {
        const int from = g * perFile, to = std::min(columns, from + perFile);
        std::string part;
        for (int c = from; c < to; ++c) part += (c > from ? "," : "") + fields[c];
        files[g - firstGroup]->line(part, hadEnd);
      }
    }
  }
  return groups;
}

int splitInRow(const std::string& in, const std::string& outBase, int perFile, const Reporter& report) {
  std::ifstream input(in, std::ios::binary);
  if (!input) {
    report(kCannotOpen, in);
    return 0;
  }
  std::string header;
  std::getline(input, header);
  // The header is repeated at the top of each part with a CR LF of its own, so its CR must go. The
  // rows below are copied with their line ends untouched.
  if (!header.empty() && header.back() == '\r') header.pop_back();
  if (header.size() > 500000) header.resize(500000);
  if (perFile <= 0) return 0;
  int parts = 0;
  std::unique_ptr<Writer> part;
  int linesInPart = 0;
  // Opens the next numbered part, writes the header and restarts the line count. The part is
  // counted once it is open, so on failure parts still holds the number of files made.
  auto begin = [&] {
    part = std::make_unique<Writer>(outBase + "." + std::to_string(parts + 1));
    if (!part->ok()) return false;
    ++parts;
    part->line(header);
    linesInPart = 0;
    return true;
  };
  // The first part is made without looking for rows, so an input with just a header gives one
  // file.
  if (!begin()) return 0;
  std::vector<char> block(1 << 20);
  // The last read usually falls short and fails, but gcount still tells how many bytes arrived;
  // without that test the tail of the file would be lost.
  while (input.read(block.data(), static_cast<std::streamsize>(block.size())) || input.gcount() > 0) {
    const auto got = static_cast<size_t>(input.gcount());
    size_t pos = 0;
    while (pos < got) {
      // A new part begins only when bytes remain.
      if (!part && !begin()) return parts;
      size_t end = got;
      // Finds where the current part must stop inside this block. linesInPart carries over between
      // blocks, so a part or a row may span several of them.
      for (size_t at = pos; at < got;) {
        const void* lf = std::memchr(block.data() + at, '\n', got - at);
        if (!lf) break;
        at = static_cast<size_t>(static_cast<const char*>(lf) - block.data()) + 1;
        if (++linesInPart == perFile) {
          end = at;
          break;
        }
      }
      part->raw(std::string_view(block.data() + pos, end - pos));
      pos = end;
      // Closes a full part without opening the next. With perFile 2, four rows give two parts and
      // five give three, and no part holds the header alone.
      if (linesInPart == perFile) part.reset();
    }
  }
  return parts;
}

int rowAppend(const std::string& target, const std::string& source, const Reporter& report) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // This must be asked before the Writer below creates the target, since it decides whether the
  // source's first line is copied.
  const bool existed = fs::exists(target, ec);
  std::string tail;
  if (existed) {
    std::ifstream t(target, std::ios::binary | std::ios::ate);
    const auto size = static_cast<int64_t>(t.tellg());
    if (size > 0) {
      t.seekg(std::max<int64_t>(0, size - 2));
      tail.assign(static_cast<size_t>(std::min<int64_t>(size, 2)), '\0');
      t.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
  }
  std::ifstream input(source, std::ios::binary);
  if (!input) {
    report(kCannotOpen, source);
    return 0;
  }
  // Opened after the source, so a missing source doesn't leave a new empty target.
  Writer output(target, true);
  if (!output.ok()) {
    report(kCannotOpen, target);
    return 0;
  }
  // The target's last line is ended before rows are added to it.
  if (!tail.empty() && tail.back() != '\n') output.raw(kCrLf);
  // An existing target, even an empty one, is taken to have its header already, so the source's
  // first line is skipped. A new target receives the source whole.
  if (existed) {
    std::string skipped;
    std::getline(input, skipped);
  }
  std::vector<char> block(1 << 20);
  while (input.read(block.data(), static_cast<std::streamsize>(block.size())) || input.gcount() > 0)
    output.raw(std::string_view(block.data(), static_cast<size_t>(input.gcount())));
  return 1;
}

int getOneCol(const std::string& in, const std::string& out, const std::string& rest, int column,
              const Reporter& report) {
  LineReader input(in);
  Writer one(out), others(rest);
  if (!input.ok() || !one.ok() || !others.ok()) {
    report(kCannotOpen, !input.ok() ? in : !one.ok() ? out : rest);
    return 1;
  }
  std::string line;
  bool hadEnd = false;
  while (input.next(line, hadEnd)) {
    std::vector<std::string> fields = splitAt(line, ',', Encoding::Utf8);
    // The column counts from 0 and is clamped: below 0 it means the first field, beyond the end
    // the last. For "a,b,c" and column 5, c goes to out and "a,b" to rest. splitAt returns at
    // least one field, so size() - 1 can't wrap around.
    const size_t k = std::min(fields.size() - 1, static_cast<size_t>(std::max(column, 0)));
    one.line(fields[k], hadEnd);
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(k));
    others.line(joinFields(fields), hadEnd);
  }
  return 0;
}

int readOneBlock(const std::string& in, const std::string& out, int lines) {
  LineReader input(in);
  Writer output(out);
  if (!input.ok() || !output.ok()) return 1;
  std::string line;
  bool hadEnd = false;
  // The last requested line is written without a line end. If the file has fewer lines than that,
  // each line written gets one.
  for (int i = 1; i <= lines && input.next(line, hadEnd); ++i) output.line(line, i < lines);
  return 0;
}

int teisei(const std::string& in, const std::string& out, const std::string& corrections,
           const Reporter& report) {
  LineReader input(in), fixes(corrections);
  Writer output(out);
  if (!input.ok() || !output.ok() || !fixes.ok()) {
    report(kCannotOpen, !input.ok() ? in : !output.ok() ? out : corrections);
    return 0;
  }
  // -1 means there is no correction left to apply.
  int fixRow = -1;
  std::string fixText;
  auto nextFix = [&] {
    std::string head;
    bool end = false;
    fixRow = -1;
    // A missing or malformed head leaves fixRow at -1, and since nothing asks for another
    // correction then, it ends the whole list and the remaining rows are copied unchanged.
    if (!fixes.next(head, end) || head.rfind("row=", 0) != 0) return;
    char* stop = nullptr;
    long row = std::strtol(head.c_str() + 4, &stop, 10);
    // stop equal to the start means there were no digits, and any character after the number also
    // rejects the head.
    if (stop == head.c_str() + 4 || *stop != '\0' || row < 0) return;
    if (!fixes.next(fixText, end)) return;
    fixRow = static_cast<int>(row);
  };
  nextFix();
  std::string line;
  bool hadEnd = false;
  // The header is row 0; bare line ends after it are kept and not numbered.
  int row = -1;
  while (input.next(line, hadEnd)) {
    if (row >= 0 && line.empty() && hadEnd) {
      output.line("");
      continue;
    }
    // Both files are read forward once, so corrections must come in ascending row order. The loop
    // below drops any that lie behind the current row; of two for the same row, the first is used.
    ++row;
    while (fixRow >= 0 && fixRow < row) nextFix();
    if (fixRow == row) {
      // An empty replacement text deletes the row.
      if (!fixText.empty()) output.line(fixText);
      continue;
    }
    output.line(line);
  }
  return 0;
}

int formatProcessX(const std::string& in, char delim, char repl, bool trim, const std::string& headerFile,
                   bool useHeader, const std::string& copy, const Reporter& report) {
  {
    // The enclosing block closes both streams before purifyContents runs. That function deletes in
    // and reads copy, so copy must be fully written by then.
    std::ifstream input(in, std::ios::binary);
    Writer output(copy);
    if (!input || !output.ok()) {
      report(kCannotOpen, !input ? in : copy);
      return 1;
    }
    if (useHeader) {
      LineReader headers(headerFile);
      std::string header, skipped;
      bool hadEnd = false;
      if (!headers.ok() || !headers.next(header, hadEnd)) {
        report(kEmpty, headerFile);
        return 1;
      }
      output.line(header);
      // Drops the input's own first line, since the line from the header file has taken its place.
      std::getline(input, skipped);
    }
    std::vector<char> block(1 << 20);
    while (input.read(block.data(), static_cast<std::streamsize>(block.size())) || input.gcount() > 0)
      output.raw(std::string_view(block.data(), static_cast<size_t>(input.gcount())));
  }
  // The direction is reversed: copy is now the source and the result lands at the original path.
  // copy stays on disk in its unpurified form.
  return purifyContents(copy, in, delim, repl, trim, report);
}

int getInformationX(const std::string& in, const std::string& out, char delim, const Reporter& report) {
  {
    LineReader input(in);
    Writer header(out + ".header");
    std::string line;
    bool hadEnd = false;
    int64_t total = 0;
    // A failed open just skips the loop without a message; getInformation opens in again and
    // reports it.
    while (input.ok() && header.ok() && input.next(line, hadEnd)) {
      header.line(line);
      total += static_cast<int64_t>(line.size());
      // The limit is tested after the write, so the line that crosses it is still written whole.
      // Line ends don't count towards the total.
      if (total > 149999999) break;
    }
  }
  return getInformation(in, out, delim, report);
}

}  // namespace textformat
