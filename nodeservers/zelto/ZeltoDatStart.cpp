/*
 * Gives the shared data node what a model-data node needs: its member list, an output step that is
 * a plain file copy, and the import of a project's body file. ZeltoDataNode's run calls makeOutput
 * once the last output is gone. importProject works out the source path from the project's layout
 * and hands it to takeImportedBody.
 */
#include "nodeservers/zelto/ZeltoDatStart.h"

#include <filesystem>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace ZeltoDat {

const std::vector<std::string>& clsStart::memberTable() {
  static const std::vector<std::string> table{
      "StartApp", "EndApp", "loadObject", "run", "show", "getResult", "dllRunNode", "isRunning", "helpFile",
      "helpContext", "disconnection", "setMsgWindow", "setIsStandAlone", "setHostInfo", "getIconImageFileName",
      "getInputInfo", "getInputFormat", "getOutputInfo", "getOutputFormat", "getPopupMenu", "RunMenu",
      "runMenuEdit", "runMenuChangeEditor", "runMenuProperty", "export", "import", "deletableInfoFile",
      "getHelpInfo", "hasChanged", "dispProperty", "mnuEdit", "activeXInitMakeInfoFile", "outputFormatChanged"};
  return table;
}

// The stand-alone flag is left as the program has it.
clsStart::clsStart()
    : ZeltoDataNode({"zeltoDatEditor.txt", "データファイル(.dat)パス:", "dat", 1101}, "dat",
                    "zelto.dat") {
  declareMembers(memberTable());
}

// File system errors arrive in ec instead of as exceptions, so a body that cannot be read or an
// output that cannot be written gives false.
bool clsStart::makeOutput(const std::string& bodyPath, const std::string& outputPath) {
  std::error_code ec;
  return fs::copy_file(bodyPath, outputPath, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool clsStart::importProject(const std::string& propertyFile, const std::string& infoFilePath,
                             const std::string& projectPath, const std::string& captionName,
                             const automation::ObjectPtr& dllRunNodeObj) {
  takeNodeRunServer(dllRunNodeObj);
  const std::string infoPath = findInfoFiles(infoFilePath);
  if (!readPropertyFile(propertyFile)) return false;
  const bool current = isCurrentLayout(projectPath);
  const std::string folder = importFolder(projectPath);
  const std::string stem = zelto::stemOf(infoPath);
  std::string source = projectPath + "/" + stem + ".dat";
  // In a project not in the current layout, stem "plan" is looked for as "plan.data.dat" and, when
  // that is absent, as "plan.table.dat".
  if (!current) {
    source = projectPath + "/" + stem + ".data.dat";
    if (!platform::fileExists(source)) source = projectPath + "/" + stem + ".table.dat";
  }
  // Without a source the node is left as it is.
  if (!platform::fileExists(source)) return true;
  takeImportedBody(infoPath, source, folder, captionName, "dat", projectPath);
  return true;
}

}  // namespace ZeltoDat
