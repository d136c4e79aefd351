// The results of a node: one NodeIOData per output, how they are stored,
// shared, recovered from the work files and checked, and when the
// in-memory data sheets behind them are dropped (set to 0) or freed.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "system/initGSUtil.h"
#include "platform/FileNames.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kLargeQdtBytes = 100000;  // such a file counts as holding rows

std::string formatMessage(const std::string& caption) { return "アイコン「" + caption + "」のデータ形式は受付できません"; }
std::string missingMessage(const std::string& caption) { return "アイコン「" + caption + "」の結果を取得できません"; }

}  // namespace

// ---------------------------------------------------------------- storage

bool qelNode::setResultData(const std::string& outputArg, std::shared_ptr<NodeIOData> result) {
  // The vector gets n + 2 slots so that outputs can be indexed from 1; with 3 outputs it has slots
  // 0 to 4 and uses 1 to 3. resize keeps the results of the other outputs, whereas the two setters
  // below use assign and start from nulls.
  const int n = myIoMatchInfo->m_nOutput;
  m_result.resize(static_cast<size_t>(std::max(0, n)) + 2);
  bool stored = false;
  // The loop runs on after a match, so outputs that carry the same name all share one result
  // object. False means that no output has the name and nothing was stored.
  for (int i = 1; i <= n; ++i) {
    if (myIoMatchInfo->getMyOutputName(i) != outputArg) continue;
    m_result[i] = result;
    stored = true;
  }
  return stored;
}

// pResult counts from 0 and m_result from 1, so pResult[0] becomes output 1. If pResult is shorter
// than n, the remaining outputs stay null.
void qelNode::setResultFromArray(int n, const std::vector<std::shared_ptr<NodeIOData>>& pResult) {
  m_result.assign(static_cast<size_t>(std::max(0, n)) + 2, nullptr);
  for (int i = 0; i < n && i < static_cast<int>(pResult.size()); ++i) m_result[i + 1] = pResult[i];
}

// The output count comes from nd, not from this node. Pointers are copied rather than tables, so a
// sheet handle set to 0 through one node is gone for the other as well.
void qelNode::setResultFromQelNode(const qelNode& nd) {
  const int n = nd.myIoMatchInfo->m_nOutput;
  m_result.assign(static_cast<size_t>(std::max(0, n)) + 2, nullptr);
  for (int i = 1; i <= n; ++i) m_result[i] = nd.getMyResult(i);
}

void qelNode::clearResultData() { std::fill(m_result.begin(), m_result.end(), nullptr); }

// Output 1 stands for the whole set: without it every idx yields null. One invalid result makes
// the node forget the results of all its outputs, so this getter can change the node.
std::shared_ptr<NodeIOData> qelNode::getResultData(int idx) {
  if (!getMyResult(1)) return nullptr;
  std::shared_ptr<NodeIOData> r = getMyResult(idx);
  if (r && !r->isAValidResult()) {
    clearResultData();
    return nullptr;
  }
  return r;
}

bool qelNode::restoreResultFromQdtFiles() {
  const int n = myIoMatchInfo->m_nOutput;
  if (n < 1 || nodekind::isModuleKind(capType)) return false;
  // All files are checked before any result is replaced. If the third of 3 files is missing, the
  // method returns false and the first two outputs keep what they had.
  for (int i = 1; i <= n; ++i)
    if (!platform::fileExists(myNodeQdtPathName(myIoMatchInfo->getMyOutputName(i)))) return false;
  for (int i = 1; i <= n; ++i) {
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(myNodeQdtPathName(myIoMatchInfo->getMyOutputName(i)));
    setMyResult(i, r);
  }
  return true;
}

