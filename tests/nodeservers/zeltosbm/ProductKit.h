#pragma once
// Test support for the optimisation product's stand-in: a private copy of
// the install tree's bin folder (compile command, compiler, runner), models
// compiled there through mkzelto.bat, load modules run with the workbench's
// environment, and the reference run of glpsol on the same model and data.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "platform/Encoding.h"
#include "platform/Process.h"

namespace zeltosbmtest {

namespace fs = std::filesystem;

inline std::string dataPath(const std::string& name) { return std::string(KBX_TEST_DATA_DIR) + "/zeltosbm/" + name; }

// Copies mkzelto.bat, sabrelc and zeltolm of the build into <root>/bin.
inline std::string privateBin(const std::string& root) {
  const std::string bin = root + "/bin";
  fs::create_directories(bin);
  for (const char* name : {"mkzelto.bat", "sabrelc", "zeltolm"})
    fs::copy_file(std::string(KBX_BUILD_ROOT) + "/bin/" + name, bin + "/" + name, fs::copy_options::overwrite_existing);
  return bin;
}

// "mkzelto.bat <name>.sbm" in bin, as the compile batch runs it; the exit code.
inline int compile(const std::string& bin, const std::string& name, const std::string& model) {
  testsupport::writeFile(bin + "/" + name + ".sbm", model);
  platform::process::StartOptions options;
  options.workingFolder = bin;
  options.addEnv = {{"PATH", bin + ":/usr/bin:/bin"}};
  options.stdoutFile = bin + "/compile.out";
  options.stderrToStdout = true;
  return platform::process::runAndWait("/bin/sh -c \"mkzelto.bat " + name + ".sbm\"", options);
}

// Runs a load module with the result folder (and, when given, the stop flag)
// in the environment; the exit code.
inline int runModule(const std::string& module, const std::vector<std::string>& data, const std::string& results,
                     const std::string& stopFlag = "") {
  fs::create_directories(results);
  std::string command = "\"" + module + "\"";
  for (const auto& d : data) command += " \"" + d + "\"";
  platform::process::StartOptions options;
  options.workingFolder = results;
  options.addEnv = {{"KBX_ZELTO_RESULT_PATH", results}, {"KBX_ZELTO_PROGRESS_FILE", results + "/status.csv"}};
  if (!stopFlag.empty()) options.addEnv.push_back({"KBX_ZELTO_STOP_FLAG_FILE", stopFlag});
  options.stdoutFile = results + "/../run.out";
  options.stderrToStdout = true;
  return platform::process::runAndWait(command, options);
}

// The status table of a result folder, item -> value.
inline std::map<std::string, std::string> statusItems(const std::string& file) {
  std::map<std::string, std::string> items;
  const auto lines = platform::readTextLines(file);
  if (!lines) return items;
  for (const std::string& line : *lines) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos) items[line.substr(0, comma)] = line.substr(comma + 1);
  }
  return items;
}

// The cells of a CSV file with GLPK's quotes taken off.
inline std::vector<std::vector<std::string>> csvCells(const std::string& file) {
  std::vector<std::vector<std::string>> rows;
  const auto lines = platform::readTextLines(file);
  if (!lines) return rows;
  for (const std::string& line : *lines) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    size_t at = 0;
    for (;;) {
      const size_t comma = line.find(',', at);
      std::string cell = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
      cells.push_back(cell);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

// glpsol on the model and data in a folder of its own; CSV inputs are copied
// in as "input<i>.csv" (i counted among all data files).  Its solution report
// is "<folder>/sol.txt".
inline int glpsol(const std::string& folder, const std::string& model, const std::vector<std::string>& data) {
  fs::create_directories(folder);
  std::string command = "glpsol -m \"" + model + "\"";
  for (size_t i = 0; i < data.size(); ++i) {
    if (fs::path(data[i]).extension() == ".dat")
      command += " -d \"" + data[i] + "\"";
    else
      fs::copy_file(data[i], folder + "/input" + std::to_string(i + 1) + ".csv", fs::copy_options::overwrite_existing);
  }
  command += " -o \"" + folder + "/sol.txt\"";
  platform::process::StartOptions options;
  options.workingFolder = folder;
  options.stdoutFile = folder + "/glpsol.out";
  return platform::process::runAndWait(command, options);
}

}  // namespace zeltosbmtest
