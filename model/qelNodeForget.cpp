// Forgetting a node's results: the result objects are dropped and the
// node's result files deleted from the work folder, while its info files,
// companion files and definitions survive.  Only files named
// "qelNode<key>." are touched, never a file of another node.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "system/Module2.h"
#include "system/initGSUtil.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace {

bool endsWithNoCase(const std::string& name, const std::string& tail) {
  // The length test must come first: the subtraction is unsigned and would wrap round for a name
  // shorter than the tail.
  return name.size() >= tail.size() && platform::lowerAscii(name.substr(name.size() - tail.size())) == platform::lowerAscii(tail);
}

// ".ifo" followed by more text (the info files of an output's elements).
bool hasIfoWithMore(const std::string& name) {
  const std::string l = platform::lowerAscii(name);
  // "qelNode5.table.ifo2" passes, "qelNode5.table.ifo" does not, because nothing follows the
  // extension.
  for (size_t at = l.find(".ifo"); at != std::string::npos; at = l.find(".ifo", at + 1))
    if (at + 4 < l.size()) return true;
  return false;
}

// Picks the files that deleteParameterFiles removes. The list differs from isCompanionFile: ".sgr"
// counts here for any kind of node, and ".par" does not count.
bool isParameterFile(const std::string& name) {
  for (const char* tail : {".pre", ".sgr", ".atr", ".ifo", ".actInfo"})
    if (endsWithNoCase(name, tail)) return true;
  if (hasIfoWithMore(name)) return true;
  return platform::lowerAscii(name).find(".graphresult") != std::string::npos && endsWithNoCase(name, ".bmp");
}

// Files that forgetting the results keeps, beside the outputs' info files.
// The ".par" file holds the settings of the nodes whose program keeps its
// own (the decision tree's): they outlast a run of the parent like every
// other node's info file, and are judged against the new columns at the run.
bool isCompanionFile(const qelNode& node, const std::string& name) {
  bool keep = hasIfoWithMore(name) || (node.capType == nodekind::SGraphSheet && endsWithNoCase(name, ".sgr"));
  for (const char* tail : {".pre", ".atr", ".ifo", ".actInfo", ".par", ".for.reporting", ".for.reporting.display",
                           ".for.sss"})
    keep = keep || endsWithNoCase(name, tail);
  return keep;
}

// Full paths of the definitions, which survive even a forgetting with alsoPar. A node need not
// have all of these files.
std::vector<std::string> definitionFiles(const qelNode& node) {
  return {node.myNodeSDefPathName(), node.myNodeRDefPathName(), node.myNodeExpressionDefPathName(),
          node.myNodeAddOnActiveFixDefPath(), node.myNodeModuleIODefPathName()};
}

// Replaces an existing target; a failed copy is dropped silently, so callers get no sign of it.
void copyOver(const std::string& src, const std::string& dst) {
  std::error_code ec;
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

std::vector<std::string> qelNode::myWorkFiles() const {
  std::vector<std::string> files;
  const std::string work = getSysWork();
  if (work.empty()) return files;
  // The closing dot keeps keys apart: with key 1 the prefix "qelNode1." does not match
  // "qelNode12.table.ifo".
  const std::string prefix = "qelNode" + std::to_string(m_key) + ".";
  std::error_code ec;
  for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so that a file whose type can't be read is skipped without ending the
    // listing through ec.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) files.push_back(work + "/" + name);
  }
  // The directory iterator gives no fixed order; sorting makes the list the same on each call.
  std::sort(files.begin(), files.end());
  return files;
}

void qelNode::refreshResultMark() {
  if (m_prjFlow) m_prjFlow->HasResult(m_key, HasResult(), m_caption);
}

