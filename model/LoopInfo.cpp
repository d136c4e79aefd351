/*
 * Runs a module's loop step by step over temp files and an outside row selector. initSet sizes the
 * per-input tables; the first setResultForOneStep then takes over the caller's inputs and counts
 * the rows of the loop variables, and each call moves the odometer on and lets
 * setResultForOneStepCore build that step's inputs. Between steps reflectResultFromOuputToInput
 * may swap stored inputs for the module's outputs. A refusal recorded in refusal_ by one of these
 * ends the loop at the next step, until initSet clears it.
 */
#include "model/LoopInfo.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "outside/rowpick/RowPickNames.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/FileNames.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

std::string resolved(const std::string& path, NodeFlowWindow* flow) {
  return modTransDataFormat::resolveDataFilePath(path, flow);
}

}  // namespace

LoopInfo::~LoopInfo() {
  std::error_code ec;
  // Only files directly in the temp folder are deleted. The error-code overloads keep a failed
  // test or deletion from throwing out of the destructor.
  for (const std::string& f : tempFiles())
    if (platform::isDirectlyIn(f, initGS::systemTemp) && fs::exists(f, ec)) fs::remove(f, ec);
  releaseRowPick();
}

std::vector<std::string> LoopInfo::tempFiles() const {
  std::vector<std::string> all;
  // Slot 0 and the inputs that never needed a step file hold empty names and are left out.
  for (const auto& f : stepFile_)
    if (!f.empty()) all.push_back(f);
  all.insert(all.end(), tempNames_.begin(), tempNames_.end());
  return all;
}

automation::ObjectPtr LoopInfo::getARowPick() {
  // One selector serves the whole loop: it keeps nothing from one call to the
  // next, and a new process for every use cost more than the pass it served.
  // One whose process has gone is replaced.
  if (rowPick_) {
    const long pid = automation::serverProcessId(rowPick_);
    // Without a usable process id the end of the process cannot be tested, so the selector held is
    // kept.
    if (pid <= 0 || platform::process::isRunning(pid)) return rowPick_;
    releaseRowPick();
  }
  rowPick_ = automation::createObject(rowpick::kProgId);
  if (!rowPick_) return nullptr;
  // The selector's process is known by its title, so that a release closes it.
  if (const long pid = automation::serverProcessId(rowPick_); pid > 0)
    platform::process::registerWindow(pid, rowpick::kWindowTitle);
  automation::tryCall(rowPick_, "initSet",
                      Args{Variant(initGS::systemCmd), Variant(initGS::systemTemp), Variant(initGS::systemUserRoot),
                           Variant(Module1::maxWorkMemory)});
  return rowPick_;
}

void LoopInfo::releaseRowPick() {
  namespace proc = platform::process;
  // The process id has to be read before the reset below; afterwards there is no object left to
  // ask.
  const long pid = rowPick_ ? automation::serverProcessId(rowPick_) : 0;
  if (rowPick_) automation::tryCall(rowPick_, "disconnection");
  rowPick_.reset();
  // The selector ends right after answering `disconnection`: wait for that end
  // (generous, it is the process's own end and not a timer), and close it only
  // when it did not go, or when an earlier one is still about.
  if (pid > 0) proc::wait(pid, std::chrono::seconds(10));
  const auto left = proc::findWindow(rowpick::kWindowTitle);
  if (left && proc::isRunning(*left)) proc::closeWindowByTitle(rowpick::kWindowTitle);
}

std::string LoopInfo::addTempFileName() {
  // Room grows by 100 names at a time. The name is returned by value, so a later growth does not
  // touch it.
  if (tempNames_.capacity() - tempNames_.size() < 2) tempNames_.reserve(tempNames_.capacity() + 100);
  tempNames_.push_back(Module2::getTempFileName());
  return tempNames_.back();
}

// Each input has one step file, named on first use and reused by later steps, unlike
// addTempFileName, which takes a new name at every call.
std::string LoopInfo::stepFile(int32_t i) {
  if (stepFile_[i].empty()) stepFile_[i] = Module2::getTempFileName();
  return stepFile_[i];
}

