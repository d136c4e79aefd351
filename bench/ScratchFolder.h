#pragma once
// A benchmark's scratch folder (in the temp folder, named after the program
// and its process id) is removed when the program ends by a return from main,
// by exit() or by an uncaught exception, so that a run failing early leaves
// nothing in the temp folder.
// A child forked from the program (which shares the registration) removes
// nothing.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace benchscratch {

inline std::vector<std::string>& folders() {
  static std::vector<std::string> list;
  return list;
}

inline pid_t& owner() {
  static pid_t pid = 0;
  return pid;
}

inline void removeFolders() {
  if (::getpid() != owner()) return;
  std::error_code ec;
  for (const auto& f : folders()) std::filesystem::remove_all(f, ec);
}

// The folder is removed when the program ends.
inline void removeAtEnd(const std::string& dir) {
  if (folders().empty()) {
    owner() = ::getpid();
    std::atexit(removeFolders);
    static const std::terminate_handler previous = std::set_terminate([] {
      removeFolders();
      if (previous) previous();
      std::abort();
    });
  }
  folders().push_back(dir);
}

}  // namespace benchscratch
