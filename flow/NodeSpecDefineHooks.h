#pragma once
// Connects the script editor form as the one reader and writer of script
// definition files: the script node run, the names a script node takes from
// its definition and the renaming of a script node each go through a hidden
// editor.
namespace flow {

void installScriptEditor();

}  // namespace flow
