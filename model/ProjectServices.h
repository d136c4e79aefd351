#pragma once
// Services of other subsystems that projects and their flow windows call:
// the workspace tree, the progress window, the optimisation model compiler
// and the closing state of the main window.  Each owner connects its entry;
// an entry that is not connected takes the branch described beside it.
#include <functional>
#include <string>

class ProjectFlow;

struct ProjectServices {
  // The workspace tree has a project entry of that tree path.  Not connected:
  // the project folder exists under the user root (the tree mirrors it).
  std::function<bool(const std::string& treePath)> treeHasProject;
  // The tree accepts the window's project (adds an entry when missing).  Not
  // connected: the name lies under "プロジェクト" and passes the path check.
  std::function<bool(ProjectFlow&)> addNewProject;
  // The tree path names a project under "プロジェクト".  Not connected: it
  // begins with "プロジェクト\".
  std::function<bool(const std::string& treePath)> pathIsProject;
  // The folder-and-name dialog of the tree for a save under a new name:
  // message, default name, the tree path of the current project (the entry
  // chosen at first); gives the chosen tree folder and the entered name.
  // Not connected: cancelled.
  std::function<bool(const std::string& message, const std::string& defaultName, const std::string& currentProject,
                     std::string& folder, std::string& name)>
      askProjectPath;
  // The progress window is shown (a run is in progress).  Not connected: no.
  std::function<bool()> progressVisible;
  // The optimisation edition cleans its model compiler's build area.
  std::function<void()> cleanModelCompiler;
  // The main window is closing every project.
  bool applicationClosing = false;
};

ProjectServices& projectServices();

namespace projectservice {
bool treeHasProject(const std::string& treePath);
bool pathIsProject(const std::string& treePath);
bool progressVisible();
}  // namespace projectservice
