#pragma once
// The files a run leaves in the user's temp folder: the files it made there
// go when the run ends, and every file left there goes when the workbench
// ends (the start clears the folder the same way).
#include <set>
#include <string>

namespace initGS {

// The names of the files directly in `folder` (no subfolders).
std::set<std::string> fileNamesIn(const std::string& folder);

// Removes every file directly in `folder` (read-only ones too); subfolders
// stay.  Failures are logged with the file's name.
void removeFilesIn(const std::string& folder);

// What the session left, cleared at the workbench's end however it ends:
// the run folders "*.LV1" (any case) in the user's temp folder, every file
// directly in it, in its data sheets' folder "ds" and in the data-sheet
// views' folder, the canvas's copy buffer and everything in the optimisation
// servers' work folder.  Failures are logged.
void clearSessionTemp();

// While it lives, notes what `folder` held; when it ends, removes every file
// made there since, except those named in `kept` (files the session shares
// between runs, which go at its end).
class RunTempFiles {
 public:
  RunTempFiles(std::string folder, std::set<std::string> kept);
  ~RunTempFiles();
  RunTempFiles(const RunTempFiles&) = delete;
  RunTempFiles& operator=(const RunTempFiles&) = delete;

 private:
  std::string folder_;
  std::set<std::string> before_, kept_;
};

}  // namespace initGS
