#pragma once
// Scratch folders and whole-file reads and writes for tests.
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A fresh, empty folder under the test's scratch folder.  A server process
// of an earlier test may still be removing its own files in there as it ends,
// so entries vanishing under the removal are taken as removed.
inline std::string freshFolder(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path p = fs::current_path() / name;
  std::error_code ec;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::remove_all(p, ec);
    if (!ec || ec != std::errc::no_such_file_or_directory) break;
  }
  if (ec) throw fs::filesystem_error("cannot empty the scratch folder", p, ec);
  fs::create_directories(p);
  return p.string();
}

// The absolute path of a file `name` in the folder "out" of the test's
// scratch folder, the folder made and any file of an earlier run removed.
inline std::string scratchPath(const std::string& name) {
  namespace fs = std::filesystem;
  fs::create_directories("out");
  const std::string path = fs::absolute("out/" + name).string();
  fs::remove(path);
  return path;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file under the folder, as sorted paths relative to it.
inline std::vector<std::string> filesUnder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// A file as a test compares it: the time of its last change and its bytes.
struct FileState {
  std::filesystem::file_time_type time;
  std::string bytes;
};

// Every regular file under the folder, by its path there.
inline std::map<std::string, FileState> contentsUnder(const std::string& folder) {
  std::map<std::string, FileState> files;
  for (const std::string& name : filesUnder(folder)) {
    const std::string path = folder + "/" + name;
    files[name] = {std::filesystem::last_write_time(path), readFile(path)};
  }
  return files;
}

// The files of two such maps that differ, one path a line: changed in
// bytes, written again (the same bytes, a later time), or one missing; ""
// when none was touched.
inline std::string changedFiles(const std::map<std::string, FileState>& before,
                                const std::map<std::string, FileState>& after) {
  std::string out;
  for (const auto& [name, state] : before) {
    if (!after.count(name)) out += name + " removed\n";
    else if (after.at(name).bytes != state.bytes) out += name + " changed\n";
    else if (after.at(name).time != state.time) out += name + " written again\n";
  }
  for (const auto& [name, state] : after)
    if (!before.count(name)) out += name + " added\n";
  return out;
}

}  // namespace testsupport
