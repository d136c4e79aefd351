#pragma once
// The analysis dialogs' entry in the node-form factory.
namespace modNewForm {
// Registers the learning-method dialogs (kNNFrm, NNetFrm, RBFNfrm, SVMFrm).
void registerAnalysisForms();
}  // namespace modNewForm
