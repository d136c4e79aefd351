#include "model/WorkCopy.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/ProjectFolder.h"
#include "model/SavedTables.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "system/Module2.h"

namespace fs = std::filesystem;

namespace workcopy {

namespace {

// A copy of `from` in place of the work folder's file `path`, whole.  0 or
// the errno of the step that failed.
int placeCopy(const std::string& from, const std::string& path) {
  return platform::replaceWithCopy(from, path, 0644, platform::FileReplacement::Durability::WholeOnly);
}

// A link to `saved` in place of `path` (a copy where no link can be made).
// A link writes no byte, so it is not a file written whole: it is made
// beside the file and renamed over it.  0 or the errno of the step that failed.
int placeLink(const std::string& saved, const std::string& path) {
  const std::string made = path + ".new";
  std::error_code ec;
  fs::remove(made, ec);
  fs::create_hard_link(saved, made, ec);
  if (ec) return placeCopy(saved, path);
  if (std::rename(made.c_str(), path.c_str()) == 0) return 0;
  const int error = errno;
  fs::remove(made, ec);
  return error;
}

// The data files of one node in the work folder.  A placeholder becomes the
// saved file's: a copy of it for the node's own run, which may write into
// its files; a link to it (no room taken) for a child's, which only reads
// it, or writes beside it.  For the node's own run, a file still linked to
// the saved one becomes a copy too.
bool takeNodeData(qelNode& node, bool own) {
  NodeFlowWindow* flow = node.getPrjFlow();
  // A client's placeholders stand for the server's copies, which its runs
  // write through the server.
  if (!flow || !Module2::isStandAlone()) return true;
  // The saved tables of a parent's result that are gone or empty are no
  // input: they are named by the project's files.  (A node's own tables are
  // written again by its run.)
  if (!own) {
    if (const auto lost = savedtables::lostTablesOf(node); !lost.empty()) {
      nodeservice::prtMessage(savedtables::lostLine(node, lost));
      return false;
    }
  }
  const std::string work = flow->getWorkPath();
  const std::string head = "qelNode" + std::to_string(node.key()) + ".";
  for (const std::string& name : projectfolder::fileNames(work)) {
    if (name.rfind(head, 0) != 0 || !projectfolder::isDataFileName(name)) continue;
    const std::string path = work + "/" + name;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) continue;
    int error = 0;
    if (size == 0) {
      const std::string saved = modTransDataFormat::resolveDataFilePath(path, flow);
      std::error_code savedError;
      if (saved == path || !fs::is_regular_file(saved, savedError)) continue;
      error = own ? placeCopy(saved, path) : placeLink(saved, path);
    } else if (own && fs::hard_link_count(path, ec) > 1 && !ec) {
      error = placeCopy(path, path);
    }
    if (error != 0) {
      // Told as a run of a project never saved tells it, by the node and
      // the reason: the work folder is the workbench's own.
      platform::logFailure("the work copy of " + path + " was refused, errno " + std::to_string(error));
      nodeservice::prtMessage(nodeservice::refusedOutputLine(node.name, error));
      return false;
    }
  }
  return true;
}

}  // namespace

bool takeSavedDataIntoWork(qelNode& node) {
  if (!takeNodeData(node, true)) return false;
  // The parents' tables are handed out as the run's inputs, and a program
  // may write beside its input (a converted copy of it): they are the work
  // folder's too.
  for (int i = 1; node.myIoMatchInfo && i <= node.myIoMatchInfo->m_nInput; ++i) {
    qelNode* parent = node.myIoMatchInfo->getParent(i);
    if (parent && parent->isValid() && !takeNodeData(*parent, false)) return false;
  }
  return true;
}

}  // namespace workcopy