// Asking can also change the node: when output 1 is null or reports no data, the results are
// rebuilt from the work files. A module has no answer of its own and passes the question to the
// output node of its inner project.
bool qelNode::HasResult() {
  try {
    if (isData()) return true;
    if (capType == nodekind::Module) {
      qelNode* out = m_module_project ? m_module_project->getModuleOutputNode() : nullptr;
      return out ? out->HasResult() : false;
    }
    std::shared_ptr<NodeIOData> first = getMyResult(1);
    if (!first) return restoreResultFromQdtFiles();
    bool answer = first->HasResult();
    if (!answer) answer = restoreResultFromQdtFiles();
    if (nodeservice::debugLogExists()) {
      auto& dump = nodeServices().dumpObjectToDebugLog;
      for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i) {
        std::shared_ptr<NodeIOData> r = getMyResult(i);
        // The answer rests on output 1 alone. The other outputs are compared with it only while a
        // debug log exists, and a mismatch is logged without altering the answer.
        if (r && r->HasResult() == answer) continue;
        nodeservice::writeDebugMessageLog(r ? "qelNode::hasResult(): 結果の有無が不一致。"
                                            : "qelNode::hasResult(): 結果の有無が不一致2。");
        if (dump) dump(*this);
      }
    }
    return answer;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------- data-sheet handles

void qelNode::clearResultDataSheetPointer() {
  // Only the handles are dropped here; no sheet is freed, and the result objects stay in place
  // with their file paths. Use deleteResultDataSheetPointer when the sheet itself must go.
  for (auto& r : m_result)
    if (r) r->setDataSheetP(0);
}

void qelNode::deleteResultDataSheetPointer() {
  if (!modTransDataFormat::dllRunNode()) return;
  for (auto& r : m_result) {
    if (!r) continue;
    // A handle of an earlier server object reads as 0 and is never freed on
    // the current one.
    if (int32_t handle = r->getDataSheetP()) modTransDataFormat::deleteDataSheet(handle);
    // The result object may be shared with another node, so the handle is zeroed right after the
    // free; a second holder then reads 0 and does not free the sheet again.
    r->setDataSheetP(0);
  }
}

void qelNode::removeDataSheetPIfneeded() {
  if (myIoMatchInfo->m_nOutput < 1) return;
  // Work is needed only if some valid child has two or more parents. Otherwise the sheets stay in
  // memory untouched.
  bool shared = std::any_of(m_children.begin(), m_children.end(),
                            [](qelNode* c) { return c->isValid() && c->nParent >= 2; });
  if (!shared) return;
  for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i) {
    std::shared_ptr<NodeIOData> r = getMyResult(i);
    // Outputs without a sheet have nothing to save, and those whose file exists are already on
    // disk. The rest must be written before the sheets are freed at the end of the method.
    if (!r || r->getDataSheetP() == 0 || platform::fileExists(r->getQdtPathName())) continue;
    int refusal = 0;
    r->getDataAsQdtPath(myNodeQdtPathName(myIoMatchInfo->getMyOutputName(i)), m_prjFlow, &refusal);
    if (refusal == 0) continue;
    // The sheet goes below and no file holds the table: the node keeps no
    // result of that output, told by its name and the reason.
    platform::logFailure("the table of " + name + " met a refused write, errno " + std::to_string(refusal));
    nodeservice::prtMessage(nodeservice::refusedOutputLine(name, refusal));
    // The handle has to be freed before the result leaves m_result, because the closing
    // deleteResultDataSheetPointer walks m_result and would no longer find it.
    if (int32_t handle = r->getDataSheetP()) modTransDataFormat::deleteDataSheet(handle);
    setMyResult(i, nullptr);
    if (m_prjFlow) m_prjFlow->HasResult(m_key, HasResult(), m_memo);
  }
  deleteResultDataSheetPointer();
}

