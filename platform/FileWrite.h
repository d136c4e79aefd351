#pragma once
// Checked writes: every write, the flush to disk where a file is replaced,
// and the close are checked, and a failure is told in the user's words with
// the file's name.
#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Writes the whole file (made or truncated); 0 when every byte was written
// and the file was closed, else the errno of the step that failed.
int writeWholeFile(const std::string& path, std::string_view bytes);

// Copies a file (made or truncated, mode 0644) the same way; 0 or the errno
// of the step that failed.
int copyWholeFile(const std::string& from, const std::string& to);

// Replacing a file whole: the new content goes to "<path>.new" beside it,
// which is flushed to disk, closed and renamed over the old file only when
// every byte was written.  A failure at any step leaves the old file as it
// was and removes the new one.  A device or a pipe in the file's place
// (/dev/null, /dev/full, a named pipe) cannot be replaced: it is written
// through, as a plain write would.
class FileReplacement {
 public:
  // The new file keeps the old file's permissions, or takes `mode` when
  // given (a new file without one gets 0666 less the umask); with kFreshMode
  // it gets 0666 less the umask whatever the old file had.  ok() is false
  // when the new file cannot be made.
  // Synced (the default) puts the bytes on the disk before the rename, so
  // that a power cut finds the old file or the new one; WholeOnly leaves them
  // to the system, whole against a killed program by the rename alone, for
  // work files that a run makes again and that a save puts on the disk itself.
  enum class Durability { Synced, WholeOnly };
  explicit FileReplacement(std::string path, mode_t mode = kKeepMode, Durability durability = Durability::Synced);
  ~FileReplacement();  // removes the new file unless commit() succeeded
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  static constexpr mode_t kKeepMode = static_cast<mode_t>(-1);
  static constexpr mode_t kFreshMode = static_cast<mode_t>(-2);

  bool ok() const { return fd_ >= 0 && error_ == 0; }
  // Appends bytes; after a failure nothing more is written.
  void write(std::string_view bytes);
  // Flushes, closes and renames the new file over the target; false (old
  // file untouched) when any step failed.
  bool commit();
  // The errno of the first failure, 0 without one.
  int error() const { return error_; }
  // True when commit() failed at the last step, the rename: every byte was
  // written and flushed.
  bool renameFailed() const { return renameFailed_; }
  // The system's text of error() ("File too large", ...).
  std::string errorText() const;

 private:
  void fail(int err);
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
  bool renameFailed_ = false;
  bool through_ = false;  // written through: a device or a pipe
  Durability durability_;
  off_t written_ = 0;     // bytes written so far
  off_t startedOut_ = 0;  // of which the disk was asked to take the first
};

// The bytes as the whole new content of the file, replaced as above; 0 or
// the errno of the step that failed.
int replaceWholeFile(const std::string& path, std::string_view bytes, mode_t mode = FileReplacement::kKeepMode);
// A copy of the file `from` as the whole new content of path (from may be
// path itself: path then becomes a file of its own); 0 or the errno of the
// step that failed.
int replaceWithCopy(const std::string& from, const std::string& path, mode_t mode,
                    FileReplacement::Durability durability);

// Asks the system to put a file's bytes, or a folder's entries, on the disk
// (fsync), so that a power cut after a rename that relies on them finds
// them there; 0 or the errno of the open or of the sync.
int syncToDisk(const std::string& path);
// The same for an open descriptor; the one place that calls fsync.  A sync
// cut short by a signal is asked again; a file that keeps nothing to sync
// (a pipe, a special file system) counts as synced.
int syncDescriptor(int fd);

// Writes every byte to fd, the one loop that does: a write cut short by a
// signal is asked again, a short one goes on with the rest; 0 or the errno
// of the write that failed (a write that takes nothing counts as a full
// disk).  The pieces go out in turn, as many in one call as the system
// takes, and are used up as they are written.
int writeAll(int fd, std::span<iovec> pieces);
int writeAll(int fd, std::string_view bytes);

// Reads n bytes at offset `at` of fd into `into`, the one loop that does: a
// read cut short by a signal is asked again, a short one goes on with the
// rest.  The bytes read, fewer than n only where the file ends first; -1
// with errno set when a read failed.
int64_t readAt(int fd, int64_t at, void* into, int64_t n);
// True when readAt read all n bytes.
bool readAllAt(int fd, int64_t at, void* into, int64_t n);

// Copies the n bytes at offset `at` of the file open as `from` to where fd
// `to` stands, the one copy_file_range loop: in the kernel where it copies
// between the two (no copy through this program), else by reads and writes:
// the kernel refuses across file systems, where either end is no regular
// file, or where the target appends.  A copy cut short by a signal is asked
// again, a short one goes on with the rest.  0, or the errno of the step
// that failed (ENODATA when `from` ends before the n bytes).
int copyFileBytes(int from, int64_t at, int to, int64_t n);

// Removes what a failed write left at path: a regular file only (a device
// written through its path, such as /dev/full, stays).
void removeFailedWrite(const std::string& path);

// Why a write failed, in Japanese: no space left, no permission, the folder
// is gone, the file too large; any other errno with its system text.
std::string writeFailureReason(int error);
// "<path>に書き込めません(<reason>)".
std::string writeFailureText(const std::string& path, int error);

}  // namespace platform
