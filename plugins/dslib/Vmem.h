#pragma once
// VMEM: the one file class of the data-sheet library.  A path object names one
// file (a binary data-sheet file being read or written, a conversion file); a
// temporary object owns a row file (".bdt") and a string overflow file
// (".hash") under "<ROOTDIR>/temp/ds" and removes both when destroyed.
//
// Reads of the main file go through a read buffer, so the byte-wise readers
// (lines, fields) cost one system call per buffer and not per byte.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace dslib {

class VMEM {
 public:
  // A path object: remembers the path, opens nothing.
  explicit VMEM(const std::string& path);
  // A temporary store: new ".bdt" and ".hash" names, both created and open.
  VMEM();
  virtual ~VMEM();
  VMEM(const VMEM&) = delete;
  VMEM& operator=(const VMEM&) = delete;

  // Modes: "r+b" binary reading, "w+b" binary reading and writing (created
  // when missing, truncated), "r" text reading, "w" text reading and writing
  // (created, truncated); any other mode fails.  Already open: true, no change.
  bool open(const char* mode);
  // Opens the existing files for reading and writing without shortening them
  // (a temporary store reopened for another run).
  bool open_update();
  bool close();

  bool seek(int64_t offset, int origin);
  bool seek_second(int64_t offset, int origin);
  int64_t tell();

  // Reads the whole size.  A block read that meets the end of the file gives
  // false; a one-byte read there gives true with the byte 255.
  bool read(void* buffer, int64_t size);
  bool read_second(void* buffer, int64_t size);
  bool write(const void* data, int64_t size);
  bool write_second(const void* data, int64_t size);
  bool read_second_at(void* buffer, int64_t offset, int64_t size);
  bool write_second_at(const void* data, int64_t offset, int64_t size);

  // Reads up to a line feed, the end of the file or n bytes; the text ends with
  // a terminator in place of the line feed (buffer of n + 1 bytes).  Gives the
  // bytes consumed, 0 at the end of the file.  Text mode drops a CR before LF.
  int64_t read_text_line(char* buffer, int64_t n);
  // Reads up to and including the next line feed; false at the end of file.
  bool skip_line();
  // Reads at most n - 1 bytes of a field ended by a comma, a line feed or the
  // end of the file; the rest of a longer field is dropped.  Gives the byte
  // that ended the field (',' or '\n') or -1 at the end of the file.
  int read_field(char* buffer, int n);
  // The same without a length limit: the whole line or field in `out`.
  int64_t read_text_line(std::string& out);
  int read_field(std::string& out);
  // Size of the main file in bytes; -1 when it is not open.
  int64_t file_size() const;
  // The open main file's descriptor; -1 when it is not open.
  int descriptor() const { return fd_; }

  // Positional access of the main file, used by the sheet's row store.
  // read_at gives the bytes read (short at the end of the file), -1 on error.
  int64_t read_at(void* buffer, int64_t offset, int64_t size);
  bool write_at(const void* data, int64_t offset, int64_t size);

  // A temporary store whose first `length` bytes are, for now, those at
  // `offset` of the open file `source`: they are read from there (through a
  // descriptor of its own, so later renames or deletions of the source do
  // not matter) and copied into the store at its first write.
  bool borrow(const VMEM& source, int64_t offset, int64_t length);
  bool borrowing() const { return borrowFd_ >= 0; }
  // While borrowing, where the store's bytes [offset, offset + size) lie:
  // the borrowed file's descriptor and offset.  False when the store is not
  // borrowing or the borrowed bytes do not hold the whole range.
  bool borrowed_range(int64_t offset, int64_t size, int& fd, int64_t& fileOffset) const;

  const std::string& path() const { return path_; }
  const std::string& second_path() const { return secondPath_; }
  bool is_open() const { return openFlag_ != 0; }
  bool is_temporary() const { return temporary_; }

 private:
  bool openFiles(int flags, bool text);
  int nextByte();       // -1 at the end of the file or on an error
  bool fillBuffer();
  void dropBuffer();    // moves the descriptor back to the logical position
  bool copyBorrowed();  // the borrowed bytes into the store's own file

  std::string path_;
  int fd_ = -1;
  std::string secondPath_;
  int secondFd_ = -1;
  bool temporary_ = false;
  int openFlag_ = 0;
  bool text_ = false;

  int borrowFd_ = -1;
  int64_t borrowBase_ = 0;
  int64_t borrowLength_ = 0;

  std::unique_ptr<char[]> rbuf_;
  int64_t rpos_ = 0;
  int64_t rlen_ = 0;
};

// Writes the whole length in chunks of at most 1,000,000,000 bytes; gives the
// length, or 0 when a chunk writes nothing or a write fails (its errno then
// kept for last_write_error: the caller fails with the reason).
int64_t write_to_file64(const void* data, int64_t length, int fd);
// The errno of this thread's last failed write_to_file64; 0 when none failed.
int last_write_error();
// Reads the whole size in chunks; gives the size, or 0 when the file ends or a
// read fails first.
int64_t read_from_file64(void* buffer, int64_t size, int fd);

// "<ROOTDIR>/temp/ds/DtStTmp.<counter><suffix>": the next name that names no
// existing file.  Ends the process when ROOTDIR is not set.
std::string make_temp_name(const char* suffix);
// The counter of make_temp_name (one per loaded library); for tests.
void set_temp_counter(unsigned long value);


}  // namespace dslib
