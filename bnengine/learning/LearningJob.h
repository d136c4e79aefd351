#pragma once
// The engine's side of one run of the outside learning library Lernix: finds
// the folders, names and writes the run's files in the temporary folder,
// loads the library, calls its export ("structure" or "cpt") and reads the
// return code.  The export runs on a worker thread while the calling thread
// waits in the engine's yield hook, so progress polls and stop requests of
// the client reach the run.
#include <cstdint>
#include <string>
#include <vector>

#include "bnengine/com/ComTypes.h"

namespace bn {

struct LearningRecord;

using cvapi::HRESULT;

class LearningJob {
 public:
  LearningJob() = default;
  LearningJob(const LearningJob&) = delete;
  LearningJob& operator=(const LearningJob&) = delete;
  ~LearningJob();

  // Finds the temporary folder (the given one, else TEMP, else the user's
  // temp folder), sets ROOTDIR to the home folder and finds the library.
  HRESULT prepare(const std::string& tempFolder = {});
  // Learns a network from the data file into outFile.  An empty target text
  // of the record is given one "1" per data column.
  HRESULT runStructure(const std::string& dataFile, const std::string& outFile, LearningRecord& record);
  // Learns the table of node given its parents into outFile, the library's
  // result file; criterion is the criterion code as text.
  HRESULT runTable(const std::string& dataFile, const std::string& outFile, const std::string& node,
                   const std::vector<std::string>& parents, const std::string& criterion);

  // The number in the status file; -1 when it cannot be opened.
  int32_t progress() const;
  // Asks the run to stop by removing the stop file.
  void quit();

  const std::string& tempFolder() const { return tempFolder_; }
  const std::string& libraryPath() const { return libraryPath_; }
  const std::string& errorText() const { return errorText_; }

  // A new empty file folder + "/lrng<seconds since 1970>" + suffix, made so
  // that no other file is taken (a counter follows the seconds when the name
  // exists); its name, or "" when none can be made.
  static std::string createRunFile(const std::string& folder, const std::string& suffix);
  // The code in a return-code file: the second comma-separated field of the
  // first line, 0 when there is one field; -1 when the file cannot be
  // opened, -2 when it is empty.
  static int32_t readReturnCode(const std::string& file);
  // The texts after the code on that line (comma-separated, quoting as the
  // engine's comma splitter reads it): what the library names as the cause
  // of a refusal, the arguments of the code's message.
  static std::vector<std::string> readReturnTexts(const std::string& file);

 private:
  HRESULT failWith(std::string text);
  HRESULT systemFailure();
  bool createRunFiles();
  void removeRunFiles();
  // Loads the library, calls the export on a worker thread and reads the
  // return code; the run files exist while it runs.
  HRESULT callLibrary(const char* exportName, int kind, const std::vector<std::string>& args);

  std::string tempFolder_;
  std::string libraryPath_;
  std::string sortLibraryPath_;
  std::string statusFile_, returnCodeFile_, stopFile_;
  std::string errorText_;
};

// The folder the learning library is looked for in: the engine's own folder,
// unless a folder was set here (an empty text: the engine's folder again).
void setLearningLibraryFolder(std::string folder);
// That folder with a trailing "/"; empty when it cannot be found.
std::string learningLibraryFolder();
// 90% of the machine's physical memory in bytes, at most 2147483647.
int32_t learningMemoryLimit();

}  // namespace bn
