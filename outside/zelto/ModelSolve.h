#pragma once
// One run of a load module: the attached MathProg model, the run's data files
// (".dat" files are data sections, any other file is CSV input i, read by the
// model as "input<i>.csv"), solved by GLPK (LP by the simplex method, MIP by
// branch and cut), then the model's output statements; their ".csv" and
// ".txt" files, GLPK's solution report "solfile.txt" and the status table
// "status.csv" end up in the result folder.
#include <chrono>
#include <string>
#include <vector>

struct glp_prob;
struct glp_tree;

namespace zeltoproduct {

// Exit codes of a load module.
enum ExitCode : int { kSolved = 0, kModelError = 1, kNoSolution = 2, kStoppedUnsolved = 3 };

struct RunFiles {
  std::string resultFolder;  // where the results go (absolute)
  std::string progressFile;  // rewritten each second, then the status table
  std::string stopFlagFile;  // its existence asks the run to stop
};

class ModelSolve {
 public:
  ModelSolve(std::string modelName, std::string modelText, RunFiles files);
  // Runs the model on the data files (paths as given); returns the exit code.
  int run(const std::vector<std::string>& dataFiles);

 private:
  int solveModel(const std::vector<std::string>& dataFiles, const std::string& scratch);
  // The simplex method in short slices, so that the progress file and the
  // stop flag are seen between them; false when stopped.
  bool simplexInSlices(glp_prob* lp, int& glpkResult);
  static void branchCallback(glp_tree* tree, void* self);
  bool stopAsked() const;
  void writeState(const std::string& state, std::string objective);
  void progressTick(const std::string& objective);
  void collectResults(const std::string& scratch, const std::vector<std::string>& inputs);

  std::string name_, text_;
  RunFiles files_;
  std::chrono::steady_clock::time_point start_, lastProgress_;
  int rows_ = 0, cols_ = 0;
  bool stopped_ = false;
};

// Rewrites a CSV file that GLPK's table driver wrote in the plain form of the
// system's tables: a quoted field loses its quotes unless it holds a comma.
bool plainCsv(const std::string& path);

}  // namespace zeltoproduct
