#pragma once
// Running a script file of the system's script language from a plug-in that
// has no other way to report: success returns, every failure ends the calling
// process with exit code 1 after its message.
#include <cstdint>
#include <string>

namespace dslib {
class KbxRunStatus;
}

namespace scriptfile {

// Runs scriptPath through the script engine with nIn input values and nOut
// output names; on success the first nOut slots come back in outValues.
void runScriptFile(int nIn, const intptr_t* inValues, const std::string& inNames, int nOut,
                   intptr_t* outValues, const std::string& outNames, const std::string& scriptPath,
                   int64_t memory, dslib::KbxRunStatus* status);

// Writes the two-line script that reads `from` and dumps it to `to`; false
// when a path cannot stand in a script (a line end) or the file cannot be written.
bool writeCopyScript(const std::string& script, const std::string& from, const std::string& to);

}  // namespace scriptfile
