/*
 * Keeps one process-wide table of callbacks, created on first use; the wrappers look up their
 * entry at each call and fall back to their own answer while it is empty.
 */
#include "model/ProjectServices.h"

#include "platform/Paths.h"
#include "system/SystemPaths.h"

ProjectServices& projectServices() {
  static ProjectServices services;
  return services;
}

namespace projectservice {

bool treeHasProject(const std::string& treePath) {
  if (auto& hook = projectServices().treeHasProject) return hook(treePath);
  return platform::folderExists(initGS::systemUserRoot + "/" + platform::toSlashPath(treePath));
}

bool pathIsProject(const std::string& treePath) {
  if (auto& hook = projectServices().pathIsProject) return hook(treePath);
  const std::string root = "プロジェクト\\";
  // The size test turns away the bare root with no name after it.
  return treePath.size() > root.size() && treePath.compare(0, root.size(), root) == 0;
}

bool progressVisible() {
  auto& hook = projectServices().progressVisible;
  return hook && hook();
}

}  // namespace projectservice