void qelNode::clearMyResultIfNeed() {
  if (saveResultToQdt) {
    clearResultDataSheetPointer();  // the files stay the result
  } else {
    clearResultData();
    if (m_prjFlow) m_prjFlow->HasResult(m_key, HasResult(), m_memo);
  }
  // HasResult of a module asks this inner output node, so the node must receive the same results,
  // or the same nulls, as the module itself.
  if (capType == nodekind::Module && m_module_project) {
    if (qelNode* out = m_module_project->getModuleOutputNode()) out->setResultFromQelNode(*this);
  }
}

void qelNode::clearParentResultIfNeed() {
  for (int i = 1; i <= myIoMatchInfo->m_nInput; ++i) {
    qelNode* p = myIoMatchInfo->getParent(i);
    if (!p || !p->isValid()) continue;
    // With several children another one may still need the results, so just the handles are
    // dropped. A sole child lets the parent decide by its own saveResultToQdt flag.
    if (p->numChild() > 1)
      p->clearResultDataSheetPointer();
    else
      p->clearMyResultIfNeed();
  }
}

// Children for which isRepresent holds do not count as consumers. Of 3 children with 2 such, one
// consumer is left and nothing is forced; with 1 such, two are left and the result must be kept.
bool qelNode::mustKeepResult() const {
  const int n = numChild();
  if (n > 1) {
    int consumers = static_cast<int>(
        std::count_if(m_children.begin(), m_children.end(), [](qelNode* c) { return !c->isRepresent(); }));
    if (consumers > 1) return true;
  }
  if (n == 1) {
    const qelNode* c = m_children.front();
    // A single child forces keeping only if it is of an add-on kind and has more than one input.
    return nodekind::isAddOnKind(c->capType) && c->myIoMatchInfo->m_nInput > 1;
  }
  return false;
}

// Passing false has no effect while mustKeepResult holds; the flag then stays true.
void qelNode::setSaveResultToQdt(bool flag) { saveResultToQdt = flag || mustKeepResult(); }

// False tells the caller that the flag is fixed, and in that case it is also switched on here.
bool qelNode::resultHozonFlagChangeable() {
  if (!mustKeepResult()) return true;
  saveResultToQdt = true;
  return false;
}

// ---------------------------------------------------------------- queries

bool qelNode::resultSizeIsZero(const std::shared_ptr<NodeIOData>& aResult) {
  if (!aResult) return true;
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t nRows = 0, nCols = 0;
  // A sheet in memory is asked before any file. A failed table query counts as zero rows, both
  // here and for the file below.
  if (int32_t handle = aResult->getDataSheetP()) {
    std::string none;
    return !(infoGetMod::getTableInfo(nullptr, none, handle, types, nRows, nCols, names, m_prjFlow) && nRows >= 1);
  }
  const std::string qdt = aResult->storedQdtPathName();
  // Without a stored path there is no proof of emptiness, so the answer is false; a stored path
  // whose file is gone counts as empty.
  if (qdt.empty()) return false;
  if (!platform::fileExists(qdt)) return true;
  std::string resolved = modTransDataFormat::resolveDataFilePath(qdt, m_prjFlow);
  if (!platform::fileExists(resolved)) return false;
  std::error_code ec;
  auto size = fs::file_size(resolved, ec);
  // Files from 100000 bytes up are taken to hold rows without being opened; one of 99999 bytes is
  // read for its row count. If the size cannot be had, the file is read too.
  if (!ec && static_cast<int64_t>(size) >= kLargeQdtBytes) return false;
  int32_t handle = 0;
  return !(infoGetMod::getTableInfo(nullptr, resolved, handle, types, nRows, nCols, names, m_prjFlow) && nRows >= 1);
}

bool qelNode::dataHasOtherResult() {
  auto& toBinary = nodeServices().setDataResultToBinary;
  if (!getMyResult(1) && toBinary) toBinary(*this, false);
  std::shared_ptr<NodeIOData> first = getMyResult(1);
  if (!first) return false;
  if (first->getDataSheetP() != 0 || !first->getQdtPathName().empty()) return true;
  // The result exists but has neither sheet nor path, so the conversion is tried again. After that
  // any non-null output 1 is enough.
  if (toBinary) toBinary(*this, false);
  return getMyResult(1) != nullptr;
}

