#pragma once
// Icon creation on the flow canvas (from a palette item, a dropped file or a
// node kind) and the refresh of icons from their nodes.
#include <cstdint>
#include <functional>
#include <string>

class IconInfo;
class PrjFlow;
class qelNode;

namespace iconcreate {

// The palette's selected item (the object browser's selectedIconInfoObj)
// and its clearing.  Not connected: no palette item.
struct Hooks {
  std::function<IconInfo*()> selectedIconInfo;
  std::function<void()> clearSelectedIconInfo;
  // Makes the palette item of a tree path (what a drag from the browser
  // carries) the selection; false when no item there makes a node.
  std::function<bool(const std::string& treePath)> selectTreeItem;
};
Hooks& hooks();

bool makeEmptyFile(const std::string& path);
// Line 6 of an add-on item's definition file (its object's ProgID); "" when
// the file is missing.
std::string readAddOnActiveObjName(const IconInfo& info);
// Fills a new add-on node from the item's definition file: kind (line 2),
// caption (line 4), name and object (line 6).  False after telling the user
// when the file cannot be read.
bool readAddOnActiveXInfo(qelNode& nd, IconInfo& info);
// Gives a module node a sub-project window: a new project with its work
// folder in the node's module folder, under this window's project folder.
PrjFlow* createModuleProject(PrjFlow& f, qelNode& nd, const std::string& name);
// Gives a module node the sub-project stored in the project folder source
// (loaded under caption), with its files in the node's module folder.
PrjFlow* loadModuleProject(PrjFlow& f, qelNode& nd, const std::string& source, const std::string& caption);
// The two lines "A" and "".
bool makeNewTableDataFile(const std::string& path);
// Places a new icon for the node with its picture centre at (x, y).
void placeNewIcon(PrjFlow& f, qelNode& nd, double x, double y, bool focus);
int createIconFromPalette(PrjFlow& f, double x, double y);
qelNode* makeNewIconFromIconInfo(PrjFlow& f, double x, double y, IconInfo& info);
bool makeNewIconOfKind(PrjFlow& f, double x, double y, const std::string& name, int32_t capType, qelNode*& node);
// An icon for a new node whose file is copied in from source or made new
// (newFileKind "txt", "dat", "mio"), or for a given node (paste).
bool makeNewIconWithFile(PrjFlow& f, double x, double y, IconInfo& info, int32_t capType, const std::string& source,
                         const std::string& newFileKind, qelNode* node);
// A new data node for a shared file of the server: its name, result and
// placeholder file; the current icon shows it.
bool addIcon1(PrjFlow& f, const std::string& name, const std::string& path, const std::string& category,
              qelNode& nd, int32_t capType);
qelNode* makeNewIcon02(PrjFlow& f, double x, double y, const std::string& caption, int32_t capType,
                       const std::string& definitionFile);
// A new optimisation-model icon at (x, y): asks for the model's name and
// opens the model form for it (the icon is made when the form is saved).
void mnuCreateIconZeltoModel02(PrjFlow& f, double x, double y);
// Every icon from its node, then the arrows.
void RefreshIcon(PrjFlow& f);
// One icon's result mark and comment.
void HasResult(PrjFlow& f, int key, bool keepComment, const std::string& comment);
void doDispReportingMark(PrjFlow& f);

}  // namespace iconcreate
