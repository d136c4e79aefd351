#pragma once
// The scikit-learn anchors of the benchmarks: a script run by Debian's
// interpreter (/usr/bin/python3, where python3-sklearn lives), whose answers
// come back as text files of one value a line.  A missing interpreter or
// module fails the benchmark: it says so and the caller exits non-zero.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pyanchor {

inline const char* kPython = "/usr/bin/python3";

// Writes the script to dir/name and runs it with the arguments (each in
// single quotes, so none may hold one);
// false, with a line saying why, when it cannot run or fails.
inline bool run(const std::string& dir, const std::string& name, const std::string& script,
                const std::vector<std::string>& args) {
  const std::string path = dir + "/" + name;
  std::ofstream(path) << script;
  std::string command = std::string(kPython) + " '" + path + "'";
  for (const auto& a : args) command += " '" + a + "'";
  if (std::system((std::string(kPython) + " -c 'import sklearn' > /dev/null 2>&1").c_str()) != 0) {
    std::printf("scikit-learn cannot be imported by %s (Debian package python3-sklearn): the anchor cannot run\n",
                kPython);
    return false;
  }
  if (std::system(command.c_str()) != 0) {
    std::printf("the scikit-learn anchor %s failed\n", name.c_str());
    return false;
  }
  return true;
}

// The numbers of a file, one or more a line.
inline std::vector<double> numbers(const std::string& path) {
  std::vector<double> out;
  std::ifstream in(path);
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

// The share of positions where two label lists agree (0 when they differ in length).
inline double agreement(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
  return static_cast<double>(same) / static_cast<double>(a.size());
}

}  // namespace pyanchor
