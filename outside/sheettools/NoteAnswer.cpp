#include "outside/sheettools/CutNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include "platform/Utf8Check.h"

// The road of a run that answers from the note, and the small files of a
// run.  sheetCut is built from this file without the C++ library (see
// SheetCutStart.cpp): it uses system calls and string views alone.
namespace sheettools {
namespace {

// path + end as a C string in `into`; false when it does not fit.
bool cPath(std::string_view path, std::string_view end, char (&into)[PATH_MAX]) {
  if (path.size() + end.size() >= sizeof into) return false;
  std::memcpy(into, path.data(), path.size());
  std::memcpy(into + path.size(), end.data(), end.size());
  into[path.size() + end.size()] = '\0';
  return true;
}

// A number as the note and the window write it: digits, a minus sign before
// them for one below 0, nothing else.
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

bool noteAnswer(std::string_view source, int64_t rows, int64_t resume, std::string_view pageFile, CutAnswer& answer) {
  std::string_view base;
  const int64_t n = pageNumber(pageFile, base);
  char path[PATH_MAX];  // the note's path, then the page's and the table's in turn
  if (n < 2 || !cPath(base, kNoteEnd, path)) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The head (the table's path and four numbers) and the first records come
  // in one read; a longer head, or a record further on, in one more.
  char first[512], longer[PATH_MAX + 160];
  ssize_t got = ::pread(fd, first, sizeof first, 0);
  std::string_view note(first, got > 0 ? static_cast<size_t>(got) : 0);
  int64_t headEnd = 0;
  bool ok = note.size() > kNoteNumberWidth && note[kNoteNumberWidth] == '\n' &&
            noteNumber(note.substr(0, kNoteNumberWidth), headEnd) && headEnd > static_cast<int64_t>(kNoteNumberWidth + 1) &&
            headEnd <= static_cast<int64_t>(sizeof path + 128);
  if (ok && static_cast<size_t>(headEnd) > note.size()) {
    got = ::pread(fd, longer, static_cast<size_t>(headEnd), 0);
    ok = got == headEnd;
    note = std::string_view(longer, static_cast<size_t>(headEnd));
  }
  std::string_view noted, size, seconds, nanoseconds, notedRows;
  size_t at = kNoteNumberWidth + 1;
  const std::string_view head = ok ? note.substr(0, static_cast<size_t>(headEnd)) : std::string_view();
  ok = ok && field(head, at, '\n', noted) && field(head, at, ',', size) && field(head, at, ',', seconds) &&
       field(head, at, ',', nanoseconds) && field(head, at, '\n', notedRows) && at == head.size();
  TableStamp stamp;
  int64_t fields[4] = {0, 0, 0, 0}, noteRows = 0;
  ok = ok && noted == source && noteNumber(size, stamp.size) && noteNumber(seconds, stamp.seconds) &&
       noteNumber(nanoseconds, stamp.nanoseconds) && noteNumber(notedRows, noteRows) && noteRows == rows;
  char record[kNoteRecordBytes];
  const size_t recordAt = static_cast<size_t>(headEnd) + static_cast<size_t>(n - 1) * kNoteRecordBytes;
  if (ok && recordAt + kNoteRecordBytes <= note.size()) std::memcpy(record, note.data() + recordAt, kNoteRecordBytes);
  else if (ok) ok = ::pread(fd, record, kNoteRecordBytes, static_cast<off_t>(recordAt)) == static_cast<ssize_t>(kNoteRecordBytes);
  ::close(fd);
  for (size_t i = 0; ok && i < 4; ++i) {
    const std::string_view number(record + i * (kNoteNumberWidth + 1), kNoteNumberWidth);
    ok = record[i * (kNoteNumberWidth + 1) + kNoteNumberWidth] == (i < 3 ? ',' : '\n') && noteNumber(number, fields[i]);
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
  // A run's own files, made again by the next run: written beside and renamed
  // over, whole against a killed run, without waiting for the disk.
  char beside[PATH_MAX];
  if (!cPath(path, ".new", beside)) return false;
  const int fd = ::open(beside, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;  // asked again after a signal
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ::close(fd) == 0 && ok && ::rename(beside, path) == 0;
  if (!ok) ::unlink(beside);
  return ok;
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
  // Written in place, in one write: the window deletes the answer before
  // each run, and a run killed before its write leaves an empty answer,
  // which the window reads as no answer.  A file made beside and renamed
  // over would cost every run of the window's order a second name made.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const auto size = static_cast<ssize_t>(at - line);
  ssize_t n;
  do n = ::write(fd, line, static_cast<size_t>(size));
  while (n < 0 && errno == EINTR);  // asked again after a signal
  const bool ok = ::close(fd) == 0 && n == size;
  if (!ok) ::unlink(path);
  return ok;
}

NoteRun answerFromNote(const char* parFile, const char* ansFile) {
  char bytes[3 * PATH_MAX];
  size_t size = 0;
  if (!readSmallFile(parFile, bytes, sizeof bytes, size)) return NoteRun::NotNoted;
  std::string_view text(bytes, size);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string_view par[4];
  size_t lines = 0;
  for (size_t at = 0; lines < 4 && at < text.size(); ++lines) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    par[lines] = text.substr(at, end - at);
    at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  int64_t rows = 0, resume = 0;
  CutAnswer answer;
  if (lines < 4 || !platform::isValidUtf8(text) || !noteNumber(par[1], rows) || !noteNumber(par[2], resume) ||
      !noteAnswer(par[0], std::max<int64_t>(rows, 1), resume, par[3], answer))
    return NoteRun::NotNoted;
  return writeAnswer(ansFile, answer) ? NoteRun::Answered : NoteRun::AnswerUnwritten;
}

}  // namespace sheettools
