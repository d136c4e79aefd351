#pragma once
// The script engine's two entries in the common plug-in entry form:
//   exprEval: runs a script file over data sheets.  argv[0] = number of input
//     sheets, argv[1] = number of outputs, argv[2..] = the input sheets; the
//     name list gives the variables bound to the inputs, then those whose
//     values become the outputs.  On return argv[0..nOut-1] hold new data
//     sheets (the caller owns them), *flag is 0; on failure *flag is 1, the
//     output slots are null and "<script>.ans" holds one message per line.
//     The input slots argv[2..] are cleared in both cases; the input sheets
//     are never freed here.
//   exprParse: checks a script file's syntax; *flag 0 when it is correct, else
//     1 with the message (and its line) in "<script>.ans".
// dbl[0] is the memory budget of the data sheets (bytes; data-sheet rule).
#include <cstdint>
#include <string>
#include <vector>

namespace dslib {
class KbxRunStatus;
}

namespace norvex {

void exprEval(int16_t* flag, double* dbl, intptr_t* argv, const char* scriptPath, const char* names,
              dslib::KbxRunStatus* status);
void exprParse(int16_t* flag, double* dbl, intptr_t* argv, const char* scriptPath, const char* names,
               dslib::KbxRunStatus* status);

// The messages a failed run or check writes into the answer file.
std::vector<std::string> checkScriptText(const std::string& text);

}  // namespace norvex
