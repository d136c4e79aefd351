#pragma once
// The bridge between ScriptPlug's exports and the outside script engine
// (Norvex.so in the command folder, entry "exprEval"): library-wide state of
// the call in progress, the engine call and the command-folder lookup.
#include <cstdint>
#include <string>

#include "plugins/dslib/KbxRunStatus.h"

namespace scriptplug {

// The run-status object of the current call (or null) and the data-sheet
// memory budget of the library; set on entry to every export.
extern dslib::KbxRunStatus* g_status;
extern int64_t g_memoryBudget;

// Runs a script file over nIn input sheets (sheets[0 .. nIn-1]); the nOut
// outputs come back in sheets[0 .. nOut-1] (null after a failure).  The
// engine's sheets take `budget` (data-sheet rule; 0: the library's budget).
// Returns the engine's result flag (0 = success).
int16_t runScriptOnSheets(int nIn, int nOut, intptr_t* sheets, const std::string& scriptPath,
                          const std::string& names, dslib::KbxRunStatus* status, int64_t budget = 0);

// Frees the input sheets that a run took over, except one that came back as
// an output (outputs[0 .. nOut-1]).
void releaseInputs(const intptr_t* inputs, int nIn, const intptr_t* outputs, int nOut);

// Loads the engine and calls its entry; shows the engine's answer file after a
// failure.  A missing engine or entry leaves a non-zero flag.
void runScript(int16_t* resultFlag, double* budget, intptr_t* argv, const std::string& scriptPath,
               const std::string& names, dslib::KbxRunStatus* status);

// The engine library path ("<command folder>/Norvex.so") and its entry
// "exprEval", loaded for the life of the process; null when the library or the
// entry is missing (libraryLoaded tells which).
PluginEntryFn* findEngine(std::string& library, bool& libraryLoaded);

// The folder of the command programs and of the engine library: ROOTDIR_CMD,
// else "<ROOTDIR>/cmd" (then stored into ROOTDIR_CMD); false when neither is set.
bool getCommandFolder(std::string& folder);

}  // namespace scriptplug
