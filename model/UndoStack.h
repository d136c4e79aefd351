#pragma once
// The undo folder of a flow window's work folder: the stack of deleted nodes
// that qelNode::deleteToUnDoDir pushes, slots "icon.1" .. "icon.50" with the
// node block ("description") and the node's files under their old names.
#include <string>

class ProjectFlow;
class qelNode;

namespace undostack {

// "<work>/undoStackFolder".
std::string folderOf(const std::string& workPath);
// The number of the top slot; 0 when there is no folder or no slot.
int topSlot(const std::string& workPath);
// Pops the top slot into a new node of the flow's project (the next key),
// without links: its files come back under the new key, a module input or
// output node hands its names to the module node that owns the flow, a
// module node gets its sub-project back in a new window.  The slot goes and
// the node's matching is left not fixed.  nullptr when the stack is empty;
// throws std::runtime_error when the slot's node block cannot be read (the
// slot stays).
qelNode* popDeletedNode(ProjectFlow& flow);

}  // namespace undostack
