#pragma once
// Replacing a file whole: the new content goes to a temporary file in the
// same folder, which is flushed to disk and renamed over the old file only
// when every byte was written.  A failure at any step leaves the old file as
// it was and removes the temporary file.
#include <string>
#include <string_view>

namespace bn {

class FileReplacement {
 public:
  // Creates the temporary file beside path; ok() is false when it cannot.
  explicit FileReplacement(std::string path);
  ~FileReplacement();  // removes the temporary file unless commit() succeeded
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool ok() const { return fd_ >= 0 && error_ == 0; }
  // Appends bytes; after a failure nothing more is written.
  void write(std::string_view bytes);
  // Flushes, closes and renames the temporary file over the target; false
  // (old file untouched) when any step failed.
  bool commit();
  // The errno of the first failure, 0 without one.
  int error() const { return error_; }
  // The system's text of error() ("File too large", ...).
  std::string errorText() const;

 private:
  void fail(int err);
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace bn
