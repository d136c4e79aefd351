#pragma once
// Connects the module dialogs: the module input/output definition to the
// node model (reading and writing ".mio" files) and the module parameter
// dialog to the module node's property command.
namespace flow {

void installModuleForms();

}  // namespace flow
