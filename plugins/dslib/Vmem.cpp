/*
 * Gives the data-sheet library its file access through raw descriptors: buffered sequential reads
 * of a main file, unbuffered access to a second file, and access by offset for the row store.
 * Buffered reads leave the descriptor ahead of the logical position by rlen_ - rpos_ bytes, so
 * tell, seek and the writes must settle that difference. A temporary store may borrow a range of
 * another file; read_at serves from that range until the first write_at copies it into the store's
 * own file.
 */
#include "plugins/dslib/Vmem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <cstdlib>
#include <cstring>

#include "platform/FileWrite.h"
#include "platform/ProgramFolders.h"
#include "plugins/dslib/Fatal.h"

namespace dslib {

namespace {

constexpr int64_t kChunk = 1000000000;      // largest single system read or write
constexpr int64_t kReadBuffer = 256 * 1024;  // read buffer of the main file
constexpr unsigned long kCounterLimit = 5000000;

unsigned long g_tempCounter = 1;

std::string fmt(const char* format, const std::string& path, int err) {
  char buf[1400];
  std::snprintf(buf, sizeof buf, format, path.c_str(), err);
  return buf;
}

// O_EXCL makes an existing name fail with EEXIST instead of opening another owner's file;
// createTemp relies on this to try again.
int createExclusive(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

void adviseSequential(int fd) {
  if (fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// A new temporary file with the suffix, created and open; ends the process
// when it cannot be created.  Another process may take a name between the
// existence test and the creation: then the next name is tried.
int createTemp(const char* suffix, std::string& path, const char* failure) {
  for (;;) {
    path = make_temp_name(suffix);
    int fd = createExclusive(path);
    if (fd >= 0) return fd;
    if (errno != EEXIST) fatalExit(fmt(failure, path, errno), 1);
  }
}

}  // namespace

// ---------------------------------------------------------------- routines

namespace {
// Kept per thread, so that one thread's failure does not replace the reason another is about to
// report.
thread_local int g_lastWriteError = 0;
}

int last_write_error() { return g_lastWriteError; }

int64_t write_to_file64(const void* data, int64_t length, int fd) {
  // A zero length returns 0, which still equals the requested size, so callers comparing the two
  // see success.
  if (length <= 0) return length;
  if (const int error =
          platform::writeAll(fd, std::string_view(static_cast<const char*>(data), static_cast<size_t>(length)))) {
    // A later successful write does not clear this, so the value has meaning only right after a
    // failure.
    g_lastWriteError = error;
    return 0;
  }
  return length;
}

int64_t read_from_file64(void* buffer, int64_t size, int fd) {
  char* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < size) {
    // With full reads, 2,500,000,000 bytes take three calls: two of 1,000,000,000 and one of
    // 500,000,000.
    int64_t chunk = size - done < kChunk ? size - done : kChunk;
    ssize_t n = ::read(fd, p + done, static_cast<size_t>(chunk));
    if (n < 0 && errno == EINTR) continue;
    // End of file and error look the same to the caller; bytes already placed in the buffer are
    // not reported.
    if (n <= 0) return 0;
    done += n;
  }
  return size;
}

void set_temp_counter(unsigned long value) { g_tempCounter = value; }

std::string make_temp_name(const char* suffix) {
  const std::string root = platform::programRoot();
  if (root.empty())
    fatalExit("DataSheet::ルートディレクトリを見つかりません.", 1);
  std::string folder = root + "/temp/ds";
  char name[1400];
  for (;;) {
    // The counter wraps to 1, so old numbers come round again; the stat test below passes over
    // names still present.
    if (g_tempCounter >= kCounterLimit) g_tempCounter = 1;
    std::snprintf(name, sizeof name, "%s/DtStTmp.%lu%s", folder.c_str(), g_tempCounter, suffix);
    ++g_tempCounter;
    struct stat st;
    if (::stat(name, &st) != 0) return name;
  }
}

// ---------------------------------------------------------------- VMEM

VMEM::VMEM(const std::string& path) : path_(path) {}

VMEM::VMEM() : temporary_(true) {
  fd_ = createTemp(".bdt", path_, "DataSheet::一時ファイル(%s)の作成に失敗しました(%d).");
  secondFd_ = createTemp(".hash", secondPath_,
                         "DataSheet::一時ハッシュファイル(%s)の作成に失敗しました(%d).");
  adviseSequential(fd_);
  openFlag_ = 1;
}

VMEM::~VMEM() {
  // This descriptor is the store's own duplicate, so closing it leaves the source file open.
  if (borrowFd_ >= 0) ::close(borrowFd_);
  for (int* fd : {&fd_, &secondFd_}) {
    if (*fd >= 0 && ::close(*fd) != 0)
      fatalExit(fmt("DataSheet::一時ファイル(%s)のクローズに失敗しました(%d).",
                    fd == &fd_ ? path_ : secondPath_, errno), 1);
    *fd = -1;
  }
  if (temporary_) {
    ::unlink(path_.c_str());
    if (!secondPath_.empty()) ::unlink(secondPath_.c_str());
  }
}

bool VMEM::openFiles(int flags, bool text) {
  fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  if (!secondPath_.empty()) {
    secondFd_ = ::open(secondPath_.c_str(), flags | O_CLOEXEC, 0666);
    if (secondFd_ < 0) {
      ::close(fd_);
      // Both files open or neither: with fd_ back at -1 and openFlag_ still 0, the object counts
      // as closed and can be opened again.
      fd_ = -1;
      return false;
    }
  }
  adviseSequential(fd_);
  text_ = text;
  rpos_ = rlen_ = 0;
  openFlag_ = 1;
  return true;
}

bool VMEM::open(const char* mode) {
  if (openFlag_) return true;
  if (!mode) return false;
  // Unlike the C library's "r+b", this opens read-only; changing an existing file in place needs
  // open_update.
  if (std::strcmp(mode, "r+b") == 0) return openFiles(O_RDONLY, false);
  if (std::strcmp(mode, "w+b") == 0) return openFiles(O_RDWR | O_CREAT | O_TRUNC, false);
  if (std::strcmp(mode, "r") == 0) return openFiles(O_RDONLY, true);
  if (std::strcmp(mode, "w") == 0) return openFiles(O_RDWR | O_CREAT | O_TRUNC, true);
  return false;
}

bool VMEM::open_update() {
  if (openFlag_) return true;
  return openFiles(O_RDWR, false);
}

// The paths stay, so open_update can reopen the same files. Only the main file's close decides the
// result, and a borrowed range stays borrowed.
bool VMEM::close() {
  bool ok = true;
  if (fd_ >= 0) ok = ::close(fd_) == 0;
  if (secondFd_ >= 0) ::close(secondFd_);
  fd_ = secondFd_ = -1;
  rpos_ = rlen_ = 0;
  openFlag_ = 0;
  return ok;
}

void VMEM::dropBuffer() {
  // After a 262144-byte fill with 100 bytes used, this moves back 262044 bytes, so the next write
  // lands at byte 100.
  if (rpos_ < rlen_ && fd_ >= 0) ::lseek(fd_, rpos_ - rlen_, SEEK_CUR);
  rpos_ = rlen_ = 0;
}

bool VMEM::seek(int64_t offset, int origin) {
  if (fd_ < 0) return false;
  if (origin == SEEK_CUR) {
    // tell needs the buffer positions, so the relative offset is made absolute before they are
    // reset below. Passing SEEK_CUR on would count from the end of the buffered bytes.
    offset += tell();
    origin = SEEK_SET;
  }
  rpos_ = rlen_ = 0;
  return ::lseek(fd_, offset, origin) >= 0;
}

bool VMEM::seek_second(int64_t offset, int origin) {
  return secondFd_ >= 0 && ::lseek(secondFd_, offset, origin) >= 0;
}

int64_t VMEM::tell() {
  if (fd_ < 0) return -1;
  int64_t pos = ::lseek(fd_, 0, SEEK_CUR);
  // Unread buffered bytes are subtracted: descriptor at 262144 with 262044 unread gives 100.
  return pos < 0 ? pos : pos - (rlen_ - rpos_);
}

bool VMEM::fillBuffer() {
  if (!rbuf_) rbuf_.reset(new char[kReadBuffer]);
  rpos_ = rlen_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, rbuf_.get(), kReadBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    rlen_ = n;
    return true;
  }
}

int VMEM::nextByte() {
  if (rpos_ >= rlen_ && !fillBuffer()) return -1;
  // The unsigned cast keeps a data byte 255 apart from the end mark -1.
  return static_cast<unsigned char>(rbuf_[rpos_++]);
}

bool VMEM::read(void* buffer, int64_t size) {
  if (fd_ < 0) return false;
  char* out = static_cast<char*>(buffer);
  const int64_t wanted = size;
  while (size > 0) {
    if (rpos_ < rlen_) {
      int64_t take = rlen_ - rpos_ < size ? rlen_ - rpos_ : size;
      std::memcpy(out, rbuf_.get() + rpos_, take);
      rpos_ += take;
      out += take;
      size -= take;
    } else if (size >= kReadBuffer) {
      // The buffer is empty here, so the descriptor stands at the logical position and a large
      // remainder can go straight to the caller's memory without the extra copy.
      return read_from_file64(out, size, fd_) == size;
    } else if (!fillBuffer()) {
      if (wanted != 1) return false;
      // A one-byte read at the end of the file gives the end mark 255.
      *out = static_cast<char>(255);
      return true;
    }
  }
  return true;
}

bool VMEM::read_second(void* buffer, int64_t size) {
  if (secondFd_ < 0) return false;
  if (size <= 1024) {
    ssize_t n;
    do n = ::read(secondFd_, buffer, size); while (n < 0 && errno == EINTR);
    // A short count is a failure here, even when some bytes arrived.
    return n == size;
  }
  return read_from_file64(buffer, size, secondFd_) == size;
}

bool VMEM::write(const void* data, int64_t size) {
  if (fd_ < 0) return false;
  // Without this the data would land after the bytes read ahead, not at the logical position.
  dropBuffer();
  return write_to_file64(data, size, fd_) == size;
}

bool VMEM::write_second(const void* data, int64_t size) {
  if (secondFd_ < 0) return false;
  return write_to_file64(data, size, secondFd_) == size;
}

bool VMEM::read_second_at(void* buffer, int64_t offset, int64_t size) {
  // Seek and read are separate steps on one shared file position, so calls on the same object must
  // not interleave.
  return seek_second(offset, SEEK_SET) && read_second(buffer, size);
}

bool VMEM::write_second_at(const void* data, int64_t offset, int64_t size) {
  return seek_second(offset, SEEK_SET) && write_second(data, size);
}

int64_t VMEM::read_text_line(char* buffer, int64_t n) {
  int64_t len = 0, consumed = 0;
  // A line of exactly n bytes leaves its line feed unread; the next call then gives an empty text
  // and returns 1.
  while (len < n) {
    int c = nextByte();
    if (c < 0) break;
    ++consumed;
    if (c == '\n') {
      // In text mode "ab\r\n" gives "ab" but returns 4, since dropped bytes count as consumed. An
      // empty line therefore differs from the end of the file.
      if (text_ && len > 0 && buffer[len - 1] == '\r') --len;
      break;
    }
    buffer[len++] = static_cast<char>(c);
  }
  buffer[len] = '\0';
  return consumed;
}

bool VMEM::skip_line() {
  int c = nextByte();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') c = nextByte();
  // A last line without a line feed still counts as skipped.
  return true;
}

int VMEM::read_field(char* buffer, int n) {
  int len = 0;
  int c;
  for (;;) {
    c = nextByte();
    if (c < 0 || c == ',' || c == '\n') break;
    // Bytes past the limit are consumed but not stored, so the next call starts at the next field.
    if (len < n - 1) buffer[len++] = static_cast<char>(c);
  }
  if (c == '\n' && text_ && len > 0 && buffer[len - 1] == '\r') --len;
  if (n > 0) buffer[len] = '\0';
  return c;
}

int64_t VMEM::read_text_line(std::string& out) {
  out.clear();
  int64_t consumed = 0;
  for (int c = nextByte(); c >= 0; c = nextByte()) {
    ++consumed;
    if (c == '\n') {
      if (text_ && !out.empty() && out.back() == '\r') out.pop_back();
      break;
    }
    out += static_cast<char>(c);
  }
  return consumed;
}

int VMEM::read_field(std::string& out) {
  out.clear();
  int c;
  for (;;) {
    c = nextByte();
    if (c < 0 || c == ',' || c == '\n') break;
    out += static_cast<char>(c);
  }
  if (c == '\n' && text_ && !out.empty() && out.back() == '\r') out.pop_back();
  // A last field without a line feed also gives -1, with its text in out, so -1 alone does not
  // mean that nothing was read.
  return c;
}

int64_t VMEM::file_size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool VMEM::borrow(const VMEM& source, int64_t offset, int64_t length) {
  // Only a temporary store can borrow, and only one range at a time.
  if (!temporary_ || borrowFd_ >= 0 || source.fd_ < 0 || offset < 0 || length < 0) return false;
  if (source.file_size() < offset + length) return false;
  // A duplicated descriptor shares its file position with the source, so borrowed bytes are
  // addressed by explicit offset and not by seeking.
  borrowFd_ = ::fcntl(source.fd_, F_DUPFD_CLOEXEC, 0);
  if (borrowFd_ < 0) return false;
  borrowBase_ = offset;
  borrowLength_ = length;
  ::posix_fadvise(borrowFd_, offset, length, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool VMEM::borrowed_range(int64_t offset, int64_t size, int& fd, int64_t& fileOffset) const {
  // Subtracting size avoids overflow in offset + size. With 1000 borrowed bytes, offset 900 and
  // size 200 fail because 900 > 800.
  if (borrowFd_ < 0 || offset < 0 || size < 0 || offset > borrowLength_ - size) return false;
  fd = borrowFd_;
  fileOffset = borrowBase_ + offset;
  return true;
}

bool VMEM::copyBorrowed() {
  // In the kernel where it can; by reads and writes where it cannot.  The
  // temporary file holds nothing before the copy.
  if (::lseek(fd_, 0, SEEK_SET) < 0) return false;
  if (const int error = platform::copyFileBytes(borrowFd_, borrowBase_, fd_, borrowLength_)) {
    // Kept for last_write_error, as every other failed write is.
    g_lastWriteError = error;
    // The store is still borrowing after a failure, so reads go on from the source and a later
    // write_at starts the copy again from byte 0.
    return false;
  }
  ::close(borrowFd_);
  // Cleared only after the full copy, because this is what switches read_at to the store's own
  // file.
  borrowFd_ = -1;
  borrowLength_ = 0;
  return true;
}

int64_t VMEM::read_at(void* buffer, int64_t offset, int64_t size) {
  if (fd_ < 0) return -1;
  char* p = static_cast<char*>(buffer);
  if (borrowFd_ < 0) return platform::readAt(fd_, offset, p, size);
  // Nothing has been written yet: every byte comes from the borrowed file,
  // and one missing there means that file was cut short under us.
  if (offset >= borrowLength_) return 0;
  // Cut at the end of the range: 200 bytes asked at offset 900 of 1000 give 100.
  const int64_t want = std::min(size, borrowLength_ - offset);
  return platform::readAllAt(borrowFd_, borrowBase_ + offset, p, want) ? want : -1;
}

bool VMEM::write_at(const void* data, int64_t offset, int64_t size) {
  if (fd_ < 0) return false;
  // The copy must come before the new bytes: done later it would overwrite them, and until it is
  // done read_at does not look at this file.
  if (borrowFd_ >= 0 && !copyBorrowed()) return false;
  // The buffered bytes may be outdated by this write, and the seek below moves the descriptor they
  // were measured from.
  rpos_ = rlen_ = 0;
  if (::lseek(fd_, offset, SEEK_SET) < 0) return false;
  return write_to_file64(data, size, fd_) == size;
}

}  // namespace dslib
