/*
 * Turns the names that commands receive into project and node objects, and makes a miss an
 * exception, so callers need no null check on a project. A missing project is raised here through
 * failWith; a failed node call is left to checkHr.
 */
#include "netmodule/commands/CommandSupport.h"

#include <QString>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "platform/Paths.h"

namespace cvmodule::cmdsupport {
namespace {

constexpr int kMsgNoSuchProject = 114;  // "存在しないプロジェクトが指定されました"

}  // namespace

void failWith(int message) { modCVError::raiseAppError(2, loadResString(message), ""); }

ProjectPtr findProject(const std::string& name) {
  clsPrjManager* manager = modSingleton::getSystem().PrjManager();
  // A manager that is not there counts as an unknown project.
  ProjectPtr prj = manager ? manager->Project(name) : nullptr;
  if (!prj) failWith(kMsgNoSuchProject);
  return prj;
}

NodePtr findNode(const ProjectPtr& prj, const std::string& name) {
  NodePtr node;
  checkHr(prj->Network()->get_Node(automation::Variant(name), &node));
  return node;
}

std::string nodeName(const NodePtr& node) {
  std::string name;
  checkHr(node->get_Name(&name));
  return name;
}

// "C:\Data\Net1.CSV" gives "net1". Lower-casing matters because findProject compares letter case.
std::string nameOfFile(const std::string& path) {
  // A bare file name (no folder) is its own file-name part.
  const QString trimmed = QString::fromStdString(platform::fileNameOf(path)).trimmed();
  return QString::fromStdString(modUtility::removeExtension(trimmed.toStdString())).toLower().toStdString();
}

}  // namespace cvmodule::cmdsupport
