#pragma once
// A node's text-measuring form as an automation object, so that an add-on
// object ("Tessel.KBXModule") can hand changed input and output names back
// to its node late-bound (reflectIOMatchingFromActiveX).
#include "platform/automation/Object.h"

class qelNode;

namespace textWidthForm {

// The node's form as an object (made and kept on the node when it has none).
automation::ObjectPtr objectForNode(qelNode& node);
// Lets the add-on layer hand these objects to add-on objects.
void installAddOnLink();

}  // namespace textWidthForm
