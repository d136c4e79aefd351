#include "outside/sheettools/SheetTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "outside/sheettools/CutNote.h"
#include "outside/sheettools/MappedTable.h"
#include "outside/sheettools/PlainPageStarts.h"
#include "platform/CsvText.h"
#include "platform/ParallelLoop.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/ScopeGuard.h"

namespace fs = std::filesystem;

namespace sheettools {
namespace {

// A page file opened to be written from its start.  A page is a scratch file
// its table gives again, so it is written in place, not replaced whole: renamed
// over an old page, the file system would write each page out at once (slow
// over many pages).
int openPage(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// The lines of a page file without their line ends; nullopt when unreadable.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
  auto text = platform::readTextFile(path);
  if (!text) return false;
  lines = platform::splitLines(*text);
  return true;
}

// Writes the bytes into tempFile (or a name beside the page when none is
// given) and puts that file in place of the page.
bool replacePage(const std::string& page, const std::string& tempFile, const std::string& bytes) {
  const std::string work = tempFile.empty() ? page + ".work" : tempFile;
  if (!platform::writeFileBytes(work, bytes)) return false;
  // The page goes before the rename: renamed over an existing file, the
  // file system would write each page out at once (slow over many pages),
  // and a page is a scratch file that its table can give again.
  std::error_code ec;
  fs::remove(page, ec);
  fs::rename(work, page, ec);
  if (!ec) return true;
  // Another file system: copy, then drop the work file.
  fs::copy_file(work, page, fs::copy_options::overwrite_existing, ec);
  std::error_code ignored;
  fs::remove(work, ignored);
  return !ec;
}

// Each page's records edited and written again (the page's own line end).
template <class Edit>
bool editPages(const std::string& tempFile, const std::vector<std::string>& pages, Edit edit) {
  bool ok = true;
  for (const auto& page : pages) {
    auto bytes = platform::readFileBytes(page);
    if (!bytes) {
      ok = false;
      continue;
    }
    // A byte-order mark the page begins with stays.
    std::string out(platform::utf8ByteOrderMark(*bytes));
    const std::string text = platform::decodeOwnedText(std::move(*bytes));
    const std::string_view eol = platform::csvLineEnd(text);
    platform::CsvText csv = platform::readCsvText(text);
    for (size_t i = 0; i < csv.records.size(); ++i) {
      edit(csv.records[i].fields, i == 0);
      out += platform::csvRecordText(csv.records[i].fields);
      out += eol;
    }
    if (!replacePage(page, tempFile, out)) ok = false;
  }
  return ok;
}

bool cp932Holds(const std::string& text) { return platform::cp932ToUtf8(platform::utf8ToCp932(text)) == text; }

// The first character of UTF-8 lines that CP932 cannot hold exactly.
std::string firstUnwritable(const std::string& lines) {
  for (const auto& line : platform::splitLines(lines)) {
    if (cp932Holds(line)) continue;
    for (size_t i = 0; i < line.size();) {
      const auto c = static_cast<unsigned char>(line[i]);
      const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      const std::string ch = line.substr(i, n);
      if (!cp932Holds(ch)) return ch;
      i += n;
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> splitCells(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

void fitCells(std::vector<std::string>& cells, size_t n) { cells.resize(n); }

bool pageArguments(const std::vector<std::string>& args, std::vector<std::string>& pages) {
  for (const auto& arg : args) {
    if (arg.empty() || arg[0] != '@') {
      pages.push_back(arg);
      continue;
    }
    std::vector<std::string> listed;
    if (!readLines(arg.substr(1), listed)) return false;
    for (auto& path : listed)
      if (!path.empty()) pages.push_back(std::move(path));
  }
  return true;
}

bool parseInteger(const std::string& text, int64_t& value) {
  const std::string t = platform::trimSpace(text);
  if (t.empty()) return false;
  size_t used = 0;
  try {
    value = std::stoll(t, &used);
  } catch (...) {
    return false;
  }
  return used == t.size();
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;

// The high bit of each byte of x that is zero, exactly (no carries between
// bytes).
inline uint64_t zeroBytes(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The number of bytes flagged by zeroBytes.
inline size_t flagged(uint64_t mask) { return static_cast<size_t>(((mask >> 7) * kOnes) >> 56); }

// The line of `text` that starts at `at`, without its LF and one CR before
// it; `next` is set to where the following line starts (text.size() at the
// end).  With `commas` the line's "," are counted on the same pass: finding
// the rows and their cell counts is most of a cut's own work, so the bytes
// go eight at a time.
std::string_view lineAt(std::string_view text, size_t at, size_t& next, size_t* commas = nullptr) {
  const char* p = text.data();
  size_t end = text.size(), n = 0, i = at;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the commas of whole blocks are summed per byte
  // lane (at most 255 blocks before the lanes are added up).
  const __m128i lfs = _mm_set1_epi8('\n'), cms = _mm_set1_epi8(','), zero = _mm_setzero_si128();
  __m128i lanes = zero;
  int inLanes = 0;
  auto addLanes = [&] {
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    lanes = zero;
    inLanes = 0;
  };
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i comma = _mm_cmpeq_epi8(block, cms);
    const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lfs)));
    if (lf) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(lf));  // the first LF's byte
      unsigned before = static_cast<unsigned>(_mm_movemask_epi8(comma)) & ((1u << k) - 1);
      for (; before; before &= before - 1) ++n;
      end = i + k;
      break;
    }
    lanes = _mm_sub_epi8(lanes, comma);
    if (++inLanes == 255) addLanes();
  }
  addLanes();
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t lf = zeroBytes(word ^ (kOnes * '\n'));
    uint64_t comma = zeroBytes(word ^ (kOnes * ','));
    if (lf) {
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(lf)) / 8;  // the first LF's byte
      comma &= (uint64_t{1} << (8 * k)) - 1;
      n += flagged(comma);
      end = i + k;
      break;
    }
    n += flagged(comma);
  }
#endif
  if (end == text.size())
    for (; i < text.size(); ++i) {
      if (p[i] == '\n') {
        end = i;
        break;
      }
      n += p[i] == ',';
    }
  next = end < text.size() ? end + 1 : end;
  if (end > at && text[end - 1] == '\r') --end;
  if (commas) *commas = n;
  return text.substr(at, end - at);
}

}  // namespace

