#pragma once
// The memo commands of a flow window: memos attached to icons, free memos,
// showing and hiding them all, the memo list of the canvas menu and the
// mouse press on a memo box.  A box is in use while its left or top differs
// from 0; in use without a (still valid) node it is a free memo.  At most 15
// free memos exist, one per entry of the canvas menu's memo list.
#include <QString>

class PrjFlow;
class QTextEdit;
class qelNode;
class frmResizeableText;

namespace memocmd {

constexpr int kMaxFreeMemos = 15;

bool inUse(const QTextEdit* box);
// The node box i is attached to while it is a valid node of the window's
// project; nullptr otherwise.
qelNode* attachedNode(PrjFlow& f, int i);
// Boxes in use without a node, in box order.
int freeMemoCount(PrjFlow& f);

// Attaches a memo to the node of the key (-1: the current icon), or moves
// the memo it has back beside its icon.
void mnuSetMemo(PrjFlow& f, int index);
// A new free memo at the point of the last right click on the canvas.
void mnuMemoNew(PrjFlow& f);
void mnuMemoDisp(PrjFlow& f);
void mnuMemoUnDisp(PrjFlow& f);
// Rebuilds the memo list of the canvas menu (before the menu opens).
void mnuMemoSubMenu(PrjFlow& f);
// Shows or hides the index-th free memo (its entry's tick says which).
void mnuMemoItem(PrjFlow& f, int index);
// A mouse press on memo box i.
void rtBoxMouseDown(PrjFlow& f, int i, Qt::MouseButton button);

// The caption of the n-th entry of the memo list for a memo's text: "M",
// the number, "." and the first ten characters after the leading blanks.
QString memoListCaption(int n, const QString& text);

// The memo tool window of the flow window, made hidden on first use.
frmResizeableText& memoTool(PrjFlow& f);
// Lets box i of the window report its mouse presses (done once per box).
void watchMemoBox(PrjFlow& f, int i, QTextEdit* box);

// Connects the commands to the canvas and icon menus.
void install();

}  // namespace memocmd
