#pragma once
// Small file routines shared by the tree, the flow editor and the node
// model: copies on both sides of the client/server package, copies by name
// patterns, recursive search, the first line of a file, the opt-in debug log.
#include <string>
#include <vector>

namespace workspace {

// File-name wildcard match ("*" any run, "?" one character), letters compared
// without case as the file system does.
bool matchesWildcard(const std::string& name, const std::string& pattern);

// Local copy (errors ignored), then in client/server mode the same copy on the
// server.  The result is always true.
bool copyFileBothSides(const std::string& source, const std::string& destination);
bool copyFolderBothSides(const std::string& source, const std::string& destination);

// Copies the plain files of sourceFolder that match each pattern into
// destinationFolder; a file of size 0 (a placeholder) is copied from
// fallbackFolder instead.
void copyFilesByPatterns(const std::string& sourceFolder, const std::string& destinationFolder,
                         const std::vector<std::string>& patterns,
                         const std::string& fallbackFolder);

// Adds the full paths of the matching files, the folder's own first, then
// each subfolder's depth first.
void findFilesRecursive(const std::string& folder, const std::string& pattern,
                        std::vector<std::string>& collection);

// "" when the file cannot be read.
std::string readFirstLine(const std::string& path);
// The name a link item (".rf1" file) shows: its own stem and the extension
// of the file it links to.
std::string linkShownName(const std::string& linkName, const std::string& target);

// The opt-in debug log (initGS::debugMessageLog): written only while it exists.
void writeDebugMessageLog(const std::string& text, bool withTime);
// An object that writes itself into the debug dump.
class DebugDumpable {
 public:
  virtual ~DebugDumpable() = default;
  virtual void dumpToFile(std::vector<std::string>& lines) const = 0;
};
void dumpObjectToDebugLog(const std::string& text, const DebugDumpable* object);

// Names in a folder, sorted by name: plain files or subfolders ("." and ".."
// left out).
std::vector<std::string> listFileNames(const std::string& folder);
std::vector<std::string> listFolderNames(const std::string& folder);

}  // namespace workspace
