#pragma once
// One run of the decision-tree workbench from its parameter file: the input
// data sheet is read, the tree grown, and every result file written beside
// the model file B.mod (B.qdt with the rows' predictions, B.rul, B.rtb), the
// tree file in both places, the summary beside the parameter file and the
// info file.
#include <string>

#include "outside/treebench/TreeFiles.h"

namespace treebench {

struct RunPaths {
  std::string input;        // the data sheet (.qdt)
  std::string parameters;   // "<work>/qelNode<key>.par"
  std::string model;        // B.mod
  std::string info;         // the node's info file
  std::string treeFile;     // B.tr1 in the work folder
  std::string treeFileReal; // its copy where the data really lies
  InfoHeader header;
  long long memoryMB = 0;
  // The run protocol's status and result files ("" none): the progress in
  // percent while the tree grows, "TreeDesk,<code>" at the end.
  std::string statusFile;
  std::string resultFile;
  // The stop file ("" none): the run ends, with code 9990, once it is gone.
  std::string stopFile;
};

// Writes the result line "TreeDesk,<code>" (and the finished status) of a
// run that ended before growing a tree, and under it `why` ("" none) for the
// workbench's message window; the codes are the plug-ins' ones
// (dslib::RunResult).
void writeRunResult(const RunPaths& paths, int code, const std::string& why = "");

// B + ext for the model file B.mod.
std::string besideModel(const std::string& model, const std::string& ext);
// The summary file: the parameter file with "par" replaced by "smy".
std::string summaryPath(const std::string& parameters);

// "" or why the run failed (the files written so far stay).  The progress,
// the result code and under it the reason of a failure (or the rows a
// success left out) go to the run protocol's files.
std::string runTree(const RunPaths& paths, const GrowSpec& spec);
// The column names and types (1 text, 2 integer, 3 real) of a data sheet;
// false when it cannot be read.
bool sheetColumns(const std::string& qdt, std::vector<std::string>& names, std::vector<int>& types);

}  // namespace treebench
