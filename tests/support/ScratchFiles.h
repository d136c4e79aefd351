#pragma once
// Scratch folders and whole-file reads and writes for tests.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// A fresh, empty folder under the test's scratch folder.
inline std::string freshFolder(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path p = fs::current_path() / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
