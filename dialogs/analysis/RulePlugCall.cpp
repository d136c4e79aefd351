/*
 * Fills the call record of a rule plug-in with paths that suit the side where it runs. The server
 * branch uploads the parameter file at once, so that file must be written before the record is
 * filled.
 */
#include "dialogs/analysis/RulePlugCall.h"

#include <algorithm>

#include "dialogs/prep/NodeDialog.h"
#include "framework/DllCallRecord.h"
#include "framework/modClient.h"
#include "system/Module2.h"

namespace analysisdlg {

std::string serverPath(const std::string& path) {
  auto& c = modClient::services();
  return !Module2::isStandAlone() && c.toServerPath ? c.toServerPath(path) : path;
}

void fillRulePlugCall(DllCallRec& rec, const std::string& funName, const std::string& library, int32_t handle,
                      const std::string& paramFile) {
  rec.funName = funName;
  rec.dllPath = nodedlg::commandLibrary(library);
  rec.intLen = 0;
  rec.dblLen = 0;
  rec.lngLen = 2;
  rec.intArgs.assign(1, 0);
  rec.dblArgs.assign(1, 0.0);
  rec.lngArgs = {handle, 0};
  const std::string sortLibrary = nodedlg::commandLibrary("Pellmond.dll");
  auto& client = modClient::services();
  // If either service is not set, the local paths below are used even in client/server mode.
  if (!Module2::isStandAlone() && client.toServerPath && client.putFileToServer) {
    const std::string server = client.toServerPath(paramFile);
    client.putFileToServer(paramFile, server);
    rec.strArg1 = server;
    rec.strArg2 = client.toServerRootPath ? client.toServerRootPath(sortLibrary) : sortLibrary;
    return;
  }
  std::string path = paramFile;
  // Only the local parameter path gets forward slashes: "C:\work\a.txt" becomes "C:/work/a.txt".
  std::replace(path.begin(), path.end(), '\\', '/');
  rec.strArg1 = path;
  rec.strArg2 = sortLibrary;
}

}  // namespace analysisdlg
