// tar11: the archiver of the command folder.
//   tar11 xvf ARCHIVE             unpack into the current folder
//   tar11 cvf ARCHIVE NAME...     pack the named files and folders
// "v" lists the members on standard output.  Unsafe members are refused and
// named on standard error; the exit status is then 1, or 64 + the errno (below 64) of
// the first write the system refused (a full disk, a file too large), so
// that the program that started it can say why in its own words.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "outside/tar11/TarArchive.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  if (argc < 3) {
    std::fprintf(stderr, "usage: tar11 xvf ARCHIVE | tar11 cvf ARCHIVE NAME...\n");
    return 2;
  }
  std::string mode = argv[1];
  if (!mode.empty() && mode[0] == '-') mode.erase(0, 1);
  bool verbose = mode.find('v') != std::string::npos;
  bool extract = mode.find('x') != std::string::npos;
  bool create = mode.find('c') != std::string::npos;
  if (extract == create || mode.find('f') == std::string::npos) {
    std::fprintf(stderr, "tar11: give x or c, and f\n");
    return 2;
  }
  tar11::Listener list;
  if (verbose) list = [](const std::string& n) { std::printf("%s\n", n.c_str()); };
  tar11::Result r;
  if (extract) {
    r = tar11::extract(argv[2], ".", list);
  } else {
    std::vector<std::string> names(argv + 3, argv + argc);
    if (names.empty()) {
      std::fprintf(stderr, "tar11: nothing to pack\n");
      return 2;
    }
    r = tar11::create(argv[2], "", names, list);
  }
  for (const auto& n : r.refused) std::fprintf(stderr, "tar11: refused unsafe member %s\n", n.c_str());
  if (!r.ok) {
    std::fprintf(stderr, "tar11: %s\n", r.error.c_str());
    return r.systemError > 0 && r.systemError < 64 ? tar11::kRefusedExitBase + r.systemError : 1;
  }
  return 0;
}
