// A stand-in for the consistency-check program, run as
// "<program> <parameter file> <status file> <stop file> <answer file>": it
// copies the data file named on line 1 of the parameter file to the result
// file of line 2 and answers 0, or answers 1 when a line is missing; its
// status ends at 101, the end of a program run.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::ifstream in(argv[1]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::error_code ec;
  const bool ok = lines.size() == 4 &&
                  std::filesystem::copy_file(lines[0], lines[1], std::filesystem::copy_options::overwrite_existing, ec);
  std::ofstream(argv[4], std::ios::binary) << "qelDataMaintenance," << (ok ? 0 : 1) << "\r\n";
  std::ofstream(argv[2], std::ios::binary) << "101\r\n";
  return ok ? 0 : 1;
}
