#include "outside/sheettools/CutNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/FileWrite.h"

namespace sheettools {
namespace {

constexpr size_t kNumberWidth = 20, kRecordBytes = 4 * (kNumberWidth + 1);

std::string fixedNumber(int64_t v, char end) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld%c", static_cast<int>(kNumberWidth), static_cast<long long>(v), end);
  return text;
}

constexpr std::string_view kNoteEnd = ".index";

// path + end as a C string in `into`; false when it does not fit.
bool cPath(std::string_view path, std::string_view end, char (&into)[PATH_MAX]) {
  if (path.size() + end.size() >= sizeof into) return false;
  std::memcpy(into, path.data(), path.size());
  std::memcpy(into + path.size(), end.data(), end.size());
  into[path.size() + end.size()] = '\0';
  return true;
}

// A number the note holds: digits, a minus sign before them for one below
// 0, nothing else.
bool noteNumber(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The next field of `text` from `at`, up to `stop` (which is passed over);
// false when there is no stop.
bool field(std::string_view text, size_t& at, char stop, std::string_view& out) {
  const size_t end = text.find(stop, at);
  if (end == std::string_view::npos) return false;
  out = text.substr(at, end - at);
  at = end + 1;
  return true;
}

}  // namespace

TableStamp stampOf(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return {};
  return {static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
          static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

int64_t pageNumber(std::string_view pageFile, std::string_view& base) {
  const size_t dot = pageFile.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == pageFile.size() || pageFile.find('/', dot) != std::string_view::npos)
    return 0;
  int64_t n = 0;
  for (size_t i = dot + 1; i < pageFile.size(); ++i) {
    if (pageFile[i] < '0' || pageFile[i] > '9' || n > 1000000000) return 0;
    n = n * 10 + (pageFile[i] - '0');
  }
  base = pageFile.substr(0, dot);
  return n;
}

bool writeNote(const std::string& base, const CutNote& note) {
  std::string head = note.source + "\n" + std::to_string(note.stamp.size) + "," + std::to_string(note.stamp.seconds) +
                     "," + std::to_string(note.stamp.nanoseconds) + "," + std::to_string(note.rows) + "\n";
  std::string text = fixedNumber(static_cast<int64_t>(kNumberWidth + 1 + head.size()), '\n') + head;
  for (const auto& p : note.pages)
    text += fixedNumber(p.start, ',') + fixedNumber(p.next, ',') + fixedNumber(p.lines, ',') + fixedNumber(p.bytes, '\n');
  return writeSmallFile((base + std::string(kNoteEnd)).c_str(), text);
}

bool noteAnswer(std::string_view source, int64_t rows, int64_t resume, std::string_view pageFile, CutAnswer& answer) {
  std::string_view base;
  const int64_t n = pageNumber(pageFile, base);
  char path[PATH_MAX];  // the note's path, then the page's and the table's in turn
  if (n < 2 || !cPath(base, kNoteEnd, path)) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The head (the table's path and four numbers) and the first records come
  // in one read; a longer head, or a record further on, in one more.
  char first[512];
  std::string longer;
  ssize_t got = ::pread(fd, first, sizeof first, 0);
  std::string_view note(first, got > 0 ? static_cast<size_t>(got) : 0);
  int64_t headEnd = 0;
  bool ok = note.size() > kNumberWidth && note[kNumberWidth] == '\n' &&
            noteNumber(note.substr(0, kNumberWidth), headEnd) && headEnd > static_cast<int64_t>(kNumberWidth + 1) &&
            headEnd <= static_cast<int64_t>(sizeof path + 128);
  if (ok && static_cast<size_t>(headEnd) > note.size()) {
    longer.resize(static_cast<size_t>(headEnd));
    got = ::pread(fd, longer.data(), longer.size(), 0);
    ok = got == static_cast<ssize_t>(longer.size());
    note = longer;
  }
  std::string_view noted, size, seconds, nanoseconds, notedRows;
  size_t at = kNumberWidth + 1;
  const std::string_view head = ok ? note.substr(0, static_cast<size_t>(headEnd)) : std::string_view();
  ok = ok && field(head, at, '\n', noted) && field(head, at, ',', size) && field(head, at, ',', seconds) &&
       field(head, at, ',', nanoseconds) && field(head, at, '\n', notedRows) && at == head.size();
  TableStamp stamp;
  int64_t fields[4] = {0, 0, 0, 0}, noteRows = 0;
  ok = ok && noted == source && noteNumber(size, stamp.size) && noteNumber(seconds, stamp.seconds) &&
       noteNumber(nanoseconds, stamp.nanoseconds) && noteNumber(notedRows, noteRows) && noteRows == rows;
  char record[kRecordBytes];
  const size_t recordAt = static_cast<size_t>(headEnd) + static_cast<size_t>(n - 1) * kRecordBytes;
  if (ok && recordAt + kRecordBytes <= note.size()) std::memcpy(record, note.data() + recordAt, kRecordBytes);
  else if (ok) ok = ::pread(fd, record, kRecordBytes, static_cast<off_t>(recordAt)) == static_cast<ssize_t>(kRecordBytes);
  ::close(fd);
  for (size_t i = 0; ok && i < 4; ++i) {
    const std::string_view number(record + i * (kNumberWidth + 1), kNumberWidth);
    ok = record[i * (kNumberWidth + 1) + kNumberWidth] == (i < 3 ? ',' : '\n') && noteNumber(number, fields[i]);
  }
  if (!ok || fields[0] != resume) return false;
  if (!cPath(pageFile, {}, path) || stampOf(path).size != fields[3]) return false;
  if (!cPath(source, {}, path) || !(stampOf(path) == stamp)) return false;
  answer.status = 0;
  answer.next = fields[1];
  answer.lines = fields[2];
  return true;
}

bool readSmallFile(const char* path, char* into, size_t capacity, size_t& size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size = 0;
  for (;;) {
    char* to = into + size;
    char spare;
    // At capacity, one byte more tells whether the file holds more.
    const ssize_t n = size < capacity ? ::read(fd, to, capacity - size) : ::read(fd, &spare, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || size == capacity) {
      ::close(fd);
      return n == 0;
    }
    size += static_cast<size_t>(n);
  }
}

bool writeSmallFile(const char* path, std::string_view bytes) {
  // A run's own files, made again by the next run: whole against a killed
  // run, without waiting for the disk.
  platform::FileReplacement out(path, platform::FileReplacement::kKeepMode,
                                platform::FileReplacement::Durability::WholeOnly);
  out.write(bytes);
  return out.commit();
}

bool writeAnswer(const char* path, const CutAnswer& answer) {
  char line[96] = "sheetCut,";
  char* at = line + 9;
  char* const end = line + sizeof line;
  for (const int64_t v : {static_cast<int64_t>(answer.status), answer.next, answer.lines}) {
    if (at != line + 9) *at++ = ',';
    at = std::to_chars(at, end, v).ptr;
  }
  *at++ = '\r';
  *at++ = '\n';
  return writeSmallFile(path, std::string_view(line, static_cast<size_t>(at - line)));
}

}  // namespace sheettools