namespace {

// The bytes of a page in order: stretches of the mapped source that go over
// unchanged and lines made anew, written together.
class PageParts {
 public:
  void source(const char* from, const char* to) {
    if (from == to) return;
    if (!parts_.empty() && !parts_.back().made && parts_.back().text.data() + parts_.back().text.size() == from)
      parts_.back().text = std::string_view(parts_.back().text.data(), parts_.back().text.size() + (to - from));
    else
      parts_.push_back({std::string_view(from, to - from), false});
  }
  void made(std::string line) {
    made_.push_back(std::make_unique<std::string>(std::move(line)));
    parts_.push_back({*made_.back(), true});
  }
  bool validUtf8() const {
    for (const auto& part : parts_)
      if (!platform::isValidUtf8(part.text)) return false;
    return true;
  }
  std::string joined() const {
    std::string all;
    for (const auto& part : parts_) all.append(part.text);
    return all;
  }
  // Writes the parts into the page file; false when it cannot be written whole.
  bool write(const std::string& path) const {
    const int fd = openPage(path);
    if (fd < 0) return false;
    bool ok = true;
    std::vector<iovec> io;
    for (size_t at = 0; at < parts_.size() && ok;) {
      io.clear();
      for (; at < parts_.size() && io.size() < 512; ++at)
        io.push_back({const_cast<char*>(parts_[at].text.data()), parts_[at].text.size()});
      ok = platform::writeAll(fd, io) == 0;
    }
    return ::close(fd) == 0 && ok;
  }

 private:

  struct Part {
    std::string_view text;
    bool made;
  };
  std::vector<Part> parts_;
  std::vector<std::unique_ptr<std::string>> made_;
};

}  // namespace

