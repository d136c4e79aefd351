#pragma once
// The matching command of a node: shows its input-matching dialog (fixed or
// variable number of inputs) over the outputs of its parents and binds the
// inputs as chosen.  installMatchingForms connects it to the node model.
class qelNode;

namespace flow {

// Runs the procedure; the node's matching is fixed afterwards when the user
// accepted (qelNode::ioMatchingIsFixed tells).
void runMatchingForm(qelNode& node);
void installMatchingForms();

}  // namespace flow
