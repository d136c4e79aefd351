#include "model/SavedTables.h"

#include <algorithm>
#include <filesystem>

#include "model/NodeIOData.h"
#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"

namespace fs = std::filesystem;

namespace savedtables {

std::vector<std::string> tablesOf(const qelNode& node) {
  std::vector<std::string> tables;
  for (int i = 1; node.myIoMatchInfo && i <= node.myIoMatchInfo->m_nOutput; ++i)
    // A result held as a data sheet is not (yet) a table of the folder.
    if (const auto r = node.getMyResult(i); r && !r->storedQdtPathName().empty() && r->getDataSheetP() == 0)
      tables.push_back(r->storedQdtPathName());
  for (const std::string& file : node.myWorkFiles()) {
    std::error_code ec;
    if (projectfolder::isDataFileName(fs::path(file).filename().string()) && fs::file_size(file, ec) == 0 && !ec &&
        std::find(tables.begin(), tables.end(), file) == tables.end())
      tables.push_back(file);
  }
  return tables;
}

std::vector<LostTable> lostTables(const qelNode& node, const std::vector<std::string>& tables,
                                  const std::string& projectPath,
                                  const std::function<std::string(const std::string&)>& storedName) {
  std::vector<LostTable> lost;
  const std::string work = node.getSysWork();
  const std::string own = "qelNode" + std::to_string(node.key()) + ".";
  std::error_code folderError;
  const bool saved = !projectPath.empty() && fs::is_directory(projectPath, folderError);
  for (const std::string& file : tables) {
    const std::string name = fs::path(file).filename().string();
    // Only the node's own files: a result passed on from a parent is the parent's.
    if (work.empty() || fs::path(file).parent_path() != fs::path(work) || name.rfind(own, 0) != 0) continue;
    std::error_code ec;
    const bool there = fs::is_regular_file(file, ec);
    // A table the work folder holds is the node's own (written in this session).
    if (there && (fs::file_size(file, ec) != 0 || ec)) continue;
    // A file the work folder never had stands for the project folder's only
    // where there is one (a project not yet saved keeps its tables here).
    if (!there && !saved) continue;
    const std::string stored = projectPath + "/" + (storedName ? storedName(name) : name);
    std::error_code storedError;
    if (!fs::is_regular_file(stored, storedError))
      lost.push_back({stored, false});
    else if (fs::file_size(stored, storedError) == 0 && !storedError)
      lost.push_back({stored, true});
  }
  return lost;
}

std::vector<LostTable> lostTablesOf(const qelNode& node) {
  NodeFlowWindow* flow = node.getPrjFlow();
  if (!flow || !node.getMyResult(1)) return {};
  if (auto* project = dynamic_cast<ProjectFlow*>(flow)) return project->lostTablesOf(node);
  return lostTables(node, tablesOf(node), flow->getPrjPath(), nullptr);
}

std::string lostText(const std::vector<LostTable>& lost) {
  std::string text;
  for (const LostTable& t : lost)
    text += (text.empty() ? "「" : "、「") + t.path + (t.empty ? "」のサイズが０です" : "」がありません");
  return text;
}

std::string lostLine(const qelNode& node, const std::vector<LostTable>& lost) {
  return "「" + node.captionN() + "」の結果を開けません：" + lostText(lost) + "。";
}

}  // namespace savedtables
