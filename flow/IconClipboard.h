#pragma once
// Copy and paste of icons through the icon clipboard on disk, deletion of
// icons and arrows, and files or folders dropped from other programs.
//
// The icon copy folder holds one folder "n<i>" per copied node (what the
// node writes of itself) and soutaiPos.csv: a header row, then per node its
// old key, its top and left relative to the copied icons' smallest top and
// left, its children's keys and its parents' keys (each key followed by a
// blank; a single blank when there are none).
#include <string>
#include <vector>

class PrjFlow;
class qelNode;

namespace iconclip {

// Copies the selected icons, or the current icon when none is selected.
void mnuPrjIconCopy(PrjFlow& f);
// Empties the clipboard folder, makes a new copy folder in it and writes
// the copy there.
void copyIconsToClipboardFolder(PrjFlow& f, const std::vector<qelNode*>& nodes);
// Writes the node folders and soutaiPos.csv into folder; true.
bool writeCopiedIcons(PrjFlow& f, const std::string& folder, const std::vector<qelNode*>& nodes);
// Pastes the copy at the window's menu position.  Whole or nothing: when a
// node cannot be restored or given its icon, the nodes pasted so far go.
void mnuPrjPaste(PrjFlow& f);
// The copy folder is set and holds a ".csv" file.
bool hasCopiedIcons();
// Deletes the current node and its icon; without removeCompletely the node
// is kept for undo (module input and output nodes never are).
void mnuIconDel(PrjFlow& f, bool removeCompletely);
// Deletes the files and folders "<name>.*" of name's folder, errors ignored.
void deleteNodeWorkFiles(const std::string& name);
// Breaks the link of the selected arrow.
void mnuArrowDel(PrjFlow& f);
// Makes an icon at (x, y) for a dropped file or folder.
void oleDragDropProc(PrjFlow& f, const std::string& path, double x, double y);

// Connects the commands to the flow window's keys and menus.
void install();

}  // namespace iconclip
