#pragma once
// The model compiler's clean command: "mkzelto.bat -clean" in the "bin"
// folder of the install folder, run through the command-line runner.
namespace ZeltoCommon {

// Writes a shell script into the temp folder that changes to the install
// folder's "bin" and runs "sh mkzelto.bat -clean", and runs it unseen with
// /bin/sh.  True when it ran and ended with exit code 0 (the script stays in
// the temp folder); otherwise the script is deleted, the message window says
// so and the result is false.
bool cleanModelCompiler();

}  // namespace ZeltoCommon