void LoopInfo::initSet(int32_t nI, const std::vector<bool>& isLV, const std::vector<int16_t>& inputSeqNoToLIdx,
                       bool doR) {
  total_loop_counter = 0;
  nI_ = nI;
  // The tables have nI + 1 entries so that inputs count from 1. An input beyond the end of the
  // given vectors is no loop variable and gets position 0.
  isLV_.assign(nI + 1, false);
  lvIdx_.assign(nI + 1, 0);
  nLV_ = 0;
  for (int i = 1; i <= nI; ++i) {
    isLV_[i] = i < static_cast<int>(isLV.size()) && isLV[i];
    lvIdx_[i] = i < static_cast<int>(inputSeqNoToLIdx.size()) ? inputSeqNoToLIdx[i] : 0;
    if (isLV_[i]) ++nLV_;
  }
  curRow_.assign(nLV_ + 1, 1);
  // The first variable starts one short because every step begins by advancing it: the first
  // advance makes 0 into 1, and the first step takes row 1 of each variable.
  if (nLV_ >= 1) curRow_[1] = 0;
  rowCount_.assign(nLV_ + 1, 0);
  pResult_.assign(nI + 1, nullptr);
  stepFile_.assign(nI + 1, "");
  iter = 0;
  doRuiseki = doR;
  releaseRowPick();
  tempNames_.clear();
  tempNames_.reserve(100);
  refusal_ = 0;
}

bool LoopInfo::setResultForOneStep(ResultList& oneResult, NodeFlowWindow* flow) {
  // A table the disk refused (a fed-back output) ends the loop.
  if (refusal_ != 0) return false;
  // Done once per run: the caller's inputs move into pResult_, which later steps read instead of
  // oneResult. A missing input becomes an empty NodeIOData, so the code below needs no null test.
  if (iter == 0) {
    total_loop_counter = 1;
    oneResult.resize(std::max<size_t>(oneResult.size(), nI_));
    for (int i = 1; i <= nI_; ++i) {
      pResult_[i] = oneResult[i - 1] ? oneResult[i - 1] : std::make_shared<NodeIOData>();
      oneResult[i - 1] = std::make_shared<NodeIOData>();
      if (!isLV_[i]) continue;
      const int lv = lvIdx_[i];
      // The position indexes rowCount_ and curRow_, so it must lie in 1..nLV_.
      if (lv < 1 || lv > nLV_) return false;
      int32_t rows = 0;
      // A data folder counts its elements itself; only tables need the selector.
      if (qelNode* folder = pResult_[i]->m_folder_qelnode) {
        rows = folder->sizeFolder;
      } else {
        std::string qdt = pResult_[i]->getQdtPathName();
        if (qdt.empty()) qdt = pResult_[i]->getDataAsQdtPath(addTempFileName(), flow, &refusal_);
        if (refusal_ != 0) {
          releaseRowPick();
          return false;
        }
        auto selector = getARowPick();
        int32_t handle = 0;
        if (auto h = automation::tryCall(selector, "callLoadDsRowPick", Args{Variant(resolved(qdt, flow))}))
          handle = h->toLong();
        if (auto n = automation::tryCall(selector, "callgetDsNRowRowPick", Args{Variant(handle)})) rows = n->toLong();
      }
      // rows stays 0 when the selector gives no answer, so a failed count and an empty table end
      // the loop alike.
      if (rows <= 0) {
        nodeservice::prtMessage("Loop 変数取得に失敗しました");
        releaseRowPick();
        return false;
      }
      rowCount_[lv] = rows;
      // The number of steps is the product of the row counts: variables of 3 and 4 rows give 12
      // steps.
      total_loop_counter *= rows;
    }
  }
  // The odometer: the first loop variable turns fastest.
  if (nLV_ < 1) return false;
  // With row counts 2 and 3 the steps are (1,1), (2,1), (1,2), (2,2), (1,3), (2,3). From (2,1) the
  // first variable reaches 3, goes back to 1 and carries into the second, giving (1,2). After
  // (2,3) the carry runs past the last variable and the answer is false. All rows stand at 1 again
  // then, so a caller must stop there and use initSet for another run.
  for (int k = 1;; ++k) {
    if (k > nLV_) return false;
    if (++curRow_[k] <= rowCount_[k]) break;
    curRow_[k] = 1;
  }
  ++iter;
  oneResult.assign(nI_, nullptr);
  if (!setResultForOneStepCore(oneResult, flow)) {
    if (refusal_ == 0) nodeservice::prtMessage("一行のLoop 変数取得に失敗しました");
    return false;
  }
  return true;
}

