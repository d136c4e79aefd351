// sheetcut_floor <parameter file> <filler> <filler> <answer file>: the least
// a run of the data-sheet window's way of working does, started as sheetCut
// is (with the same start and system calls, without the C library's start):
// the parameter file read whole and a fixed answer file written.  The
// window's answering runs of sheetCut are held to a ceiling over as many
// runs of it (bench/datasheet_bench.cpp).
#include <fcntl.h>
#include <unistd.h>

int sheetCutMain(int argc, char** argv, char**) {
  if (argc < 5) return 2;
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
  }
  ::close(in);
  if (n < 0) return 1;
  const int out = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return 1;
  static const char kAnswer[] = "0,0,-1,9000\r\n";
  const bool written = ::write(out, kAnswer, sizeof kAnswer - 1) == static_cast<ssize_t>(sizeof kAnswer - 1);
  return ::close(out) == 0 && written ? 0 : 1;
}

#if !defined(KBX_SHEETCUT_OWN_START)
int main(int argc, char** argv, char** envp) { return sheetCutMain(argc, argv, envp); }
#endif
