#pragma once
// The shell's view of the flow windows: installs itself as the FlowHost so
// that the open-project table makes and unloads real PrjFlow windows.
namespace flow {

// Installs the flow windows' host (once per process).
void installFlowHost();
// Connects the script editor commands of the flow windows (the double click,
// "編集" and the new-script commands of the canvas menu).
void installScriptEditorCommands();
// Connects the node commands of the icon menus (edit by kind, property,
// help, rename, ...) and the script search.
void installNodeCommands();

}  // namespace flow
