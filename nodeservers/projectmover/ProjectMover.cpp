#include "nodeservers/projectmover/ProjectMover.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Process.h"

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
  } else {
    platform::process::StartOptions options;
    options.workingFolder = current.string();
    options.stdoutFile = "/dev/null";
    const long pid = platform::process::start({archiver, "xvf", archive}, options);
    const auto code = pid > 0 ? platform::process::wait(pid) : std::nullopt;
    if (!code || *code != 0) {
      err << "ProjectMover: unpacking " << archive << " failed\n";
      status = 1;
    }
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
