// sheetCut <parameter file> <filler> <filler> <answer file>: writes one page
// of a table text file (see SheetTools.h) and answers where the next begins.
// The window starts it once for every page, and every run after the first
// answers from the note the first left: that road alone is this program,
// built without the C library's start or the C++ library (SheetCutStart.cpp
// holds its start and system calls), so that its many starts cost little.
// Any other run is handed, with the same arguments, to sheetCutWhole in the
// same folder, which cuts.
#include <linux/limits.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "outside/sheettools/CutNote.h"

namespace {

// A line on standard error (the program has no stdio).
void tell(std::string_view what, std::string_view path, int error) {
  char number[16];
  const char* end = std::to_chars(number, number + sizeof number, error).ptr;
  for (const std::string_view part : {std::string_view("sheetCut: "), what, path, std::string_view(" (errno "),
                                      std::string_view(number, static_cast<size_t>(end - number)),
                                      std::string_view(")\n")})
    if (::write(2, part.data(), part.size()) < 0) return;
}

}  // namespace

int sheetCutMain(int argc, char** argv, char** envp) {
  if (argc < 5) return 2;
  switch (sheettools::answerFromNote(argv[1], argv[4])) {
    case sheettools::NoteRun::Answered:
      return 0;
    case sheettools::NoteRun::AnswerUnwritten:
      tell("the answer file could not be written: ", argv[4], errno);
      return 1;
    case sheettools::NoteRun::NotNoted:
      break;
  }
  constexpr std::string_view kWhole = "sheetCutWhole";
  // The program's own path; without /proc, the path it was started by.
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  std::string_view self(path, n > 0 ? static_cast<size_t>(n) : 0);
  if (self.empty() && argv[0] && std::strlen(argv[0]) < sizeof path) {
    self = std::string_view(argv[0]);
    std::memcpy(path, self.data(), self.size());
  }
  const size_t slash = self.rfind('/');
  if (slash == std::string_view::npos || slash + 1 + kWhole.size() >= sizeof path) {
    tell("its own folder is not known: ", self, n < 0 ? errno : ENOENT);
    return 127;
  }
  std::memcpy(path + slash + 1, kWhole.data(), kWhole.size());
  path[slash + 1 + kWhole.size()] = '\0';
  ::execve(path, argv, envp);
  tell("cannot start ", path, errno);
  return 127;
}

#if !defined(KBX_SHEETCUT_OWN_START)
int main(int argc, char** argv, char** envp) { return sheetCutMain(argc, argv, envp); }
#endif
