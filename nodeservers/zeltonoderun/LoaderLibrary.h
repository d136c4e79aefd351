#pragma once
// The outside libraries of the node-run server: the loader and data store
// (kbxDynLoad), the environment library (kbxEnvTest) and the comma-separated
// import of SasPlug, found in the command
// folder ("X.dll" is X.so there) and loaded once per process.
#include <string>

#include "outside/kbxdynload/KbxDynLoadApi.h"

namespace zeltonoderun {

struct LoaderLibrary {
  KbxDynLoadDllFn* kbxDynLoadDll = nullptr;
  KbxDynLoadAbandonFn* kbxDynLoadAbandon = nullptr;
  KbxDynLoadFailureTextFn* kbxDynLoadFailureText = nullptr;
  KbxDynLoadRefusalFn* kbxDynLoadRefusal = nullptr;
  GetDataSheetNumColsFn* getDataSheetNumCols = nullptr;
  GetDataSheetInfosFn* getDataSheetInfos = nullptr;
  GetColStringsNumFn* getColStringsNum = nullptr;
  GetColStringsFn* getColStrings = nullptr;
  GetOneRowFn* getOneRow = nullptr;
  GetOneCellFn* getOneCell = nullptr;
  WriteToBinaryFileFn* write_to_binary_file = nullptr;
  ReadFromBinaryFileFn* read_from_binary_file = nullptr;
  WriteToTextFileFn* write_to_text_file = nullptr;
  WriteToColumnFilesFn* write_to_column_files = nullptr;
  DeleteDsFn* delete_ds = nullptr;
  GetDataSheetVersionFn* getDataSheetVersion = nullptr;
  SetMaxWorkMemorySizeFn* set_max_work_memory_size = nullptr;
  CopyCsvToQdtFn* copyCsvToQdt = nullptr;
  CopyColumnsToQdtFn* copyColumnsToQdt = nullptr;
  SetEnvVariableFn* setEnvVariable = nullptr;
  // SasPlug: a comma-separated file and its column kinds into a data-sheet
  // file (sheet, csv, unused, root folder, memory budget).
  using SasExportFn = void(const char*, const char*, const char*, const char*, int64_t);
  SasExportFn* sasExportCmd = nullptr;

  // The loaded libraries (null members for what could not be loaded); the
  // command folder is searched first, then the folder "Cmd" of the program.
  static const LoaderLibrary& get(const std::string& commandFolder);
};

// The current folder switched to the command folder for a call into the
// outside libraries and switched back afterwards.
class CommandFolderScope {
 public:
  explicit CommandFolderScope(const std::string& folder);
  ~CommandFolderScope();
  CommandFolderScope(const CommandFolderScope&) = delete;
  CommandFolderScope& operator=(const CommandFolderScope&) = delete;

 private:
  std::string saved_;
};

}  // namespace zeltonoderun
