#pragma once
// The script runner kbxScript of the command folder, started hidden and
// waited for without time limit, and the script engine's exprEval run as a
// library run of the node-run server.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DllCallRec;

namespace sheetbridge {

namespace modCallScript {
// "<cmd>/kbxScript" "<root>" "<script>" <memory>, every "\" as "/".
// runKbxScript starts the runner with these as arguments, hidden, and waits;
// a runner that fails is named in the message window.
std::string kbxScriptCommandLine(const std::string& script, const std::string& cmdFolder,
                                 const std::string& rootFolder, int32_t memory);
void runKbxScript(const std::string& script, const std::string& cmdFolder, const std::string& rootFolder,
                  int32_t memory);

// The runner started now and waited for later, so that its caller does
// other work meanwhile; it is waited for at the latest when this goes.
class KbxScriptRun {
 public:
  KbxScriptRun() = default;
  KbxScriptRun(const KbxScriptRun&) = delete;
  KbxScriptRun& operator=(const KbxScriptRun&) = delete;
  ~KbxScriptRun() { finish(); }
  void start(const std::string& script, const std::string& cmdFolder, const std::string& rootFolder, int32_t memory);
  // Waits for the runner's end; a runner that failed is named in the
  // message window.  Nothing when none was started or it was waited for.
  void finish();

 private:
  std::string program_;
  long pid_ = 0;
  bool started_ = false;
};
}  // namespace modCallScript

namespace modOthers {
// The library run through the progress window, with its caption; installed
// by the window library.
// False when the run could not start.
inline std::function<bool(DllCallRec& rec, const std::string& caption)> runDll;
// exprEval of "<cmd>/Norvex.dll" on the script with nIn data sheets bound
// to the variable names; on success the first nOut handles of the answer go
// to outHandles (sized to nOut), otherwise they stay.
void runExprEval(int32_t nIn, int32_t nOut, const std::string& script, const std::string& names,
                 const std::vector<int32_t>& inHandles, std::vector<int32_t>& outHandles,
                 const std::string& caption);
}  // namespace modOthers

}  // namespace sheetbridge
