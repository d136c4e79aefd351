/*
 * Supplies what a CSV data node adds to ZeltoDataNode: its declared member names, the making of
 * its output and the import of a project. makeOutput converts the body file to a qdt file, while
 * importProject picks a source file from the project folder, copies it in as the new body file and
 * records it in the info file. Both use the shared modDLL::dllRunNode: makeOutput connects it when
 * unset, but importProject gives up if an old data sheet needs it and it is still unset.
 */
#include "nodeservers/zelto/ZeltoCsvStart.h"

#include <ctime>
#include <filesystem>

#include "model/NodeIOCommon.h"
#include "model/NodeServices.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "framework/modOthers.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module1Util.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Variant;

namespace ZeltoCsv {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& clsStart::memberTable() {
  static const std::vector<std::string> table{
      "StartApp", "EndApp", "loadObject", "run", "show", "getResult", "dllRunNode", "isRunning", "helpFile",
      "helpContext", "disconnection", "setMsgWindow", "setIsStandAlone", "setHostInfo", "getIconImageFileName",
      "getInputInfo", "getInputFormat", "getOutputInfo", "getOutputFormat", "getPopupMenu", "RunMenu",
      "runMenuChangeEditor", "runMenuEdit", "runMenuProperty", "export", "import", "deletableInfoFile",
      "hasChanged", "getHelpInfo", "dispProperty", "mnuEdit", "activeXInitMakeInfoFile", "outputFormatChanged"};
  return table;
}

clsStart::clsStart()
    : ZeltoDataNode({"zeltoCsvEditor.txt", "データファイル(.csv)パス:", "csv", 1102}, "qdt",
                    "zelto.csv") {
  serverGlobals::isStandAlone = true;
  declareMembers(memberTable());
}

bool clsStart::makeOutput(const std::string& bodyPath, const std::string& outputPath) {
  zelto::handSettingsToWorkbenchRoutines();
  if (!modDLL::dllRunNode) modDLL::connectDllRunNode();
  const std::string columnInfo = Module1::makeUniqTempPath(serverGlobals::systemTemp + "/Zelto", "");
  const bool made = NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(bodyPath, outputPath, columnInfo);
  std::error_code ec;
  // The column information is needed only during the conversion, so it goes whether or not that
  // succeeded; with ec a failed removal neither throws nor alters the result.
  if (!columnInfo.empty()) fs::remove(columnInfo, ec);
  return made;
}

bool clsStart::importProject(const std::string& propertyFile, const std::string& infoFilePath,
                             const std::string& projectPath, const std::string& captionName,
                             const automation::ObjectPtr& dllRunNodeObj) {
  takeNodeRunServer(dllRunNodeObj);
  if (!readPropertyFile(propertyFile)) return false;
  modOthers::readSysParameters();
  const bool current = isCurrentLayout(projectPath);
  const std::string folder = importFolder(projectPath);
  const std::string base = projectPath + "/" + zelto::stemOf(infoFilePath);
  std::string source;
  // In the current layout only the .csv counts. Otherwise the order is .qdt, .csv, .txt: with both
  // a.qdt and a.csv present, the text of a.qdt becomes the source.
  if (current) {
    if (platform::fileExists(base + ".csv")) source = base + ".csv";
  } else if (platform::fileExists(base + ".qdt")) {
    // An old export kept the data sheet: its text form becomes the source.
    if (!modDLL::dllRunNode) {
      platform::msgBox("ZeltoCsv.exe の dllRunNode が Nothing になっています。", platform::vbOKOnly);
      // Leaves before the info file is written.
      return false;
    }
    if (!zelto::writeQdtAsText(base + ".qdt", base + ".csv")) return false;
    source = base + ".csv";
  } else if (platform::fileExists(base + ".csv")) {
    source = base + ".csv";
  } else if (platform::fileExists(base + ".txt")) {
    source = base + ".txt";
  }
  zelto::InfoFile info;
  if (!source.empty()) {
    // The copy is named as csv even when the source was a .txt.
    info.bodyPath = freeImportName(folder + "/files", captionName, "csv");
    zelto::copyFileOver(source, info.bodyPath);
  }
  // Also without a source: the node then names no body file.
  info.stamp = zelto::stampOfBodySeen(info.bodyPath);
  writeInfoFile(infoFilePath, info, "");
  // Must follow writeInfoFile, since it copies the file just written.
  copyInfoFileToProject(infoFilePath, projectPath);
  return true;
}

}  // namespace ZeltoCsv
