#pragma once
// The analysis dialogs' entry in the node-form factory.
namespace modNewForm {
// Registers the analysis dialogs (learning methods, prediction, rules,
// clustering, feature selection).
void registerAnalysisForms();
}  // namespace modNewForm
