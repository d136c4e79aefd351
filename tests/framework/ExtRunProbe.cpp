// An outside program for the external-run tests.  It is started with the
// five fields (program, parameter file, status file, stop file, result
// file).  The parameter file's first line says what to do:
//   args  write every argument, one a line, into the file named on line 2,
//         then the progress and the result "probe,0"
//   wait  write the progress 10 and wait until it is stopped (60 s at most)
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::ifstream param(argv[1]);
  std::string mode, out;
  std::getline(param, mode);
  std::getline(param, out);
  if (mode == "args") {
    std::ofstream o(out, std::ios::binary);
    for (int i = 0; i < argc; ++i) o << argv[i] << "\n";
    o.close();
    std::ofstream(argv[2], std::ios::binary) << "50\r\n";
    std::ofstream(argv[4], std::ios::binary) << "probe,0\r\n";
    std::ofstream(argv[2], std::ios::binary | std::ios::app) << "101\r\n";
    return 0;
  }
  std::ofstream(argv[2], std::ios::binary) << "10\r\n";
  for (int i = 0; i < 3000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}
