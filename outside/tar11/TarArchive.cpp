/*
 * Unpacks, lists and writes tar archives through libarchive. Extraction tests each member's name,
 * its link target and the folders already on disk before anything is written for it, then
 * redirects the entry below the target folder. Creation walks the named paths recursively and
 * stores symbolic links as links. Both gather failures in one result that keeps the first message,
 * and in general go on with the next member after a failure. Listing reports the stored names as
 * they are, without those tests.
 */
#include "outside/tar11/TarArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace tar11 {
namespace {

using ReadPtr = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WritePtr = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Lexical walk of "a/b/../c": false when it climbs above its start.
bool staysInside(const std::string& path) {
  // Depth counts the folders below the start: "a/b/../c" runs 1, 2, 1, 2 and passes, while
  // "a/../../c" runs 1, 0, -1 and fails at once, even if later parts would climb down again.
  int depth = 0;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    i = j + 1;
  }
  return true;
}

// Looks for a whole part equal to "..", with either slash as separator: "a\..\b" matches, "a..b"
// does not.
bool hasDotDot(const std::string& name) {
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find_first_of("/\\", i);
    if (j == std::string::npos) j = name.size();
    if (name.compare(i, j - i, "..") == 0 && j - i == 2) return true;
    i = j + 1;
  }
  return false;
}

// True when some existing folder between `root` and `full` is a symbolic link,
// so that writing `full` would land elsewhere.
bool passesThroughLink(const fs::path& root, const std::string& relative) {
  fs::path cur = root;
  fs::path rel(relative);
  // The last part is left out because it is the member itself, not a folder on the way to it. With
  // a trailing slash, as in "a/b/", the last part is empty, so b is examined too.
  auto last = std::prev(rel.end());
  for (auto it = rel.begin(); it != rel.end() && it != last; ++it) {
    if (it->empty() || *it == ".") continue;
    cur /= *it;
    struct stat st{};
    // lstat is needed here: stat would follow the link and report what it points to. Once a part
    // is missing, nothing below it can exist either.
    if (::lstat(cur.c_str(), &st) != 0) return false;  // not there yet
    if (S_ISLNK(st.st_mode)) return true;
  }
  return false;
}

// Repeats until no leading "./" is left: "././a" becomes "a" and "./" becomes empty, but a lone
// "." stays.
std::string stripDotSlash(std::string name) {
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  return name;
}

// Later failures still clear ok, but the first message is the one kept.
void fail(Result& r, const std::string& message) {
  r.ok = false;
  if (r.error.empty()) r.error = message;
}

// A failure of the archive or disk being written, `a`: its text (else
// `fallback`) and, for the first one the system refused, the errno.
void failIn(Result& r, archive* a, const std::string& fallback) {
  const char* text = archive_error_string(a);
  // This must come before fail(), which fills the error text tested here. libarchive uses negative
  // numbers for errors of its own, so only a positive one is a system errno. After an earlier
  // failure of another kind, systemError stays as it was.
  if (r.systemError == 0 && r.error.empty() && archive_errno(a) > 0) r.systemError = archive_errno(a);
  fail(r, text ? text : fallback);
}

}  // namespace

// Judges the text alone and never looks at the disk; passesThroughLink does that part. A colon in
// second place is refused whatever stands before it, so "a:b" fails as well as "C:x".
bool isSafeMemberName(const std::string& name) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  return !hasDotDot(name);
}

bool isSafeSymlink(const std::string& name, const std::string& linkTarget) {
  if (!isSafeMemberName(name) || linkTarget.empty()) return false;
  if (linkTarget.front() == '/' || linkTarget.front() == '\\') return false;
  // A symbolic link's target counts from the folder holding the link. For the link "a/b/l", the
  // target "../x" is walked as "a/b/../x" and passes; for a link "l" at the top the same target
  // climbs out and fails.
  std::string dir = fs::path(stripDotSlash(name)).parent_path().string();
  std::string joined = dir.empty() ? linkTarget : dir + "/" + linkTarget;
  return staysInside(joined);
}

