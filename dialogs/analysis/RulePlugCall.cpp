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

void fillRulePlugCall(const std::string& funName, const std::string& library, int32_t handle,
                      const std::string& paramFile) {
  DllCallRecord.funName = funName;
  DllCallRecord.dllPath = nodedlg::commandLibrary(library);
  DllCallRecord.intLen = 0;
  DllCallRecord.dblLen = 0;
  DllCallRecord.lngLen = 2;
  DllCallRecord.intArgs.assign(1, 0);
  DllCallRecord.dblArgs.assign(1, 0.0);
  DllCallRecord.lngArgs = {handle, 0};
  const std::string sortLibrary = nodedlg::commandLibrary("Pellmond.dll");
  auto& client = modClient::services();
  if (!Module2::isStandAlone() && client.toServerPath && client.putFileToServer) {
    const std::string server = client.toServerPath(paramFile);
    client.putFileToServer(paramFile, server);
    DllCallRecord.strArg1 = server;
    DllCallRecord.strArg2 = client.toServerRootPath ? client.toServerRootPath(sortLibrary) : sortLibrary;
    return;
  }
  std::string path = paramFile;
  std::replace(path.begin(), path.end(), '\\', '/');
  DllCallRecord.strArg1 = path;
  DllCallRecord.strArg2 = sortLibrary;
}

}  // namespace analysisdlg
