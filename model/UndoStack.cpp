#include "model/UndoStack.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "model/CapType.h"
#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "model/qelProject.h"
#include "platform/TextConvert.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"
#include "model/NodeServices.h"

namespace fs = std::filesystem;

namespace undostack {
namespace {

constexpr const char* kHead = "qelNode";

// A slot entry of the node: "qelNode" and a key, then its first "." at or
// after the eighth character and the rest of the name.
bool isNodeEntry(const std::string& name) {
  return name.compare(0, 7, kHead) == 0 && name.find('.', 7) != std::string::npos;
}

std::string renamedForKey(const std::string& name, int key) {
  return kHead + std::to_string(key) + name.substr(name.find('.', 7));
}

// Moves the node's files, then its folders, from the slot into the work
// folder under the new key; errors ignored.
void moveEntriesBack(const std::string& slot, const std::string& work, int key) {
  std::error_code ec;
  for (bool folders : {false, true}) {
    for (const std::string& name : folders ? projectfolder::folderNames(slot) : projectfolder::fileNames(slot)) {
      if (!isNodeEntry(name)) continue;
      const std::string to = work + "/" + renamedForKey(name, key);
      fs::remove_all(to, ec);  // a stale entry of that key gives way
      fs::rename(slot + "/" + name, to, ec);
      if (ec) initGS::myMoveFile(slot + "/" + name, to);
    }
  }
}

}  // namespace

std::string folderOf(const std::string& workPath) { return workPath + "/undoStackFolder"; }

int topSlot(const std::string& workPath) {
  int top = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folderOf(workPath), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, 5, "icon.") != 0) continue;
    if (auto n = platform::parseLong(name.substr(5)); n && *n > top) top = *n;
  }
  return top;
}

qelNode* popDeletedNode(ProjectFlow& flow) {
  qelProject* project = flow.getProject();
  const std::string work = flow.getWorkPath();
  if (!project || work.empty()) return nullptr;
  const int m = topSlot(work);
  if (m < 1) return nullptr;
  const std::string slot = folderOf(work) + "/icon." + std::to_string(m);

  std::ifstream in(slot + "/description", std::ios::binary);
  if (!in) throw std::runtime_error("「" + slot + "/description」を開けません。");
  qelNode* nd = project->undoDeletedNode(flow, in);
  in.close();

  try {
    const int key = nd->key();
    moveEntriesBack(slot, work, key);
    // The stored results name the node's files under its old key.
    nd->rewriteAllResultKeyNo(static_cast<int16_t>(key));
    if (nd->capType == nodekind::ModuleInput || nd->capType == nodekind::ModuleOutput)
      flow.takeModuleIONode(*nd, flow.getModuleNode());
    else if (nd->capType == nodekind::Module)
      flow.loadModuleSubProject(*nd);
  } catch (...) {
    nodeservice::prtMessage("アイコン(" + nd->captionN() + ")の結果を元に戻せませんでした。");
    platform::logCaught("restoring the deleted node's files");
  }
  initGS::myDeleteFolder(slot);
  nd->myIoMatchInfo->set_machingFixedFlg(false);
  return nd;
}

}  // namespace undostack
