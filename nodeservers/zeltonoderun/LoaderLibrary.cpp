/*
 * Loads the outside libraries on demand and keeps their exports as function pointers in one table
 * shared by the process. The handles are not closed, so a bound pointer stays usable.
 * CommandFolderScope switches the current folder, which belongs to the whole process, around a
 * call and puts it back.
 */
#include "nodeservers/zeltonoderun/LoaderLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "platform/Paths.h"

namespace zeltonoderun {
namespace {

// A file that exists but fails to load does not end the search; the next folder is tried. RTLD_NOW
// resolves functions at loading, so an unresolved one shows up here and not in a later call.
void* openLibrary(const std::string& commandFolder, const char* name) {
  for (const std::string& folder : {commandFolder, platform::programFolder() + "/Cmd"}) {
    if (folder.empty()) continue;
    std::string path = folder + "/" + name + ".so";
    if (!platform::fileExists(path)) continue;
    if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  }
  return nullptr;
}

// The pointer type comes from the member passed as out; a name the library does not export gives
// null.
template <class Fn>
void bind(void* lib, const char* name, Fn*& out) {
  out = lib ? reinterpret_cast<Fn*>(::dlsym(lib, name)) : nullptr;
}

}  // namespace

const LoaderLibrary& LoaderLibrary::get(const std::string& commandFolder) {
  static LoaderLibrary lib;
  static bool loaderBound = false, envBound = false, sasBound = false;
  static std::mutex m;
  std::lock_guard lock(m);
  // Each flag is set only once its library has loaded, so a failed load is tried again at the next
  // call, perhaps with another command folder. After a success the folder argument no longer
  // matters for that library.
  if (!loaderBound) {
    if (void* h = openLibrary(commandFolder, "kbxDynLoad")) {
      loaderBound = true;
      bind(h, "kbxDynLoadDll", lib.kbxDynLoadDll);
      bind(h, "kbxDynLoadAbandon", lib.kbxDynLoadAbandon);
      bind(h, "kbxDynLoadFailureText", lib.kbxDynLoadFailureText);
      bind(h, "kbxDynLoadRefusal", lib.kbxDynLoadRefusal);
      bind(h, "getDataSheetNumCols", lib.getDataSheetNumCols);
      bind(h, "getDataSheetInfos", lib.getDataSheetInfos);
      bind(h, "getColStringsNum", lib.getColStringsNum);
      bind(h, "getColStrings", lib.getColStrings);
      bind(h, "getOneRow", lib.getOneRow);
      bind(h, "getOneCell", lib.getOneCell);
      bind(h, "write_to_binary_file", lib.write_to_binary_file);
      bind(h, "read_from_binary_file", lib.read_from_binary_file);
      bind(h, "write_to_text_file", lib.write_to_text_file);
      bind(h, "write_to_column_files", lib.write_to_column_files);
      bind(h, "delete_ds", lib.delete_ds);
      bind(h, "getDataSheetVersion", lib.getDataSheetVersion);
      bind(h, "set_max_work_memory_size", lib.set_max_work_memory_size);
      bind(h, "copyCsvToQdt", lib.copyCsvToQdt);
      bind(h, "copyColumnsToQdt", lib.copyColumnsToQdt);
    }
  }
  if (!envBound) {
    if (void* h = openLibrary(commandFolder, "kbxEnvTest")) {
      envBound = true;
      bind(h, "setEnvVariable", lib.setEnvVariable);
    }
  }
  if (!sasBound) {
    if (void* h = openLibrary(commandFolder, "SasPlug")) {
      sasBound = true;
      bind(h, "sasExportCmd", lib.sasExportCmd);
    }
  }
  return lib;
}

CommandFolderScope::CommandFolderScope(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  saved_ = std::filesystem::current_path(ec).string();
  // An empty saved_ means there is nothing to switch back, as when the folder could not be read or
  // entered.
  if (ec || ::chdir(folder.c_str()) != 0) saved_.clear();
}

CommandFolderScope::~CommandFolderScope() {
  if (!saved_.empty() && ::chdir(saved_.c_str()) != 0) {
    // The saved folder has gone; the next scope starts from where we are.
  }
}

}  // namespace zeltonoderun