namespace {

// The record of `text` that starts at `at` (no empty line) and where the
// next one starts: a line without a quote is a record of commas + 1 fields,
// as lineAt counted them; a line with one is read as platform::CsvReader
// reads it (quoted separators and line ends), or, when its quoting is
// broken, split at every comma.
struct CutRecord {
  std::string_view bytes;  // the record with its line end
  size_t fields = 0;
  std::vector<std::string> cells;  // when the record must be written anew
  bool broken = false;
};
// `line` and `next` as lineAt gave them; next is moved past a record of
// more lines.
CutRecord recordOf(std::string_view text, size_t at, std::string_view line, size_t& next, size_t commas) {
  CutRecord r;
  r.bytes = text.substr(at, next - at);
  r.fields = commas + 1;
  if (line.find('"') == std::string_view::npos) return r;
  platform::CsvReader reader(text.substr(at));
  platform::CsvRecord record;
  if (reader.next(record) && reader.ok()) {
    next = at + reader.offset();
    r.bytes = text.substr(at, next - at);
    r.fields = record.fields.size();
    r.cells = std::move(record.fields);
    return r;
  }
  r.cells = splitCells(std::string(line));
  r.fields = r.cells.size();
  r.broken = true;
  return r;
}

CutRecord recordAt(std::string_view text, size_t at, size_t& next) {
  size_t commas = 0;
  const std::string_view line = lineAt(text, at, next, &commas);
  return recordOf(text, at, line, next, commas);
}

// cutPage on a table already mapped.  Records go over as the table holds
// them (line ends and quoting kept), so that the joined pages of an
// unchanged table are the table; a record of another field count than the
// header's and an empty line between records are written anew (the
// table's line end).
CutAnswer cutMapped(std::string_view text, int64_t rows, int64_t resume, const std::string& pageFile) {
  CutAnswer answer;
  if (text.empty()) return answer;
  size_t pos = 0;
  const CutRecord header = recordAt(text, 0, pos);
  const size_t nCell = header.fields;
  const std::string eol(platform::csvLineEnd(text));
  if (resume > 0) pos = std::min(static_cast<size_t>(resume), text.size());
  if (rows < 1) rows = 1;

  PageParts page;
  auto put = [&](const CutRecord& r) {
    if (r.broken) return page.made(platform::csvRecordText(r.cells) + eol);
    page.source(r.bytes.data(), r.bytes.data() + r.bytes.size());
  };
  put(header);
  const std::string blankRow = platform::csvRecordText(std::vector<std::string>(nCell)) + eol;
  int64_t written = 0;
  int64_t next = -1;
  std::vector<size_t> blankStarts;  // empty lines not yet known to be rows
  while (pos < text.size()) {
    const size_t start = pos;
    size_t commas = 0;
    const std::string_view line = lineAt(text, start, pos, &commas);
    if (line.empty()) {
      blankStarts.push_back(start);
      continue;
    }
    CutRecord r = recordOf(text, start, line, pos, commas);
    // Empty lines between rows are rows of empty cells.
    size_t used = 0;
    for (; used < blankStarts.size() && written < rows; ++used, ++written) page.made(blankRow);
    if (written == rows) {
      next = static_cast<int64_t>(used < blankStarts.size() ? blankStarts[used] : start);
      break;
    }
    blankStarts.clear();
    if (r.fields != nCell) {
      if (r.cells.empty()) r.cells = splitCells(std::string(line));
      fitCells(r.cells, nCell);
      r.broken = true;
    }
    put(r);
    if (++written == rows) {
      next = static_cast<int64_t>(pos);
      break;
    }
  }
// Empty lines at the end are no rows: look for a further row.
  if (next >= 0) {
    bool more = false;
    for (size_t at = static_cast<size_t>(next); at < text.size() && !more;) more = !lineAt(text, at, at).empty();
    if (!more) next = -1;
  }

  // A page that is not UTF-8 is taken as CP932 and written converted.
  const bool pageWritten = page.validUtf8() ? page.write(pageFile)
                                           : platform::writeFileBytes(pageFile, platform::cp932ToUtf8(page.joined()));
  if (!pageWritten) return answer;
  answer.status = 0;
  answer.next = next;
  answer.lines = written + 1;
  return answer;
}

}  // namespace

namespace {

// A table cut short while it was read is refused by name: its pages are
// not the table's.
CutAnswer refusedCutShort(const MappedTable& table) {
  platform::logFailure(table.path() + " was cut short while it was read: its pages are refused");
  return CutAnswer{};
}

}  // namespace

CutAnswer cutPage(const MappedTable& table, int64_t rows, int64_t resume, const std::string& pageFile) {
  const CutAnswer answer = cutMapped(table.text(), rows, resume, pageFile);
  return table.cutShort() ? refusedCutShort(table) : answer;
}

CutAnswer cutPage(const std::string& source, int64_t rows, int64_t resume, const std::string& pageFile) {
  const MappedTable table(source);
  return cutPage(table, rows, resume, pageFile);
}

namespace {

// The first LF at or after `at` (text.size() when none): the lines of a
// table are short, so the bytes are looked at sixteen at a time inline.
size_t lineEnd(std::string_view text, size_t at) {
  const char* p = text.data();
  size_t i = at;
#if defined(__SSE2__)
  const __m128i lfs = _mm_set1_epi8('\n');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lfs))))
      return i + static_cast<unsigned>(__builtin_ctz(lf));
  }