bool qelNode::dataFolderHasQdt() {
  if (capType != nodekind::DataFolder) return false;
  folderElmsRunIter = 1;
  const std::string qdt = myNodeQdtPathName1();
  if (!platform::fileExists(qdt)) return false;
  if (getMyResult(1)) return true;
  auto r = std::make_shared<NodeIOData>();
  r->setQdtPathName(qdt);
  setMyResult(1, r);
  return true;
}

bool qelNode::dataHasImported() {
  if (capType == nodekind::DataFolder) {
    // The work file is looked up for element 1, and the caller's iteration position is put back
    // afterwards. dataFolderHasQdt, in contrast, leaves it at 1.
    const int32_t keep = folderElmsRunIter;
    folderElmsRunIter = 1;
    const bool there = platform::fileExists(myNodeQdtPathName1());
    folderElmsRunIter = keep;
    return there;
  }
  if (isZeltoDataNode()) return true;
  return getMyResult(1) != nullptr;
}

// The return value is always false, so a check can report and fail in one statement. format
// selects between "format not accepted" and "result not obtainable".
bool qelNode::formatFailure(const std::string& caption, bool format) const {
  nodeservice::prtMessage(format ? formatMessage(caption) : missingMessage(caption));
  return false;
}

bool qelNode::myAllResultFormatCheck() {
  if (capType == nodekind::DataFolder) {
    for (folderElmsRunIter = 1; folderElmsRunIter <= sizeFolder; ++folderElmsRunIter) {
      if (!platform::fileExists(myNodeQdtPathName1())) {
        folderElmsRunIter = 1;
        return false;
      }
    }
    return true;
  }
  for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i) {
    std::shared_ptr<NodeIOData> r = getMyResult(i);
    if (!r) {
      // A result let go after a child's run is still the node's own tables.
      if (pathName.empty() && restoreResultFromQdtFiles()) continue;
      if (pathName.empty()) return formatFailure(m_caption, false);
      // A node without a result still passes if its own file is csv, qdt or txt, in upper or lower
      // case.
      const std::string ext = platform::lowerExtension(pathName);
      if (ext != "csv" && ext != "qdt" && ext != "txt") return formatFailure(m_caption, true);
    } else if (r->isOtherDataType()) {
      return formatFailure(m_caption, true);
    }
  }
  return true;
}

bool qelNode::parentResultFormatCheck() {
  for (int i = 1; i <= myIoMatchInfo->m_nInput; ++i) {
    qelNode* p = myIoMatchInfo->getParent(i);
    // An unconnected input goes through the same checks and messages by way of the empty node,
    // which avoids a null dereference.
    if (!p) p = emptyNode();
    std::shared_ptr<NodeIOData> r = p->getMyResult(myIoMatchInfo->getParentOutputNumber(i));
    if (!r) return formatFailure(p->captionN(), false);
    if (r->isOtherDataType()) return formatFailure(p->captionN(), true);
  }
  return true;
}

