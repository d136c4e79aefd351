#pragma once
// One member of a zip file (an OpenDocument file) for tests; link
// LibArchive::LibArchive.
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace testsupport {

// The member's bytes; "" when absent.
inline std::string zipEntry(const std::string& zip, const std::string& name) {
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  std::string text;
  if (archive_read_open_filename(a, zip.c_str(), 10240) == ARCHIVE_OK) {
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      if (name != archive_entry_pathname(e)) continue;
      char buf[8192];
      for (la_ssize_t n; (n = archive_read_data(a, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
      break;
    }
  }
  archive_read_free(a);
  return text;
}

}  // namespace testsupport
