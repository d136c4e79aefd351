#pragma once
// Script texts run through the script engine library (export exprEval of
// Norvex.so in the command folder) as a library run of the progress window.
#include <cstdint>
#include <string>
#include <vector>

namespace execution::scriptRun {

// Runs the text with no input sheet and one output named outputName; the
// output sheet is freed again.  The connected runExprEvalOnText service is
// used when there is one.  Without a progress window to run the library the
// engine counts as missing: "<caption>,9991" is written to runDllResult.txt
// and the answer is false.  A failed run prints the first line of the
// script's answer file, or hands it to `answer` when given; a script file
// the disk refused (the engine never ran), or a write of the engine's run
// the disk refused, gives its errno to `refused` (nothing is printed then).
bool runExprEvalOnText(const std::string& text, const std::string& outputName, const std::string& caption,
                       std::string* answer = nullptr, int* refused = nullptr);

// The engine's answer as the user's reason: without its kind of error
// ("実行エラー: ") and the line of the workbench's own script ("<n>行目: "),
// which say nothing to the user.
std::string answerReason(std::string answer);

// Runs a script file with no input sheet and one output; extraText names the
// script variable that holds the output table.  On success outHandle is the
// output sheet's handle (kept) and the script file stays; a failed run prints
// the first line of the answer file and deletes both files.  Without a
// progress window the engine counts as missing, as above.
bool runExprEvalFile(const std::string& scriptFile, const std::string& extraText, const std::string& caption,
                     int32_t& outHandle);

// Runs a script file with no input sheet and the outputs named in `names`
// (separated by commas); on success `handles` holds the output sheets (kept),
// in order.  A failed run prints the first line of the answer file.  The
// script file and its answer file are deleted either way.  Without a
// progress window the engine counts as missing, as above.  A write of the
// run the disk refused gives its errno to `refused` (when given), and
// nothing is printed.
bool runExprEvalOutputs(const std::string& scriptFile, const std::string& names, const std::string& caption,
                        std::vector<int32_t>& handles, int* refused = nullptr);

// Runs a script file on input sheets (bound in order to the first names of
// `names`, the outputs to the rest); on success `handles` holds the
// `outputs` output sheets (kept).  The script file stays; a failed run
// prints the first line of the answer file.  Without a progress window the
// engine counts as missing, as above.
bool runExprEvalOnSheets(const std::string& scriptFile, const std::string& names, const std::string& caption,
                         const std::vector<int32_t>& inputs, int32_t outputs, std::vector<int32_t>& handles);

}  // namespace execution::scriptRun
