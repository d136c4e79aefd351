#pragma once
// System initialisation: fixes the system folders, makes the per-user tree on
// first use (default tree and sample projects), clears what earlier runs left,
// and loads the small tables other parts look things up in.
#include <array>
#include <string>
#include <vector>

namespace initGS {

// Runs once per process after the install folder is known
// (Module1::installFolder); false when the workbench may not go on.
// Throws std::filesystem::filesystem_error when the temp folders cannot be
// made or the samples cannot be copied.
bool systemInit();

// The logon name of the user.
std::string getWindowsUserName();

// A value of the S-PLUS location key of HKEY_LOCAL_MACHINE; "" when missing.
std::string readSplusRegistry(const std::string& valueName);

// Graph-sheet table: rows of four texts (two type names, two command texts).
struct GraphSheetRow {
  std::array<std::string, 4> col;
};
void loadGraphSheetTable(const std::string& menuFile, const std::string& functionFile);
// The 1-based row whose first two columns equal the texts, or -1.
int findGraphSheetRow(const std::string& first, const std::string& second);
const std::vector<GraphSheetRow>& graphSheetTable();

// When S-PLUS answers: runs its finishing procedure and closes it.
void finishSplus();

// Tables and values fixed by the initialisation.
struct ScriptFunctions {
  std::vector<std::string> first, second, third;  // equal lengths
};
const ScriptFunctions& scriptFunctions();
void loadScriptFunctions(const std::string& file);
// The S system-function table: 196 entries.
const std::vector<std::string>& sSysFunTable();
inline constexpr int kSSysFunCount = 196;

inline std::string propertyFile;        // systemUserRoot + "/systemInformationsForActiveX.txt"
inline std::string debugMessageLog;     // systemUserRoot + "/debugMessageLog.txt"
inline std::string moveCursorFile;      // "" when it could not be loaded
inline std::string checkMarkFile;       // "" when it could not be loaded
inline std::string iconFileExtension;   // of the reporting object

// Set when systemInit found another workbench working in the same user
// folder: the text that this start ends with.
inline std::string userRootInUse;

// Work folders of flow windows: deleted at start-up unless a running
// workbench process holds them (see WorkFolderLock.h).
void removeOldWorkFolders(const std::string& userRoot);

}  // namespace initGS