// Each header is read, tested, redirected and then written with its data. A refused or failed
// member marks the result but does not end the loop; only a header that cannot be read does.
Result extract(const std::string& archivePath, const std::string& targetFolder,
               const Listener& onMember) {
  Result r;
  ReadPtr in(archive_read_new(), archive_read_free);
  // Tar archives only (compressed or not; an empty file holds nothing):
  // another format's reader would take a text file as a list of names.
  archive_read_support_format_tar(in.get());
  archive_read_support_format_empty(in.get());
  archive_read_support_filter_all(in.get());
  if (archive_read_open_filename(in.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
    fail(r, archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot open");
    return r;
  }
  WritePtr out(archive_write_disk_new(), archive_write_free);
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  archive_write_disk_set_standard_lookup(out.get());

  const fs::path root = fs::absolute(targetFolder);
  archive_entry* entry = nullptr;
  for (;;) {
    int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // libarchive's codes fall with severity, so a mere warning passes this test and the entry is
    // still used.
    if (rc < ARCHIVE_WARN) {
      fail(r, archive_error_string(in.get()) ? archive_error_string(in.get()) : "bad archive");
      break;
    }
    const char* p = archive_entry_pathname(entry);
    std::string name = p ? p : "";
    std::string rel = stripDotSlash(name);
    // The disk is examined anew for each member, because an earlier one may have created a link:
    // after a symbolic link "a", a member "a/x" is refused.
    bool safe = isSafeMemberName(name) && !passesThroughLink(root, rel);
    const char* sym = archive_entry_symlink(entry);
    const char* hard = archive_entry_hardlink(entry);
    if (safe && sym) safe = isSafeSymlink(name, sym);
    // Unlike a symbolic link's target, a hard link's target is named from the archive's top, so it
    // gets the tests of a member name.
    if (safe && hard) safe = isSafeMemberName(hard) && !passesThroughLink(root, stripDotSlash(hard));
    if (!safe) {
      r.refused.push_back(name);
      fail(r, "refused member: " + name);
      archive_read_data_skip(in.get());
      continue;
    }
    if (rel.empty() || rel == ".") {  // the archive's own top folder
      archive_read_data_skip(in.get());
      continue;
    }
    if (onMember) onMember(name);
    // Without the full path, libarchive would write relative to the current folder.
    archive_entry_set_pathname(entry, (root / rel).c_str());
    // The hard link's target needs the same move below root. A symbolic link's target stays as
    // stored, since it is relative to the link.
    if (hard) archive_entry_set_hardlink(entry, (root / stripDotSlash(hard)).c_str());
    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN) {
      failIn(r, out.get(), name);
      // The data left unread here is passed over when the next header is read.
      continue;
    }
    if (archive_entry_size(entry) > 0) {
      const void* buf;
      size_t size;
      la_int64_t offset;
      // The end of the data is also a code other than ARCHIVE_OK and ends the loop. After a failed
      // write rc is still ARCHIVE_OK, so the test below does not report a read error as well.
      while ((rc = archive_read_data_block(in.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(out.get(), buf, size, offset) < ARCHIVE_WARN) {
          failIn(r, out.get(), name);
          break;
        }
      }
      if (rc < ARCHIVE_WARN) fail(r, "read error in " + name);
    }
    archive_write_finish_entry(out.get());
  }
  // Closing applies the times and modes of folders that libarchive held back, because writing
  // files into a folder would change its time again.
  archive_write_close(out.get());
  return r;
}

// Clears members first; when a header cannot be read, those listed before it remain although the
// call returns false.
bool list(const std::string& archivePath, std::vector<Member>& members, std::string& error) {
  members.clear();
  ReadPtr in(archive_read_new(), archive_read_free);
  // Tar archives only (compressed or not; an empty file holds nothing):
  // another format's reader would take a text file as a list of names.
  archive_read_support_format_tar(in.get());
  archive_read_support_format_empty(in.get());
  archive_read_support_filter_all(in.get());
  if (archive_read_open_filename(in.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
    error = archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot open";
    return false;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) return true;
    if (rc < ARCHIVE_WARN) {
      error = archive_error_string(in.get()) ? archive_error_string(in.get()) : "bad archive";
      return false;
    }
    Member m;
    if (const char* p = archive_entry_pathname(entry)) m.name = p;
    if (const char* p = archive_entry_symlink(entry)) m.symlink = p;
    if (const char* p = archive_entry_hardlink(entry)) m.hardlink = p;
    const auto type = archive_entry_filetype(entry);
    m.isDirectory = type == AE_IFDIR;
    m.isRegular = type == AE_IFREG;
    m.fileType = type;
    m.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    members.push_back(std::move(m));
    archive_read_data_skip(in.get());
  }
}

namespace {

// Adds one path and, for a folder, everything below it, the folder's own entry first. False means
// this path itself was not fully written; failures among its children show only in r.
bool addPath(archive* out, const fs::path& base, const std::string& rel, Result& r,
             const Listener& onMember) {
  fs::path full = base / rel;
  struct stat st{};
  if (::lstat(full.c_str(), &st) != 0) {
    fail(r, "cannot read " + full.string());
    return false;
  }
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                   archive_entry_free);
  archive_entry_copy_stat(e.get(), &st);
  std::string name = rel;
  if (S_ISDIR(st.st_mode) && name.back() != '/') name += '/';
  archive_entry_set_pathname(e.get(), name.c_str());
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    archive_entry_set_symlink(e.get(), fs::read_symlink(full, ec).c_str());
    // lstat reports the length of the target as a link's size, but no data follows the header, so
    // the size must be zero.
    archive_entry_set_size(e.get(), 0);
  } else if (!S_ISREG(st.st_mode)) {
    archive_entry_set_size(e.get(), 0);
  }
  if (onMember) onMember(name);
  if (archive_write_header(out, e.get()) < ARCHIVE_WARN) {
    failIn(r, out, name);
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    std::ifstream f(full, std::ios::binary);
    char buf[64 * 1024];
    while (f) {
      f.read(buf, sizeof buf);
      // The last read usually comes up short and sets the stream's fail state, yet its bytes
      // count: a file of 70000 bytes is written as 65536 and then 4464.
      if (f.gcount() > 0 && archive_write_data(out, buf, f.gcount()) < 0) {
        failIn(r, out, "write error for " + name);
        return false;
      }
    }
  }
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> children;
    std::error_code ec;
    for (const auto& c : fs::directory_iterator(full, ec))
      children.push_back(c.path().filename().string());
    // A folder is read in no fixed order; sorting gives the same member order each time.
    std::sort(children.begin(), children.end());
    for (const auto& c : children) addPath(out, base, rel + "/" + c, r, onMember);
  }
  return true;
}

}  // namespace

