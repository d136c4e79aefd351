#pragma once
// Builds the object browser's tree from the folder description files
// (kbxIconDescription.df1) of the user root and of the common folder.
#include <map>
#include <string>
#include <vector>

#include "workspace/IconInfoPool.h"
#include "workspace/WorkspaceTree.h"

namespace workspace {

inline constexpr const char* kDescriptionFile = "kbxIconDescription.df1";
inline constexpr const char* kCommonArea = "共通";

// What the build reads of the shell's settings.
struct BuildSettings {
  std::string userRoot;                  // "/" form
  std::vector<std::string> topLevel;     // the browser's top-level folder names
  std::string commonFolder;              // "/" form
  bool canUseSplus = false;
  int projectOrder = 0;                  // 1 by name, 2 by update date
  // The settings of the running workbench.
  static BuildSettings fromShell();
};

// The lists and mode a folder hands down to its subfolders.
struct FolderLists {
  std::vector<std::string> patterns;
  std::vector<std::string> pairs;  // ext1, image1, ext2, image2, ...
  bool folderItemsMode = false;
};

class TreeBuilder {
 public:
  TreeBuilder(WorkspaceTree& tree, BuildSettings settings);

  // Fills the (cleared) tree; the record pool should be cleared first.
  void buildWorkspaceTree();
  // Adds one folder with everything below it.
  void readIconDescription(const std::string& folder, const IconInfoPtr& parentInfo,
                           const std::string& caption, FolderLists lists);

 private:
  void addRecord(const std::string& line, const std::string& folder, const std::string& tag);
  TreeNode* nodeOfRecord(const IconInfoPtr& info) const;

  WorkspaceTree& tree_;
  BuildSettings settings_;
  TreeNode* currentRootFolderNode_ = nullptr;  // root record of the file being read
  std::map<int32_t, TreeNode*> recordNodes_;     // node of each record key
};

// Entries of a folder: subfolders and items, by the mode's rules.
struct FolderEntry {
  std::string name;
  bool isFolder = false;
};
std::vector<FolderEntry> listFolderEntries(const std::string& folder,
                                           const std::vector<std::string>& patterns,
                                           bool folderItemsMode);
// Pattern by pattern, in listing order; a name matching two patterns comes twice.
std::vector<std::string> listFilesByPatterns(const std::string& folder,
                                             const std::vector<std::string>& patterns);
std::vector<std::string> listSubfoldersByPatterns(const std::string& folder,
                                                  const std::vector<std::string>& patterns);
int countFilesByPattern(const std::string& folder, const std::string& pattern);
int countSubfoldersByPattern(const std::string& folder, const std::string& pattern);

// Drops the projects the tools object does not show (none without it).
void hideInvisibleProjects(const std::string& folder, std::vector<FolderEntry>& entries);
// "module", "project_public" or "project_protected".
std::string getProjectImageName(const std::string& projectPath);
// The ancestor of path (or path) that lies directly in folder; path itself
// when it is not under folder.
std::string getTopFolderUnder(const std::string& folder, const std::string& path);
// Newest first by the date of projDefFile.txt (or of the folder).
void sortByProjectDate(const std::string& folder, std::vector<FolderEntry>& entries);
// Hands every child of "共通\プロジェクト" to the publication colouring.
void colourPublishedProjects(const WorkspaceTree& tree);

// Splits a record line: comma separated, fields may be double-quoted,
// unquoted fields lose their outer blanks.
std::vector<std::string> splitRecord(const std::string& line);

}  // namespace workspace