// Single entry for forgetting: a handler set in nodeServices() replaces the built-in work
// completely. The recursion to parents and children comes through here too, so the handler is
// asked again for each node reached.
void qelNode::funForgetResult(bool alsoPar, bool upToParent) {
  auto& replaced = nodeServices().forgetResult;
  if (replaced) {
    replaced(*this, alsoPar, upToParent);
    return;
  }
  forgetOwnResult(alsoPar, upToParent);
}

void qelNode::forgetOwnResult(bool alsoPar, bool upToParent) {
  // A protected node also stops the spread: neither its parents nor its children are visited from
  // here.
  if (notForget) return;

  // A module may show no result of its own while the input node of its sub-project still holds
  // one; that alone is reason enough to go on.
  bool moduleInputHasResult = false;
  if (capType == nodekind::Module && m_module_project) {
    qelNode* in = m_module_project->getModuleInputNode();
    moduleInputHasResult = in && in->isValid() && in->HasResult();
  }
  if (!HasResult() && !moduleInputHasResult) {
    refreshResultMark();
    if (alsoPar) deleteParameterFiles();
    // With saveResultToQdt off the work goes on even without a result, so the children are still
    // reached.
    if (saveResultToQdt) return;  // no files to delete, children untouched
  }

  qelNode* module = nullptr;
  // The consumers of a module's output hang on the module node in the outer flow, not on this
  // node, so they are forgotten through that module.
  if (capType == nodekind::ModuleOutput) {
    module = m_prjFlow ? m_prjFlow->getModuleNode() : nullptr;
    if (module && module->isValid()) {
      module->funForgetChildrenResult(alsoPar);
      module->refreshResultMark();
    } else {
      // An invalid module is treated as none, so the later steps need only test for null.
      module = nullptr;
    }
  } else if (capType == nodekind::Module) {
    funForgetModuleResult(alsoPar);
  }

  // Climbs first and clears on the way down. For data A feeding B feeding C, with results in B and
  // C, forgetting C calls B; B has only a data parent, so it clears itself and then reaches C
  // through its child pass.
  if (upToParent) {
    bool climbed = false;
    for (int i = 1; i <= myIoMatchInfo->m_nInput; ++i) {
      qelNode* p = myIoMatchInfo->getParent(i);
      if (!p || !p->isValid() || p->isData()) continue;
      p->funForgetResult(alsoPar, upToParent);
      climbed = true;
    }
    if (climbed) return;  // the parent's forgetting reaches this node
  }

  // Data nodes keep their files, and a module was already cleared through its sub-project; both
  // still go on to the child pass below.
  if (!isData() && capType != nodekind::Module) {
    try {
      std::fill(m_result.begin(), m_result.end(), nullptr);
      pathName.clear();
      const std::string work = getSysWork();
      std::error_code ec;
      // The direct way is taken only if the node's file names start with the same text that
      // myWorkFiles builds, since kept files are recognised by comparing whole path strings.
      if (!work.empty() && m_prjFlow && nodeFilePrefix() == work + "/qelNode" + std::to_string(m_key)) {
        // The kept files lie in the work folder already: only the others go.
        std::vector<std::string> kept = definitionFiles(*this);
        const std::vector<std::string> files = myWorkFiles();
        // With alsoPar only the definitions stay; info files and companions go with the results.
        if (!alsoPar) {
          for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i)
            kept.push_back(myNodeInfoPathName(myIoMatchInfo->getMyOutputName(i)));
          for (const std::string& f : files)
            if (isCompanionFile(*this, fs::path(f).filename().string())) kept.push_back(f);
        }
        for (const std::string& f : files)
          if (std::find(kept.begin(), kept.end(), f) == kept.end()) fs::remove(f, ec);
        const std::string folder = work + "/qelNodeFolder" + std::to_string(m_key);
        if (fs::is_directory(folder, ec)) fs::remove_all(folder, ec);
      } else {
        std::string temp = Module2::getTempFileName();
        if (!temp.empty()) {
          // Clears a file that may lie at the temporary path, so that a folder of that name can be
          // made there.
          fs::remove(temp, ec);
          fs::create_directories(temp, ec);
          if (ec) temp.clear();
        }
        // Without a work folder or a place to keep the companions nothing is deleted.
        if (!work.empty() && !temp.empty()) {
          // The order matters: copy the files to keep, delete all of the node's files, then copy
          // the kept ones back.
          keepFilesBeforeForget(temp, alsoPar);
          for (const std::string& f : myWorkFiles()) fs::remove(f, ec);
          const std::string folder = work + "/qelNodeFolder" + std::to_string(m_key);
          if (fs::is_directory(folder, ec)) fs::remove_all(folder, ec);
          restoreKeptFiles(temp, work);
        }
        if (!temp.empty()) initGS::myDeleteFolder(temp);
      }
    } catch (...) {
      platform::logCaught("forgetting the node's results");
    }
    // Runs after a caught failure too, because the result objects may be gone already.
    refreshResultMark();
  }

  if (module) module->refreshResultMark();

  // Children are called with upToParent false; true would send them back up to this node.
  if (forgetAllChildrenResult) {
    for (qelNode* c : getChildNode())
      if (c && c->isValid()) c->funForgetResult(alsoPar, false);
    if (capType == nodekind::ModuleOutput && module) {
      for (qelNode* c : module->getChildNode())
        if (c && c->isValid()) c->funForgetResult(alsoPar, false);
    }
  }
}