bool LoopInfo::setResultForOneStepCore(ResultList& oneResult, NodeFlowWindow* flow) {
  bool ok = true;
  for (int i = 1; i <= nI_ && ok; ++i) {
    std::shared_ptr<NodeIOData>& in = pResult_[i];
    if (!isLV_[i]) {
      // An input without a table file is put out to its step file; a refusal here is kept in
      // refusal_ and ends the loop without a message.
      if (in->getQdtPathName().empty()) {
        in->setQdtPathName("");
        int refused = 0;
        in->getDataAsQdtPath(stepFile(i), flow, &refused);
        if (refused != 0) {
          refusal_ = refused;
          return false;
        }
      }
      in->setDataSheetP(0);
      oneResult[i - 1] = in;
      continue;
    }
    const int32_t row = curRow_[lvIdx_[i]];
    auto step = std::make_shared<NodeIOData>();
    if (qelNode* folder = in->m_folder_qelnode) {
      // The folder is set to the element of this step before it is asked for the path of its first
      // output.
      folder->folderElmsRunIter = row;
      step->setQdtPathName(resolved(folder->myNodeQdtPathName(folder->myIoMatchInfo->getMyOutputName(1)), flow));
    } else {
      // Every row goes to a file of its own, so the row files of earlier steps are not
      // overwritten.
      const std::string out = addTempFileName();
      auto answer = automation::tryCall(
          getARowPick(), "callRowPick",
          Args{Variant(int32_t{0}), Variant(resolved(in->storedQdtPathName(), flow)), Variant(out),
               Variant(initGS::systemUserRoot), Variant(row), Variant(Module1::maxWorkMemory)});
      // Only the answer 1 counts as a row cut. Anything else stops the loop over the inputs, and
      // the step fails.
      if (!answer || answer->toLong() != 1) ok = false;
      step->setQdtPathName(out);
      step->setDataSheetP(0);
    }
    oneResult[i - 1] = step;
  }
  return ok;
}

void LoopInfo::reflectResultFromOuputToInput(qelNode& nd, int32_t nReft, const std::vector<int32_t>& refIdx,
                                             const ResultList& refResult) {
  NodeFlowWindow* flow = nd.getPrjFlow();
  for (int i = 1; i <= nReft && i <= nI_; ++i) {
    // refIdx counts outputs from 1 and refResult from 0, so refIdx[i] = 2 reads refResult[1]. An
    // input with no valid output keeps its present value for the next step.
    if (i >= static_cast<int>(refIdx.size()) || refIdx[i] < 1) continue;
    const size_t from = static_cast<size_t>(refIdx[i] - 1);
    if (from >= refResult.size() || !refResult[from]) continue;
    auto clone = std::make_shared<NodeIOData>();
    clone->copyClone(*refResult[from]);
    const std::string qdt = clone->storedQdtPathName();
    std::error_code ec;
    if (!qdt.empty() && fs::exists(qdt, ec)) {
      // The output's table is copied to the input's own step file, so the next step does not read
      // the output's file itself.
      fs::copy_file(qdt, stepFile(i), fs::copy_options::overwrite_existing, ec);
      clone->setQdtPathName(stepFile(i));
    } else {
      clone->setQdtPathName("");
      int refused = 0;
      clone->getDataAsQdtPath(stepFile(i), flow, &refused);
      // The first refusal is kept; the next setResultForOneStep sees it and answers false.
      if (refusal_ == 0) refusal_ = refused;
    }
    clone->setDataSheetP(0);
    pResult_[i] = clone;
  }
}
