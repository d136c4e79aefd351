#pragma once
// What a drop on the object browser's tree adds: a node of a flow becomes a
// reusable object of its area (a script definition, a model file, a project,
// a database link, a data file), and files and folders of the desktop
// become data items (link files ".rf1", folders mirrored as folders of
// links).  Each adder works on the disk and the tree and answers true when
// something was added; an object whose name is taken is replaced only after
// the user agreed.
#include <string>
#include <vector>

class qelNode;

namespace workspace {

class ObjectBrowser;
struct TreeNode;

namespace treedrops {

// The node of a flow icon dropped on target (the node under the pointer).
// Returns the node that became the target (target's folder for an item), or
// nullptr when the drop is not taken (no target, the common area).
TreeNode* dropNode(ObjectBrowser& browser, TreeNode* target, qelNode& node);
// Desktop files and folders dropped on target, in order; returns the node
// that became the target (nullptr without one).
TreeNode* dropFiles(ObjectBrowser& browser, TreeNode* target, const std::vector<std::string>& paths);

enum class ScriptKind { script, sScript, rScript };
bool addScriptFileToTree(ObjectBrowser& browser, TreeNode* target, const std::string& definitionFile,
                         const std::string& caption, ScriptKind kind);
bool addModelToTree(ObjectBrowser& browser, TreeNode* target, const std::string& caption, qelNode& node);
bool addModuleAsProject(ObjectBrowser& browser, TreeNode* target, qelNode& node, const std::string& caption);
bool addDatabaseLinkToTree(ObjectBrowser& browser, TreeNode* target, qelNode& node);
// mode 1 copies the file, mode 2 writes a link file.
inline constexpr int kCopyMode = 1, kLinkMode = 2;
bool addDataFileToTree(ObjectBrowser& browser, TreeNode* target, const std::string& source,
                       const std::string& caption, int mode);
bool addDataFolderToTree(ObjectBrowser& browser, TreeNode* target, const std::string& sourceFolder,
                         const std::string& caption);
bool mirrorFolderAsLinks(ObjectBrowser& browser, TreeNode* target, const std::string& sourceFolder);

// Writes a link file naming `linked` (one line, UTF-8), replacing an older
// one only when whole: 0 or the errno of the step that failed.
int writeLinkFile(const std::string& linkFile, const std::string& linked);

}  // namespace treedrops
}  // namespace workspace
