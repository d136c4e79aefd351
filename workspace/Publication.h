#pragma once
// Publication between the user's areas and the common area: the commands
// "共通へコピー" and "取り込み" of the tree menu, the project attribute file
// of the tools object, and the images of published projects.
#include <functional>
#include <string>

#include "workspace/WorkspaceTree.h"

namespace workspace {

class ObjectBrowser;

// The line printed when a destination is already taken on disk.
inline constexpr const char* kHiddenDestinationLine = "貼り付け先は同名の（隠し）ファイルが存在します．";

// The menu item: copyToCommon for a node outside the common area,
// takeInFromCommon for one inside.  makeTree rebuilds the whole tree (the
// window's own rebuild when the browser is shown).
void pastePublication(ObjectBrowser& browser, TreeNode* node, const std::function<void()>& makeTree);
void copyToCommon(ObjectBrowser& browser, TreeNode* node, const std::function<void()>& makeTree);
void takeInFromCommon(ObjectBrowser& browser, TreeNode* node, const std::function<void()>& makeTree);

// The tools object's attribute file: attrFile becomes "" without the tools
// object (true), else the path the object answers; false when it refuses or
// fails.
bool makeProjectAttrFile(std::string& attrFile);
// Copies the attribute file into the top-level entry of a published project
// (destination: a path in the common project folder).
void copyAttrFileToPublishedProject(const std::string& attrFile, const std::string& destination);

// Project images: the top-level entry of the node's project area gets
// "module" (user's area) or the tools object's image (common area).
void updateColorForPubProjects(TreeNode* node);
// By tree path (an item first, then a folder); the hook of the tree build.
void updateColorForPubProjects(WorkspaceTree& tree, const std::string& treePath);
// ".pr0" nodes get the image, every other node "close", down the tree.
void updateColorForPubProjectsCore(TreeNode* node, const std::string& image);
// Hands the top-level entry of the node's user project to the tools
// object's lock release.
void deleteColorForPubProjects(TreeNode* node);

// Copies a file or a whole folder to destination, replacing what is there
// only once the copy is complete; a failed copy is removed and the old
// destination kept.  With linksAsFiles every link item (".rf1") of a copied
// folder becomes a copy of the file it links to, under the name the tree
// shows for it.
bool replaceWithCopy(const std::string& source, const std::string& destination, bool linksAsFiles = false);
// In the folder and below it, each link item becomes a copy of the file it
// links to; false when a linked file is missing or cannot be copied, or its
// name is taken in that folder.
bool replaceLinksByFiles(const std::string& folder);

// Hands the attribute file and lock steps to the folder commands' paste.
void connectPublicationSteps();

}  // namespace workspace
