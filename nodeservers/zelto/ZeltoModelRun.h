#pragma once
// The run path of the optimisation-model form: compiling the model through
// the product's compile batch (in a folder of the user's work folder, never
// in the install tree) when the load module is missing or older than the
// model file, turning the node's inputs into data files, running the
// load module with its run files named in the environment, and collecting
// and post-processing its result files into the node's outputs.  The form
// (ZeltoModelDefineForm of ZeltoSbm) supplies the model and the command-line
// runner window; this part needs no window toolkit.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelto {

class RunScratchFiles;

// The command-line runner window's call (runExeForm::runCommand02): returns
// the runner's status; exitStatus is the process's exit code, 0 after Stop.
using CommandRunner = std::function<int16_t(
    const std::string& commandLine, bool show, const std::string& caption, const std::string& progressFile,
    const std::string& stopFlagFile, const std::vector<std::string>& environment, const std::string& folder,
    int32_t& exitStatus)>;

// What formRun hands back, element i for output i.
struct ModelOutputs {
  std::vector<std::string> names;     // outputArg: each result's base name, "status" first
  std::vector<std::string> results;   // myResult: the data-sheet file of a table, else the text file
  std::vector<std::string> rawFiles;  // myResultNamaFile: the load module's file, copied
};

class ZeltoModelRun {
 public:
  // modelFile: the form's model file; modelName: the name its label shows.
  ZeltoModelRun(std::string modelFile, std::string modelName, CommandRunner runner);

  // formRun without the form's visibility test.
  bool formRun(const std::vector<std::string>& parentResult, const std::string& outputFolderPath,
               ModelOutputs& outputs);
  bool compileModel(const std::string& modelFilePath, const std::string& loadModulePath);
  bool runZeltoLoadModule(const std::string& loadModulePath, const std::vector<std::string>& dataFiles,
                          const std::string& collectionFolder, std::vector<std::string>& resultFiles);

  // "<root>/bin", else $ZELTO_BIN when that folder is missing and the
  // variable is set.
  static std::string binFolder(const std::string& root);
  // The model name as the compiler's file names take it: "(" and ")", and
  // every other character that the shell would read, become "_".
  static std::string compileName(const std::string& modelName);
  // The compile batch: four lines with LF ends, line 3 empty (no drives);
  // it runs the compile command (found on PATH, in <bin>) in `folder`.
  static std::string compileBatch(const std::string& folder, const std::string& name);
  // How often and how far apart the result folder's delete is tried.
  int deleteTries = 50;
  int deleteWaitMs = 100;

 private:
  bool dataFileList(const std::vector<std::string>& parentResult, std::vector<std::string>& dataFiles,
                    RunScratchFiles& scratch);
  bool statusOutput(const std::string& outputFolder, ModelOutputs& outputs);
  void collectResult(const std::string& file, const std::string& collectionFolder,
                     std::vector<std::string>& resultFiles, bool& statusFailed);
  void removeResultFolder(const std::string& folder);

  std::string modelFile_, modelName_;
  CommandRunner runner_;
  std::string work_;  // "<temp>/Zelto"
};

}  // namespace zelto
