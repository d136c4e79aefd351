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

// What creation needs of the object browser and of node set-up built
// elsewhere.  Not connected: no palette item; nothing more is prepared.
struct Hooks {
  // The palette's selected item (selectedIconInfoObj) and its clearing.
  std::function<IconInfo*()> selectedIconInfo;
  std::function<void()> clearSelectedIconInfo;
  // Kind-specific set-up of a node made from an item (module sub-project,
  // data folder, database definition, add-on definition, S function).
  std::function<void(PrjFlow&, qelNode&, const IconInfo&, const std::string& realPath)> prepareFromItem;
  // A module node's sub-project window (kind 58 made by kind).
  std::function<bool(PrjFlow&, qelNode&, const std::string& name)> createModuleProject;
};
Hooks& hooks();

bool makeEmptyFile(const std::string& path);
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
qelNode* makeNewIcon02(PrjFlow& f, double x, double y, const std::string& caption, int32_t capType,
                       const std::string& definitionFile);
// Every icon from its node, then the arrows.
void RefreshIcon(PrjFlow& f);
// One icon's result mark and comment.
void HasResult(PrjFlow& f, int key, bool keepComment, const std::string& comment);
void doDispReportingMark(PrjFlow& f);

}  // namespace iconcreate