#endif
  for (; i < text.size(); ++i)
    if (p[i] == '\n') return i;
  return text.size();
}

// Where each page of `rows` rows begins, as cutMapped goes from page to
// page: 0 (the first data row), then the `next` it answers for each page
// before.  One pass over the line ends: a line is a record (one of several
// lines where a quote opens a field that holds line ends), empty lines are
// rows when a record follows them, and a page that would hold only empty
// lines at the end is none.
std::vector<int64_t> pageStarts(std::string_view text, int64_t rows) {
  std::vector<int64_t> starts{0};
  if (text.empty()) return starts;
  // The line at `at` and where the next begins (a record's next line).
  auto lineFrom = [&](size_t at, size_t& next) {
    size_t end = lineEnd(text, at);
    next = end < text.size() ? end + 1 : end;
    if (end > at && text[end - 1] == '\r') --end;
    return text.substr(at, end - at);
  };
  size_t pos = 0;
  recordAt(text, 0, pos);  // the header
  const bool quoted = text.find('"', pos) != std::string_view::npos;
  int64_t written = 0;
  size_t blanks = 0, firstBlank = 0;  // empty lines not yet known to be rows
  while (pos < text.size()) {
    const size_t start = pos;
    const std::string_view line = lineFrom(start, pos);
    if (line.empty()) {
      if (blanks++ == 0) firstBlank = start;
      continue;
    }
    if (quoted && line.find('"') != std::string_view::npos) {
      size_t commas = 0;
      recordOf(text, start, line, pos, commas);
    }
    // The page ends among the empty lines, or after this record.
    size_t next = 0;
    bool ends = false;
    if (written + static_cast<int64_t>(blanks) >= rows) {
      // The empty lines left over begin the next page; it rescans them.
      const size_t used = static_cast<size_t>(rows - written);
      ends = true;
      if (used < blanks) {
        next = firstBlank;
        for (size_t b = 0; b < used; ++b) lineFrom(next, next);
      } else {
        next = start;
      }
    } else if ((written += static_cast<int64_t>(blanks) + 1) == rows) {
      ends = true;
      next = pos;
    }
    blanks = 0;
    if (!ends) continue;
    // A next page holds a row only where a line that is not empty follows.
    bool more = false;
    for (size_t at = next; at < text.size() && !more;) more = !lineFrom(at, at).empty();
    if (!more) break;
    starts.push_back(static_cast<int64_t>(next));
    pos = next;
    written = 0;
  }
  return starts;
}

// Runs page(i) once for every i below count on a few threads (the calling
// one among them); the pages are files of their own.
template <class Page>
void forEachPage(size_t count, Page&& page) {
  platform::parallelBlocks(static_cast<int>(count), platform::loopThreads(), [&](int i) { page(static_cast<size_t>(i)); });
}

// Writes the header and the table's bytes [from, to) into a new page file;
// the kernel copies the bytes from file to file where it can.
bool copyPage(int table, const std::string& header, size_t from, size_t to, const std::string& pageFile) {
  const int fd = openPage(pageFile);
  if (fd < 0) return false;
  const bool ok = platform::writeAll(fd, header) == 0 &&
                  platform::copyFileBytes(table, static_cast<int64_t>(from), fd, static_cast<int64_t>(to - from)) == 0;
  return ::close(fd) == 0 && ok;
}

