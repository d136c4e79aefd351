#pragma once
// Connects the optimisation-model form and the optimisation common module to
// the parts that call them: the project opens and closes (compiler clean),
// the main window (run-window position), the node run (edition test), the
// flow window (new model icon, edit of a model node) and the workspace tree
// (edit of a Sabrel model file).
namespace zelto {

void installZeltoForms();

}  // namespace zelto