void qelNode::getParentTableTitles(int32_t& nNp, std::vector<std::string>& npName,
                                   std::vector<std::string>& npTitles) {
  modTransDataFormat::connectDllRunNode();
  // The count restarts at 0 while the two vectors are only appended to, so pass them in empty if
  // nNp is to match their length.
  nNp = 0;
  for (int i = 1; i <= myIoMatchInfo->m_nInput; ++i) {
    // The try sits inside the loop so that one unreadable input is logged and the next ones are
    // still listed.
    try {
      qelNode* p = myIoMatchInfo->getParent(i);
      if (!p || !p->isValid()) continue;
      const int32_t outputNo = myIoMatchInfo->getParentOutputNumber(i);
      std::shared_ptr<NodeIOData> r = p->getResultData(outputNo);
      if (!r) continue;
      const std::string path = modTransDataFormat::resolveDataFilePath(r->getQdtPathName(), m_prjFlow);
      if (!platform::fileExists(path)) continue;
      std::vector<int16_t> types;
      std::vector<std::string> names;
      int32_t nRows = 0, nCols = 0;
      if (!modTransDataFormat::getDataSheetInfos(path, 0, types, nRows, nCols, names)) continue;
      const std::string label = p->captionN() + "." + p->myIoMatchInfo->getMyOutputName(outputNo);
      // Both vectors grow together: an output "x" of node "A" with columns p and q adds the titles
      // p, q and the label "A.x" twice. The double bound guards against fewer names than nCols.
      for (int32_t c = 0; c < nCols && c < static_cast<int32_t>(names.size()); ++c) {
        npTitles.push_back(names[c]);
        npName.push_back(label);
        ++nNp;
      }
    } catch (...) {
      platform::logCaught("reading a result name");
    }
  }
}

bool qelNode::dumpResultFile(const std::string& fileName, int idx) {
  std::shared_ptr<NodeIOData> r = getResultData(idx);
  if (!r) return false;
  const std::string made = r->getDataAsTextPath(fileName, m_prjFlow, "", "", false, true);
  // The text may end up under another path than the one asked for; it is then copied to fileName.
  if (!made.empty() && made != fileName && platform::fileExists(made)) {
    std::error_code ec;
    fs::copy_file(made, fileName, fs::copy_options::overwrite_existing, ec);
  }
  return platform::fileExists(fileName);
}

std::string qelNode::mySResultName() {
  std::shared_ptr<NodeIOData> first = getMyResult(1);
  if (!first) return "";
  return first->getDataAsSObjName(myIoMatchInfo->getMyOutputName(1), m_prjFlow);
}

void qelNode::transQdtPathToQdt() {
  const std::string workQdt = myNodeQdtPathName1();
  // Clearing pathName comes last and makes the work file the node's data from then on; the source
  // path survives only in the result.
  auto takeWorkFile = [&](const std::string& source) {
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(workQdt);
    r->setSourceFile(source);
    setMyResult(1, r);
    pathName.clear();
  };
  if (capType == nodekind::NotSet || capType == nodekind::DataFile) {
    if (getMyResult(1) || platform::lowerExtension(pathName) != "qdt") return;
    std::string source;
    if (platform::fileExists(pathName)) {
      std::error_code ec;
      fs::copy_file(pathName, workQdt, fs::copy_options::overwrite_existing, ec);
      // The copy of a read-only file becomes writable.
      fs::permissions(workQdt, fs::perms::owner_write, fs::perm_options::add, ec);
      source = pathName;
    }
    takeWorkFile(source);
  } else if (capType == nodekind::DataModel) {
    if (getMyResult(1) || platform::lowerExtension(pathName) != "qmodel") return;
    auto& unpack = nodeServices().unpackModelFile;
    // Without a model unpacker nothing was tried: the node keeps its file.
    if (!unpack) return;
    if (!unpack(*this, pathName)) {
      // A failed unpack leaves the node with neither a file nor a result.
      pathName.clear();
      return;
    }
    takeWorkFile("");
  }
}

void qelNode::checkUpdatedFile() {
  for (qelNode* d : getAllDataInPath()) {
    if (d->pathName.empty() || !platform::fileExists(d->pathName)) continue;
    const std::string resolved = modTransDataFormat::resolveDataFilePath(d->pathName, d->getPrjFlow());
    std::string now;
    // A time that cannot be read is no sign of change, so the results are kept. Otherwise upTime
    // is updated first, and the same change is not acted on again at the next call.
    if (initGS::getFileModifiedTime(resolved, now) != 0 || now == d->upTime) continue;
    d->upTime = now;
    d->funForgetResult(false, false);
  }
}