// The pages of a table whose header line holds no quote and whose body is
// plain lines (see plainPageStarts).  Where every row goes over as it is
// (ASCII, the header's field count) and the header is UTF-8, a page is the
// header and its rows' bytes, copied from the table; otherwise each page is
// read into a buffer its thread keeps, behind a copy of the header line,
// and cut from there as cutMapped cuts it from the table.  The size of each
// page copied is known from the copy (sizes; -1 where the page was cut).
// False when the table is not such or cannot be read (no page written).
bool cutPlainTable(const std::string& source, int64_t rows, const std::function<std::string(size_t)>& nameOf,
                   std::vector<int64_t>& starts, std::vector<CutAnswer>& answers, std::vector<int64_t>& sizes) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto closer = platform::onScopeExit([fd] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return false;
  const size_t size = static_cast<size_t>(st.st_size);
  std::string head(std::min<size_t>(size, size_t{1} << 16), '\0');
  if (!platform::readAllAt(fd, 0, head.data(), head.size())) return false;
  const size_t headerEnd = head.find('\n');
  if (headerEnd == std::string::npos || std::string_view(head).substr(0, headerEnd).find('"') != std::string_view::npos)
    return false;
  head.resize(headerEnd + 1);
  PlainBody body;
  if (!plainPageStarts(fd, size, head.size(), rows, std::count(head.begin(), head.end(), ','), body)) return false;
  starts = body.starts;
  answers.assign(starts.size(), CutAnswer{});
  sizes.assign(starts.size(), -1);
  const bool asRead = body.asRead && platform::isValidUtf8(head);
  forEachPage(starts.size(), [&](size_t i) {
    const size_t from = i == 0 ? head.size() : static_cast<size_t>(starts[i]);
    const size_t to = i + 1 < starts.size() ? static_cast<size_t>(starts[i + 1]) : size;
    const int64_t next = i + 1 < starts.size() ? starts[i + 1] : -1;
    if (asRead && copyPage(fd, head, from, to, nameOf(i))) {
      const int64_t pageRows = i + 1 < starts.size() ? rows : body.rows - rows * static_cast<int64_t>(i);
      answers[i] = {0, next, pageRows + 1};
      sizes[i] = static_cast<int64_t>(head.size() + (to - from));
      return;
    }
    thread_local std::string page;
    page.resize(head.size() + (to - from));
    std::memcpy(page.data(), head.data(), head.size());
    if (!platform::readAllAt(fd, from, page.data() + head.size(), to - from)) return;
    answers[i] = cutMapped(page, rows, static_cast<int64_t>(head.size()), nameOf(i));
    // The page's rows end where the next page begins.
    if (answers[i].status == 0) answers[i].next = next;
  });
  return true;
}

// The window runs the program once for every page, in order, each run from
// where the last ended.  So the run of page 1 cuts every page at once, into
// the files named as the window names them ("<base>.1" gives "<base>.2",
// ...), reading the table once, and notes them in "<base>.index" (the
// window deletes every "<base>.*" file with its pages).  A later run finds
// its page in the note and answers at once, provided the table is unchanged
// and the page file is as written; anything else is cut as asked.
CutAnswer cutForWindow(const std::string& source, int64_t rows, int64_t resume, const std::string& pageFile) {
  if (rows < 1) rows = 1;
  CutAnswer answer;
  if (noteAnswer(source, rows, resume, pageFile, answer)) return answer;
  std::string_view baseName;
  if (pageNumber(pageFile, baseName) != 1 || resume != 0) return cutPage(source, rows, resume, pageFile);
  const std::string base(baseName);

  const TableStamp stamp = stampOf(source.c_str());
  // Where every page begins, in one pass; then the pages are written on a
  // few threads, each as a run of its own would write it.
  std::vector<int64_t> starts;
  std::vector<CutAnswer> answers;
  std::vector<int64_t> sizes;
  const std::function<std::string(size_t)> nameOf = [&](size_t i) {
    return i == 0 ? pageFile : base + "." + std::to_string(i + 1);
  };
  if (!cutPlainTable(source, rows, nameOf, starts, answers, sizes)) {
    const MappedTable table(source);
    starts = pageStarts(table.text(), rows);
    answers.assign(starts.size(), CutAnswer{});
    sizes.assign(starts.size(), -1);
    forEachPage(starts.size(), [&](size_t i) { answers[i] = cutMapped(table.text(), rows, starts[i], nameOf(i)); });
    if (table.cutShort()) return refusedCutShort(table);
  }
  const CutAnswer first = answers.front();
  if (first.status != 0) return first;
  // The pages noted are those written whole, each ending where the next
  // begins; the size of a page cut, not copied, is asked of its file.
  forEachPage(starts.size(), [&](size_t i) {
    if (answers[i].status == 0 && sizes[i] < 0) sizes[i] = stampOf(nameOf(i).c_str()).size;
  });
  CutNote note{source, stamp, rows, {}};
  for (size_t i = 0; i < starts.size() && answers[i].status == 0; ++i) {
    note.pages.push_back({starts[i], answers[i].next, answers[i].lines, sizes[i]});
    if (answers[i].next != (i + 1 < starts.size() ? starts[i + 1] : -1)) break;
  }
  // The table changed while it was read: the later pages are cut as asked.
  if (stampOf(source.c_str()) == stamp) writeNote(base, note);
  return first;
}

