#include "nodeservers/projectmover/ProjectMover.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/ProgramRun.h"

namespace projectmover {

namespace fs = std::filesystem;

namespace {

const std::string kPrefix = "プロジェクト.";
constexpr size_t kPrefixChars = 7;

// Byte offsets of the characters of a UTF-8 text.
std::vector<size_t> characterStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

fs::path utf8Path(const std::string& s) { return fs::path(s); }

bool sameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec))
    return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// Moves what `from` holds into `to`, entry by entry: a missing entry moves
// whole, a folder present on both sides is merged, and an entry that is there
// already stays as it is (a differing file is named on `err`).  False when a
// differing file was kept or an entry could not be moved.
bool mergeInto(const fs::path& from, const fs::path& to, std::ostream& err) {
  bool ok = true;
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(from, ec)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    const fs::path target = to / entry.filename();
    const auto there = fs::symlink_status(target, ec);
    if (!fs::exists(there)) {
      fs::rename(entry, target, ec);
      if (ec) {
        err << "ProjectMover: cannot place " << target.string() << ": " << ec.message() << "\n";
        ok = false;
      }
    } else if (fs::is_directory(there) && fs::is_directory(fs::symlink_status(entry, ec))) {
      ok = mergeInto(entry, target, err) && ok;
    } else if (!sameBytes(entry, target)) {
      err << "ProjectMover: " << target.string() << " exists; the archive's copy is not unpacked over it\n";
      ok = false;
    }
  }
  return ok;
}

// Unpacks the archive into a fresh folder beside `current` and merges it into
// `current`, so that no file already there (one the user edited since an
// earlier run, say) is overwritten.
bool unpackBeside(const std::string& archiver, const std::string& archive, const fs::path& current,
                  std::ostream& err) {
  std::error_code ec;
  fs::path scratch;
  for (int n = 0; scratch.empty() && n < 1000; ++n) {
    const fs::path candidate = current.parent_path() / (".default.unpack." + std::to_string(::getpid()) + "." +
                                                        std::to_string(n));
    if (fs::create_directory(candidate, ec)) scratch = candidate;
  }
  if (scratch.empty()) {
    err << "ProjectMover: cannot make a folder to unpack " << archive << " in\n";
    return false;
  }
  platform::process::StartOptions options;
  options.workingFolder = scratch.string();
  options.stdoutFile = "/dev/null";
  const auto end = platform::process::runToEnd({archiver, "xvf", archive}, options);
  bool ok = true;
  if (!end.ok()) {
    err << "ProjectMover: unpacking " << archive << " failed: " << platform::process::failureText(end) << "\n";
    ok = false;
  }
  ok = mergeInto(scratch, current, err) && ok;
  fs::remove_all(scratch, ec);
  return ok;
}

}  // namespace

std::string newRelativePath(const std::string& folderName) {
  if (folderName.rfind(kPrefix, 0) != 0) return "";
  const std::vector<size_t> starts = characterStarts(folderName);
  if (starts.size() <= kPrefixChars || starts.size() <= 4) return "";
  // The old ".pr0" ending goes whatever it is: the last four characters.
  std::string rest = folderName.substr(0, starts[starts.size() - 4]);
  std::replace(rest.begin(), rest.end(), '.', '/');
  return rest + ".pr0";
}

int run(const std::string& root, std::ostream& err) {
  if (root.empty()) return 0;
  const fs::path previous = utf8Path(root + "/GUI/Users/default");
  std::error_code ec;
  if (!fs::is_directory(previous, ec)) return 0;
  int status = 0;

  const fs::path current = utf8Path(root + "/Users/default");
  fs::create_directories(current, ec);
  if (!fs::is_directory(current, ec)) {
    err << "ProjectMover: cannot make " << current.string() << "\n";
    return 1;
  }
  const std::string archive = root + "/Users/default.tar";
  const std::string archiver = root + "/Cmd/tar11";
  if (!fs::is_regular_file(utf8Path(archive), ec)) {
    err << "ProjectMover: no archive " << archive << "\n";
    status = 1;
  } else if (!fs::is_regular_file(utf8Path(archiver), ec)) {
    err << "ProjectMover: no archive program " << archiver << "\n";
    status = 1;
  } else if (!unpackBeside(archiver, archive, current, err)) {
    status = 1;
  }
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(previous, ec))
    if (entry.is_directory(ec)) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    const std::string rel = newRelativePath(folder.filename().string());
    if (rel.empty()) continue;
    const fs::path target = current / utf8Path(rel);
    if (fs::exists(target, ec)) {
      // Never moved onto: the folder stays where it is.
      err << "ProjectMover: " << target.string() << " exists; " << folder.string() << " is not moved\n";
      status = 1;
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    fs::rename(folder, target, ec);
    if (ec) {
      err << "ProjectMover: cannot move " << folder.string() << ": " << ec.message() << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace projectmover
