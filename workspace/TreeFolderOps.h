#pragma once
// The folder and project commands of the object browser without a window:
// new folders, renames, cut and paste, deletes.  The disk comes first: a
// create, rename, move or delete acts on the disk, and the tree and the
// records change only when that worked; a failure prints
// "<path> を変更できませんでした。".  Publication to the common area uses the
// same checks and routines.
#include <functional>
#include <string>

#include "workspace/ObjectBrowser.h"

namespace workspace {

// Asks for a text (an input box): prompt, title and default; "" when cancelled.
using AskText = std::function<std::string(const std::string& prompt, const std::string& title,
                                          const std::string& defaultText)>;

// The publication steps the folder commands call around moves into and out
// of the common project folder.  Unset: no attribute file, nothing to copy,
// no lock to release.
struct PublicationSteps {
  // Makes the project attribute file; attrFile receives its path ("" for
  // none).  False stops the command.
  std::function<bool(std::string& attrFile)> makeProjectAttrFile;
  // Copies the attribute file into the published project entry of destination.
  std::function<void(const std::string& attrFile, const std::string& destination)>
      copyAttrFileToPublishedProject;
  // Releases the lock of a project moved out of the common area.
  std::function<void(ObjectBrowser& browser, TreeNode* node)> deleteColorForPubProjects;
};
// (The project images are recoloured through services().updateColorForPubProjects.)
PublicationSteps& publicationSteps();

// Whether the tree menu would offer "削除" for the node (by default the
// menu preparation's answer; unset: offered).
std::function<bool(ObjectBrowser& browser, TreeNode* node)>& deleteOfferedByMenu();

// ---- checks shared with publication -----------------------------------------

// True outside the common area and for "共通" itself; otherwise true when the
// node's file or folder exists under the common folder, else the two lines
// of the message window and false.
bool existsCheck(ObjectBrowser& browser, TreeNode* srcNode);
// False for the roots, palette nodes and fixed folders that are never deleted.
bool isDeletableNode(const TreeNode* node);
// Whether the node may be cut or shared (a line when an open project blocks it).
bool canCutOrShare(const TreeNode* node);
// True when no child's text equals name, compared without case.
bool childNameIsFree(const TreeNode* node, const std::string& name);
// The node's record gets path (prefix "/" path with a prefix), each record
// below it the new path of its parent joined with its own file name.  False
// at the first node without a record (the walk stops there).
bool rerootIconPaths(TreeNode* node, const std::string& path, const std::string& prefix);

// Closes, without the save question, the open project of the node's tree
// path; every open project below a folder.
void closeProjectOfNode(const TreeNode* node);
void doCloseAllProjectUnderIt(const TreeNode* folder);

// The record of a node keyed "num<key>" (nullptr for other nodes).
IconInfoPtr recordOfNode(const TreeNode* node);

// ---- the commands -----------------------------------------------------------

// New folder under parent; an empty name is asked for.  True when made.
bool addFolder(ObjectBrowser& browser, TreeNode* parent, const std::string& name, const AskText& ask);
// Renames the node, asking for the new name.
void changeNodeName(ObjectBrowser& browser, TreeNode* node, const AskText& ask);
// Remembers the node as the cut node.
void cutFolder(ObjectBrowser& browser, TreeNode* node);
// Moves the cut node into target.
void pasteFolder(ObjectBrowser& browser, TreeNode* target);
// Deletes the node from the disk and the tree (projects are closed first,
// after one question).  False when nothing was deleted.
bool deleteTreeNode(ObjectBrowser& browser, TreeNode* node);

}  // namespace workspace
