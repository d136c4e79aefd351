/*
 * Brings the last deleted node back as an icon and registers this as the flow's undo command; a
 * failure while popping ends in a message box, with no icon loaded.
 */
#include "flow/UndoCommand.h"

#include <stdexcept>

#include "flow/FlowCommands.h"
#include "flow/PrjFlow.h"
#include "model/UndoStack.h"
#include "model/qelNode.h"
#include "platform/MsgBox.h"

namespace undocmd {

void mnuPrjUndo(PrjFlow& flow) {
  qelNode* nd = nullptr;
  try {
    nd = undostack::popDeletedNode(flow);
  } catch (const std::exception& e) {
    platform::msgBox(std::string("mnuPrjUndo Error=") + e.what(), platform::vbOKOnly);
    return;
  }
  if (!nd) return;
  flow.loadIcon(*nd);
}

void install() { flowCommands().undo = [](PrjFlow& f) { mnuPrjUndo(f); }; }

}  // namespace undocmd