Result create(const std::string& archivePath, const std::string& baseFolder,
              const std::vector<std::string>& names, const Listener& onMember) {
  Result r;
  WritePtr out(archive_write_new(), archive_write_free);
  archive_write_set_format_pax_restricted(out.get());
  // Written 100 of tar's 10 KB blocks a call instead of one; the end is still
  // padded to a whole 10 KB block, so the archive's bytes are as before.
  archive_write_set_bytes_per_block(out.get(), 100 * 10240);
  archive_write_set_bytes_in_last_block(out.get(), 10240);
  if (archive_write_open_filename(out.get(), archivePath.c_str()) != ARCHIVE_OK) {
    failIn(r, out.get(), "cannot create");
    return r;
  }
  fs::path base = baseFolder.empty() ? fs::current_path() : fs::path(baseFolder);
  // Each name is copied so that trailing slashes can be cut off, which keeps addPath from building
  // child names such as "a//b"; a lone "/" is kept. A name that fails does not stop the ones after
  // it.
  for (std::string n : names) {
    while (n.size() > 1 && (n.back() == '/' || n.back() == '\\')) n.pop_back();
    addPath(out.get(), base, n, r, onMember);
  }
  // Closing writes the buffered rest and the end of the archive, so a full disk may show only
  // here. Leaving it to the pointer's release would lose that error.
  if (archive_write_close(out.get()) != ARCHIVE_OK) failIn(r, out.get(), "cannot finish the archive");
  return r;
}

}  // namespace tar11
