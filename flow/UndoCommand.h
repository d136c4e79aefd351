#pragma once
// Undo of icons deleted with undo: Ctrl+Z on the canvas or an icon and the
// icon menu's "元に戻す(Ctrl-Z)" bring back the last deleted node with its
// icon.
class PrjFlow;

namespace undocmd {

// Pops the window's undo folder: the node comes back under the next key,
// its icon at its old place, without links; nothing when the stack is
// empty.
void mnuPrjUndo(PrjFlow& flow);
// Connects the command to the window's keys and menus.
void install();

}  // namespace undocmd
