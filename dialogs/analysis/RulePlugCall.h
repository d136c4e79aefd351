#pragma once
// The call record of the rule plug-ins (interactive rules, relation
// diagram): two 32-bit arguments (the input sheet handle and 0), the
// positional parameter file in strArg1 and the merge-and-sort library in
// strArg2.  In client/server mode the parameter file is first sent to the
// server and both paths are the server's.
#include <cstdint>
#include <string>

struct DllCallRec;

namespace analysisdlg {

void fillRulePlugCall(DllCallRec& rec, const std::string& funName, const std::string& library, int32_t handle,
                      const std::string& paramFile);
// The server's path of a local file in client/server mode, else the path.
std::string serverPath(const std::string& path);

}  // namespace analysisdlg
