#pragma once
// Calls a plug-in export the way the node-run server does: the library loaded
// from the command folder, sheets in the slots, a run-status object with its
// run files in the test's work folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace plugintest {

using Rows = std::vector<std::vector<std::string>>;

// The path of a file in the command folder (KBX_BUILD_ROOT/Cmd).
std::string commandFile(const std::string& name);
// An export of a library in the command folder (KBX_BUILD_ROOT/Cmd); this
// process takes on the node-run server's environment first.
PluginEntryFn* loadExport(const std::string& library, const std::string& name);

// The run files of one run: status, result and stop file ("0").
struct RunFiles {
  explicit RunFiles(const std::string& runName);
  std::string name, dir, status, result, stop;
  std::unique_ptr<dslib::KbxRunStatus> make() const;
  std::string resultLine() const;  // the result file's text, "" when missing
};

// An in-memory sheet from cell texts (integers and reals converted, strings
// interned in row order), finished as the node-run server hands it over.
dslib::DataSheet* makeSheet(const std::vector<std::string>& names,
                            const std::vector<int32_t>& types, const Rows& rows);
// Columns k (string) and v (integer) whose string list is z, y, x while the
// rows use x, y, z: codes that are not in order of first use.
dslib::DataSheet* reversedCodesSheet();
// Columns t (string) and n (integer), three rows (t codes 0, 1, 2; n 1,
// 2, 3), all in memory.  t's list: a text filling the string heap, then
// "0123456789", which goes to the overflow file, and "abc".  The overflow
// file is then cut short: text 1 cannot be read, as a store lost on disk.
dslib::DataSheet* sheetWithUnreadableTexts();
// Every cell as text: integers in decimal, reals by %g, strings their text.
Rows cells(dslib::DataSheet& sheet);
// The texts of a string column's list in code order.
std::vector<std::string> stringList(dslib::DataSheet& sheet, int column);

// A "##" parameter file of the method with the four header lines and entries.
std::string writeInfoFile(const std::string& fileName, const std::string& method,
                          const std::vector<std::string>& entries);
// A file of the given text.
std::string writeFile(const std::string& fileName, const std::string& text);

// The outcome of one export call.
struct Outcome {
  std::string result;  // the result file's line
  dslib::DataSheet* out[2] = {nullptr, nullptr};
  ~Outcome();
};
// Calls the export with the sheet (may be null) in slot 0 and the parameter
// file; with a status object and run files.
std::unique_ptr<Outcome> call(PluginEntryFn* fn, const std::string& runName,
                              dslib::DataSheet* input, const std::string& paramFile);
// Calls the export with the given slots and both texts, with a status object
// and run files; gives the result file's line.
std::string callSlots(PluginEntryFn* fn, const std::string& runName, intptr_t* lngArgs,
                      const std::string& strArg1, const std::string& strArg2);

// For a death test: the export called with its stop file removed, so that
// its first progress step ends the process; exits 0 should it return.
[[noreturn]] void callWithoutStopFile(PluginEntryFn* fn, const RunFiles& files, intptr_t* lngArgs,
                                      const std::string& strArg1, const std::string& strArg2);

}  // namespace plugintest