// Switches off the child pass of forgetOwnResult for this one call. For a module output the
// enclosing module's children are still forgotten, as that step does not look at the flag.
void qelNode::funForgetMyResult(bool alsoPar) {
  forgetAllChildrenResult = false;
  funForgetResult(alsoPar, false);
  forgetAllChildrenResult = true;
}

void qelNode::funForgetChildrenResult(bool alsoPar) {
  for (qelNode* c : getChildNode())
    if (c && c->isValid()) c->funForgetResult(alsoPar, false);
}

void qelNode::funForgetModuleResult(bool alsoPar) {
  (void)alsoPar;
  if (capType != nodekind::Module || !m_module_project) return;
  m_module_project->clearResultProj(false);
  refreshResultMark();
}

void qelNode::deleteParameterFiles() {
  std::error_code ec;
  for (const std::string& f : myWorkFiles())
    if (isParameterFile(fs::path(f).filename().string())) fs::remove(f, ec);
}

void qelNode::copyFileIntoFolder(const std::string& folder, const std::string& path) {
  std::error_code ec;
  // Files that do not exist are passed over, so callers can hand in every possible path.
  if (!fs::is_regular_file(path, ec)) return;
  copyOver(path, folder + "/" + fs::path(path).filename().string());
}

void qelNode::keepFilesBeforeForget(const std::string& tempFolder, bool alsoPar) {
  if (!alsoPar) {
    for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i)
      copyFileIntoFolder(tempFolder, myNodeInfoPathName(myIoMatchInfo->getMyOutputName(i)));
    // restoreKeptFiles looks for this same subfolder name; change both together.
    const std::string companions = tempFolder + "/temp_pre_sgr_atr_save";
    std::error_code ec;
    fs::create_directories(companions, ec);
    for (const std::string& f : myWorkFiles())
      if (isCompanionFile(*this, fs::path(f).filename().string())) copyFileIntoFolder(companions, f);
  }
  for (const std::string& def : definitionFiles(*this)) copyFileIntoFolder(tempFolder, def);
}

void qelNode::restoreKeptFiles(const std::string& tempFolder, const std::string& workFolder) {
  // The listing does not descend, so the subfolder is named on its own. After alsoPar it was never
  // made; the iterator then reports an error and the loop body is skipped.
  for (const std::string& folder : {tempFolder, tempFolder + "/temp_pre_sgr_atr_save"}) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (it->is_regular_file(typeError))
        copyOver(it->path().string(), workFolder + "/" + it->path().filename().string());
    }
  }
}
