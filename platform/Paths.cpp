/*
 * Finds the folders the program works with and reads paths written with either separator.
 * localPathOf picks the written or the slashed form by looking at the disk, and fileNameOf and
 * folderPartOf cut the form it picked, so their answers can change with what is there. The
 * existence checks drop their error codes: a look that fails counts as "not there".
 */
#include "platform/Paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform {

std::string programFolder() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable link the working folder stands in, and "" when that cannot be had either.
  if (ec) return fs::current_path(ec).string();
  return exe.parent_path().string();
}

std::string userConfigFolder() {
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
  else base = "/tmp";
  return base + "/kobix-studio";
}

std::string tempFolder() {
  std::string t = "/tmp";
  // An empty TMPDIR counts as unset. The loop after it keeps one character, so "/tmp//" becomes
  // "/tmp" and "/" stays.
  if (const char* e = std::getenv("TMPDIR"); e && *e) t = e;
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return t;
}

std::string toSlashPath(std::string_view path) {
  std::string s(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string localPath(std::string_view path) { return localPathOf(std::string(path), toSlashPath(path)); }

std::string localPathOf(const std::string& written, const std::string& slashed) {
  if (slashed == written) return written;
  std::error_code ec;
  if (std::filesystem::exists(written, ec)) return written;
  const auto folderOf = [](const std::string& f) { return std::filesystem::path(f).parent_path(); };
  // Decides for a file not made yet: "/w/a\b.qdt" stays as written when "/w" is there and "/w/a"
  // is not. A written path without "/" has an empty folder part, which is no directory, so
  // "sub\x.qdt" becomes "sub/x.qdt".
  if (!std::filesystem::is_directory(folderOf(slashed), ec) && std::filesystem::is_directory(folderOf(written), ec))
    return written;
  return slashed;
}

namespace {

// Where the name part of a path starts, read as localPath reads the path.
size_t nameStart(const std::string& local) {
  const size_t slash = local.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string fileNameOf(std::string_view path) {
  const std::string local = localPath(path);
  return local.substr(nameStart(local));
}

std::string folderPartOf(std::string_view path) {
  const std::string local = localPath(path);
  const size_t start = nameStart(local);
  return start == 0 ? std::string() : local.substr(0, start - 1);
}

std::string toNativePath(std::string_view path) { return toSlashPath(path); }

std::string shortPathName(const std::string& path) {
  return pathExists(path) ? path : std::string();
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool folderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool pathExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

bool entryExists(const std::string& path) {
  std::error_code ec;
  // symlink_status doesn't follow the link, so a dangling one still counts.
  return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

bool removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  // The disk answers, not the result of remove, so a name that was never there gives true.
  return !entryExists(path);
}

bool removeQuietlyEvenReadOnly(const std::string& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove(path, ec);
  return !entryExists(path);
}

}  // namespace platform