// The parameter file's text read as a whole and the page cut as asked.
int answerFor(std::string_view bytes, const char* ansFile) {
  CutAnswer answer;
  const auto par = platform::splitLines(platform::decodeText(bytes));
  int64_t rows = 0, resume = 0;
  if (par.size() >= 4 && parseInteger(par[1], rows) && parseInteger(par[2], resume))
    answer = cutForWindow(par[0], rows, resume, par[3]);
  if (!writeAnswer(ansFile, answer)) return 1;
  return answer.status == 0 ? 0 : 1;
}

}  // namespace

int runSheetCut(const char* parFile, const char* ansFile) {
  switch (answerFromNote(parFile, ansFile)) {
    case NoteRun::Answered:
      return 0;
    case NoteRun::AnswerUnwritten:
      return 1;
    case NoteRun::NotNoted:
      break;
  }
  const auto bytes = platform::readFileBytes(parFile);
  if (!bytes) {
    writeAnswer(ansFile, CutAnswer{});
    return 1;
  }
  return answerFor(*bytes, ansFile);
}

int runSheetCut(const std::string& parFile, const std::string& ansFile) {
  return runSheetCut(parFile.c_str(), ansFile.c_str());
}

bool spliceColumn(const std::string& name, int64_t pos, const std::string& tempFile,
                  const std::vector<std::string>& pages) {
  return editPages(tempFile, pages, [&](std::vector<std::string>& cells, bool header) {
    const std::string value = header ? name : std::string();
    if (pos < 0 || static_cast<size_t>(pos) >= cells.size()) {
      if (pos >= 0) cells.resize(pos);
      cells.push_back(value);
    } else {
      cells.insert(cells.begin() + pos, value);
    }
  });
}

bool dropColumns(int64_t first, int64_t end, const std::string& tempFile, const std::vector<std::string>& pages) {
  if (first < 0) return false;
  return editPages(tempFile, pages, [&](std::vector<std::string>& cells, bool) {
    const size_t from = std::min<size_t>(first, cells.size());
    const size_t to = end < 0 ? cells.size() : std::min<size_t>(end, cells.size());
    if (from < to) cells.erase(cells.begin() + from, cells.begin() + to);
  });
}

bool joinPages(const std::string& dest, const std::vector<std::string>& pages, bool cp932, std::string* unwritable) {
  const std::string work = dest + ".joining";
  auto fail = [&work](std::ofstream& out) {
    out.close();
    std::error_code ec;
    fs::remove(work, ec);
    return false;
  };
  {
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Lines gather into blocks that are converted and written together.
    std::string block;
    auto put = [&](bool last) {
      if (block.size() < (1u << 20) && !last) return true;
      if (cp932) {
        std::string bytes = platform::utf8ToCp932(block);
        if (platform::cp932ToUtf8(bytes) != block) {  // a character CP932 lacks
          if (unwritable) *unwritable = firstUnwritable(block);
          return false;
        }
        block.swap(bytes);
      }
      out << block;
      block.clear();
      return true;
    };
    // The pages' records go over as they stand; the header record of every
    // page after the first is left out.
    std::string_view eol = "\r\n";
    for (size_t i = 0; i < pages.size(); ++i) {
      const auto bytes = platform::readFileBytes(pages[i]);
      if (!bytes) return fail(out);
      std::string_view rows(*bytes);
      if (i == 0) {
        eol = platform::csvLineEnd(rows);
      } else {
        platform::CsvReader reader(rows);
        platform::CsvRecord header;
        reader.next(header);
        rows.remove_prefix(std::min(reader.offset(), rows.size()));
        if (rows.empty()) continue;
        // A page whose last record has no line end is followed by more.
        if (!block.empty() && block.back() != '\n' && block.back() != '\r') block += eol;
      }
      block += rows;
      if (!put(false)) return fail(out);
    }
    if (!put(true)) return fail(out);
    out.flush();
    if (!out) return fail(out);
  }
  std::error_code ec;
  fs::rename(work, dest, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(work, ignored);
    return false;
  }
  return true;
}

bool sameAsJoined(const std::string& file, const std::vector<std::string>& pages) {
  const auto saved = platform::readTextFile(file);
  if (!saved) return false;
  platform::CsvReader table(*saved);
  platform::CsvRecord want;
  bool first = true;
  for (const auto& page : pages) {
    const auto text = platform::readTextFile(page);
    if (!text) return false;
    platform::CsvReader reader(*text);
    platform::CsvRecord record;
    for (bool header = true; reader.next(record); header = false) {
      if (header && !first) continue;
      if (!table.next(want) || want.fields != record.fields) return false;
    }
    first = false;
  }
  return !table.next(want);
}

}  // namespace sheettools
