/*
 * Runs a module node, which stands for a whole sub-project, either once or as a loop over its
 * inputs. runModule starts the sub-project's output node; that node runs its parents, and the
 * chain reaches back to the input node, which fetches the results of the module's own parents. For
 * a loop, runModule first puts a LoopInfo on the input node, and its presence tells the input and
 * output routines that they are inside a loop run. The output routine then repeats the chain step
 * by step, gathers the results and hands them to the module. Each disk refusal is carried as an
 * errno and ends the run through runRefusal. install() enters the routines in the run services.
 */
#include "execution/ModuleRun.h"

#include <algorithm>
#include <filesystem>

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "model/CapType.h"
#include "model/ModuleDefinitionFiles.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "platform/TextCase.h"
#include "platform/FileNames.h"
#include "platform/FileWrite.h"

namespace fs = std::filesystem;
namespace nk = nodekind;
using nodeservice::prtMessage;

namespace execution::moduleRun {
namespace {

// Null when the node has no sub-project or when it is not a ProjectFlow, so callers test the
// answer.
ProjectFlow* subProject(qelNode& module) { return dynamic_cast<ProjectFlow*>(module.m_module_project); }

// Goes from a node inside a sub-project to the module icon that stands for it. Null when the node
// has no flow or its flow belongs to no module.
qelNode* moduleOf(qelNode& node) {
  NodeFlowWindow* flow = node.getPrjFlow();
  return flow ? flow->getModuleNode() : nullptr;
}

void startBlink(qelNode& nd) {
  auto& s = runServices();
  if (nd.getPrjFlow() && s.startBlink) s.startBlink(nd.getPrjFlow(), nd.key());
}

void redrawMark(qelNode& nd, bool hasResult) {
  if (NodeFlowWindow* f = nd.getPrjFlow()) f->HasResult(nd.key(), hasResult, nd.memoN());
}

// A copy of a result that owns the node's own data-sheet file of that output;
// `refusal` gets the errno of a file the disk refused (nothing of it is
// left).
std::shared_ptr<NodeIOData> ownCopy(qelNode& node, int j, const std::shared_ptr<NodeIOData>& r, int& refusal) {
  // A null result stays null, so the positions in the list still match the output numbers.
  if (!r) return r;
  auto copy = std::make_shared<NodeIOData>();
  copy->copyClone(*r);
  const std::string own = node.myNodeQdtPathName(node.myIoMatchInfo->getMyOutputName(j));
  const std::string qdt = copy->getQdtPathName();
  if (!qdt.empty()) {
    int error = 0;
    // The paths are compared without regard to case, and equal ones skip the copy, which would
    // otherwise write the file onto itself.
    if (platform::lowerAscii(qdt) != platform::lowerAscii(own)) error = platform::copyWholeFile(qdt, own);
    if (error == 0) {
      copy->setQdtPathName(own);
    } else if (platform::fileExists(qdt)) {
      // Only a failed copy whose source exists counts as a refusal. When the source is absent,
      // refusal stays as it was and the copy keeps the source's path.
      platform::removeFailedWrite(own);
      refusal = error;
    }
  } else {
    // The result has no file yet, so its data are written straight to the node's own path.
    copy->getDataAsQdtPath(own, node.getPrjFlow(), &refusal);
  }
  // Comes last, after the data have been written; from here on the copy holds no sheet pointer and
  // relies on its file.
  copy->setDataSheetP(0);
  return copy;
}

// The temporary name may already exist as a file, and a folder cannot be created over it, so it is
// removed first. Errors are swallowed and the name is returned in any case.
std::string newTempFolder() {
  const std::string name = Module2::getTempFileName();
  std::error_code ec;
  fs::remove(name, ec);
  fs::create_directories(name, ec);
  return name;
}

}  // namespace

// ------------------------------------------------------------ parameters

bool getModuleParameter(qelNode& module, ModuleParameters& p) {
  // Fills the tables for inputs 1 to n; slot 0 is a filler, while the lists read from the file
  // start at 0, hence the i + 1 below. False means that a checked loop name matches no input of
  // the module.
  qelNodeIOMatchInfo& io = *module.myIoMatchInfo;
  moduledef::LoopParameters lp;
  const std::string file = module.myNodeLoopParameterPathName();
  const bool read = !file.empty() && moduledef::readLoopParameterFile(file, lp);
  if (read) moduledef::applyModuleRules(lp, module);
  const int n = io.m_nInput;
  p = ModuleParameters{};
  p.isLoopVariable.assign(n + 1, false);
  p.inputSeqNoToLoopIdx.assign(n + 1, 0);
  p.inputName.assign(1, "");
  p.corInputName.assign(n + 1, "");
  p.corOutputName.assign(n + 1, "");
  p.ruisekiResult = read ? lp.ruisekiResult : false;
  // The names and checks in the file are used only if their count equals the present number of
  // inputs. Otherwise the names come from the node and no input is a loop variable, though
  // ruisekiResult is still taken from the file.
  if (read && lp.count() == n) {
    p.nInputName = static_cast<int16_t>(n);
    p.inputName.insert(p.inputName.end(), lp.inputName.begin(), lp.inputName.end());
    for (int i = 0; i < n; ++i) {
      p.corInputName[i + 1] = lp.corInputName[i];
      p.corOutputName[i + 1] = lp.corOutputName[i];
    }
    int16_t c = 0;
    for (int k = 0; k < n; ++k) {
      if (!lp.isCheck[k]) continue;
      // Numbers only the checked inputs: with checks on the first and third of three, they get
      // loop index 1 and 2, and the second keeps 0.
      ++c;
      bool found = false;
      for (int j = 1; j <= n; ++j) {
        if (io.getMyInputName(j) != lp.inputName[k]) continue;
        p.isLoopVariable[j] = true;
        p.inputSeqNoToLoopIdx[j] = c;
        found = true;
      }
      // p is partly filled at this point, so the caller must not use it after false.
      if (!found) return false;
    }
    return true;
  }
  p.nInputName = static_cast<int16_t>(n);
  for (int j = 1; j <= n; ++j) p.inputName.push_back(io.getMyInputName(j));
  return true;
}

// This question can have a side effect: when the parameter file does not exist, the property form
// is run first so that it can be created. A file that still cannot be read means no loop, and one
// checked input is enough for a loop.
bool module_is_loop(qelNode& module) {
  const std::string file = module.myNodeLoopParameterPathName();
  if (file.empty()) return false;
  if (!platform::fileExists(file)) nodeRun::runPropertyForm(module, 0);
  moduledef::LoopParameters lp;
  if (!moduledef::readLoopParameterFile(file, lp)) return false;
  moduledef::applyModuleRules(lp, module);
  return std::any_of(lp.isCheck.begin(), lp.isCheck.end(), [](bool b) { return b; });
}

// Stands in for the parameter window. Stored parameters are brought in line with the module's
// rules, or defaults are made, and they are written back only when doShow is false. The answer is
// false on every path, so it does not tell whether the file was written.
bool parameterFormWithoutWindow(qelNode& module, bool doShow) {
  const std::string file = module.myNodeLoopParameterPathName();
  if (file.empty()) return false;
  moduledef::LoopParameters lp;
  if (moduledef::readLoopParameterFile(file, lp))
    moduledef::applyModuleRules(lp, module);
  else
    lp = moduledef::defaultLoopParameters(module);
  if (!doShow) moduledef::writeLoopParameterFile(file, lp);
  return false;
}

void reflectModuleOutputToModule(qelNode& outputNode) {
  if (qelNode* module = moduleOf(outputNode)) module->setResultFromQelNode(outputNode);
}

void resetModuleOutputResultInfo(qelNode& outputNode) {
  ResultList p;
  // If the parents' results cannot be collected, the output node keeps the results it has.
  if (nodeRun::collectParentResult(outputNode, p, "", false))
    outputNode.setResultFromArray(outputNode.myIoMatchInfo->m_nInput, p);
}

// Fills nodeList from index 1, with a null at index 0. An empty sub-project also answers true but
// leaves nodeList untouched, so the caller must look at nNode before reading the list.
bool getModuleProjectQelNode(qelNode& module, int16_t& nNode, std::vector<qelNode*>& nodeList) {
  if (module.capType != nk::Module) return false;
  ProjectFlow* sub = subProject(module);
  if (!sub) return false;
  nNode = static_cast<int16_t>(sub->getNumOfQelNode());
  if (nNode <= 0) return true;
  nodeList.assign(nNode + 1, nullptr);
  for (int k = 1; k <= nNode; ++k) nodeList[k] = sub->getQelNode(k);
  return true;
}

// ------------------------------------------------------------ the runs

bool runModule(qelNode& node, int16_t& setParFlg) {
  if (!node.doIOMatching()) return false;
  ProjectFlow* sub = subProject(node);
  qelNode* out = sub ? sub->output_to_outside : nullptr;
  qelNode* in = sub ? sub->input_from_outside : nullptr;
  if (!out) {
    prtMessage("モジュールに「外部への出力」が見つかりません");
    return false;
  }
  bool answer = false;
  try {
    // The loop is prepared in a fixed order: forget earlier results, make the inner nodes save
    // files, attach the LoopInfo, then fill it from the parameters. The output node may run only
    // after that.
    if (module_is_loop(node)) {
      if (!in) {
        prtMessage("モジュールに「外部からの入力」が見つかりません");
        return false;
      }
      in->funForgetResult(false, false);
      node.funForgetModuleResult(false);
      // Every node of the loop keeps its results as files, so that each step
      // reads its parents again from disk.
      for (int k = 1; k <= sub->getNumOfQelNode(); ++k) {
        qelNode* nd = sub->getQelNode(k);
        if (!nd || !nd->isValid()) continue;
        if (nd->capType == nk::ModuleInput || nd->capType == nk::ModuleOutput || nd->resultHozonFlagChangeable())
          nd->saveResultToQdt = true;
      }
      // This pointer is the sign of a loop run. Without it, runModuleInput shows just the first
      // step and runModuleOutput takes the plain route.
      in->module_loop_info = std::make_shared<LoopInfo>();
      ModuleParameters p;
      if (!getModuleParameter(node, p)) {
        prtMessage("モジュール入出力指定がされていません");
        // This return skips the reset after the try block, so the sign is taken off here; left in
        // place, it would make a later run of the input node alone look like a loop step.
        in->module_loop_info.reset();
        return false;
      }
      in->module_loop_info->initSet(p.nInputName, p.isLoopVariable, p.inputSeqNoToLoopIdx, p.ruisekiResult);
    }
    // A plain module may have no input node, whereas a loop without one was turned away above.
    if (in) in->funForgetResult(false, false);
    answer = nodeRun::run(*out, setParFlg);
  } catch (...) {
    // An exception counts as a failed run, and the clean-up below still takes place.
    answer = false;
  }
  if (in) in->module_loop_info.reset();
  redrawMark(node, node.HasResult());
  // Depends on the module having a result, not on answer; the sub-project's window is cleared and
  // hidden only then.
  if (sub && node.HasResult() && sub->isWindowVisible()) {
    sub->clearWindow();
    sub->setWindowVisible(false);
  }
  return answer;
}

// Has three cases: a plain module passes on all results from outside, a loop module whose input
// node is run alone gives the first step, and a running loop gives its next step. In each case the
// parents of the module icon are run, not those of this node.
bool runModuleInput(qelNode& node, int16_t& setParFlg) {
  qelNode* m = moduleOf(node);
  if (!m) {
    prtMessage("モジュールに対応するモジュールアイコンが見つかりません。");
    return false;
  }
  NodeFlowWindow* flow = node.getPrjFlow();
  ResultList r;
  if (!node.module_loop_info && !module_is_loop(*m)) {
    const bool ok = nodeRun::parentNodesRun(*m, setParFlg);
    if (ok) startBlink(*m);
    if (!ok || !nodeRun::collectParentResult(*m, r, "all", true)) {
      prtMessage("モジュールの外部からの結果取得に失敗しました");
      return false;
    }
  } else if (!node.module_loop_info) {
    // Run by itself from the sub-project: a look at the loop's first step.
    if (!nodeRun::parentNodesRun(*m, setParFlg) || !nodeRun::collectParentResult(*m, r, "all", true)) {
      prtMessage("外部からの結果を取得することができませんでした");
      return false;
    }
    ModuleParameters p;
    if (!getModuleParameter(*m, p)) {
      prtMessage("Loopモジュールの入出力指定がされていません");
      return false;
    }
    // A local LoopInfo, never attached to the node, so this look leaves no loop state behind for a
    // later run.
    LoopInfo first;
    first.initSet(p.nInputName, p.isLoopVariable, p.inputSeqNoToLoopIdx, p.ruisekiResult);
    // Without a refusal the failure is a plain false; with one, tellRefusedRun reports it and
    // supplies the answer.
    if (!first.setResultForOneStep(r, flow))
      return first.refusal() != 0 && runRefusal::tellRefusedRun(node, first.refusal());
    // The step's files in the temp folder become this node's own.
    for (size_t j = 0; j < r.size(); ++j) {
      if (!r[j]) continue;
      const std::string qdt = r[j]->getQdtPathName();
      // Files outside the temp folder are left where they are, and the result keeps pointing to
      // them.
      if (!platform::isDirectlyIn(qdt, initGS::systemTemp)) continue;
      auto own = std::make_shared<NodeIOData>();
      own->copyClone(*r[j]);
      // The list counts from 0 and outputs from 1, so r[0] belongs to output 1.
      const std::string target = node.myNodeQdtPathName(node.myIoMatchInfo->getMyOutputName(static_cast<int>(j) + 1));
      Module2::moveFileOver(qdt, target);
      own->setQdtPathName(target);
      r[j] = own;
    }
  } else {
    LoopInfo& loop = *node.module_loop_info;
    // The outside results are fetched only before the first step. On later steps r goes in empty,
    // and setResultForOneStep has to fill it from what the loop itself holds.
    if (loop.iter == 0 &&
        (!nodeRun::parentNodesRun(*m, setParFlg) || !nodeRun::collectParentResult(*m, r, "all", true))) {
      prtMessage("外部からの結果を取得することができませんでした");
      return false;
    }
    startBlink(*m);
    if (!loop.setResultForOneStep(r, flow))
      return loop.refusal() != 0 && runRefusal::tellRefusedRun(node, loop.refusal());
  }
  node.setResultFromArray(node.myIoMatchInfo->m_nOutput, r);
  if (node.HasResult()) {
    int refusal = 0;
    // A result that exists only as a sheet in memory is written to a temporary file; those that
    // already have a file are passed over. The first refusal stops the pass.
    for (int j = 1; j <= node.myIoMatchInfo->m_nOutput && refusal == 0; ++j) {
      auto res = node.getMyResult(j);
      if (res && res->storedQdtPathName().empty() && res->getDataSheetP() != 0)
        res->getDataAsQdtPath(Module2::getTempFileName(), flow, &refusal);
    }
    if (refusal != 0) {
      // The sheets are the module's parents' results: the node lets go of
      // them and keeps none.
      for (int j = 1; j <= node.myIoMatchInfo->m_nOutput; ++j) node.setMyResult(j, nullptr);
      redrawMark(node, false);
      return runRefusal::tellRefusedRun(node, refusal);
    }
  }
  redrawMark(node, node.HasResult());
  return true;
}

namespace {

// The module output's results after a loop without accumulation: the last
// step's, kept as this node's own files when the module keeps its results.
// A file the disk refused fails it in the node's one line: the node takes
// none of them.
bool takeLastStep(qelNode& node, qelNode& module, const ResultList& p) {
  // Makes own copies only if the module saves its results; otherwise the node shares the given
  // ones. The copies are gathered in a separate list, so that the node is untouched until all have
  // succeeded.
  ResultList own(p.size());
  int refusal = 0;
  for (size_t j = 0; j < p.size() && refusal == 0; ++j)
    own[j] = module.saveResultToQdt ? ownCopy(node, static_cast<int>(j) + 1, p[j], refusal) : p[j];
  if (refusal != 0) {
    // Only files made here are removed. A copy that still has its source's path is skipped, since
    // deleting that file would destroy the parent's result.
    for (size_t j = 0; j < p.size(); ++j)
      if (own[j] && p[j] && own[j]->getQdtPathName() != p[j]->getQdtPathName())
        platform::removeQuietly(own[j]->getQdtPathName());
    return runRefusal::tellRefusedRun(node, refusal);
  }
  node.setResultFromArray(node.myIoMatchInfo->m_nInput, own);
  return true;
}

// Sizes the collection for the whole loop: 2 results over 5 steps give 11 entries, one more than
// the product. Each input that comes from a model output also gets a temporary folder, which the
// caller must delete.
void prepareCollection(qelNode& node, LoopCollection& c, int32_t total) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  c.allResult.assign(static_cast<size_t>(c.nResult) * total + 1, nullptr);
  c.totalRow.assign(c.nResult + 1, 0);
  for (int i = 1; i <= io.m_nInput && i <= c.nResult; ++i) {
    qelNode* parent = io.getParent(i);
    const int k = io.getParentOutputNumber(i);
    if (!parent || !parent->isValid() || !parent->isModel(static_cast<int16_t>(k))) continue;
    c.modelListDir[i] = newTempFolder();
    const std::string name = parent->myIoMatchInfo->getMyOutputName(k);
    // The single model file is preferred, and the model list path is taken when that file does not
    // exist.
    std::string mod = parent->myNodeModelPathName(name);
    if (!platform::fileExists(mod)) mod = parent->myNodeModelListPathName(name);
    c.modelListMod[i] = mod;
    c.modelType[i] = parent->capType;
  }
}

// Each pass runs the inner nodes, collects their results and, when accumulating, adds them to c. A
// break goes on to the code after the loop, which still builds a result once iter has reached 1,
// while dropLoop followed by false gives up the whole loop.
bool loopRunOfOutput(qelNode& node, qelNode& module, qelNode& in, int16_t& setParFlg) {
  // A second owner, which keeps the LoopInfo alive after the input node's pointer is reset.
  std::shared_ptr<LoopInfo> loop = in.module_loop_info;
  NodeFlowWindow* flow = node.getPrjFlow();
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  LoopCollection c;
  c.nResult = io.m_nOutput;
  c.modelListDir.assign(io.m_nInput + 1, "");
  c.modelListMod.assign(io.m_nInput + 1, "");
  c.modelType.assign(io.m_nInput + 1, 100);
  for (int i = 1; i <= io.m_nInput; ++i)
    if (qelNode* parent = io.getParent(i); parent && parent->isValid()) parent->saveResultToQdt = true;

  // However the loop ends, a server program started ahead goes with it.
  struct DropNextServer {
    ~DropNextServer() { connection::dropNextDllRunNode(); }
  } dropNextServer;
  // A loop that ends before its last step: the module counts as not run.
  const auto dropLoop = [&] {
    in.module_loop_info.reset();
    for (const std::string& dir : c.modelListDir)
      if (!dir.empty()) fs::remove_all(dir);
  };
  ResultList p;
  try {
    for (;;) {
      // The chain behind this call reaches the input node, whose setResultForOneStep supplies the
      // step's data; iter is therefore read only afterwards.
      if (!nodeRun::parentNodesRun(node, setParFlg)) {
        // A step the disk refused was told by the module's input node: the
        // steps before it are no result.
        if (loop->refusal() != 0) {
          dropLoop();
          return false;
        }
        break;
      }
      setParFlg = 0;  // only the first step may show dialogs
      if (loop->total_loop_counter == 0) {
        prtMessage("ループ変数が使われていないので、実行失敗しました");
        return false;
      }
      node.clearParentResultIfNeed();
      if (!nodeRun::collectParentResult(node, p, "all", true)) break;
      int refusal = 0;
      if (loop->doRuiseki) {
        // Done after the first step has run, because the parents' model files are looked up on
        // disk here.
        if (loop->iter == 1) prepareCollection(node, c, loop->total_loop_counter);
        refusal = colloctLoopResults(c, p, loop->iter, flow, *loop);
      }
      if (refusal == 0 && !collectLoopReflection(in, c.nResult, p)) break;
      // A step's table the disk refused ends the loop in the node's one
      // line.
      if (refusal == 0) refusal = loop->refusal();
      if (refusal != 0) {
        dropLoop();
        return runRefusal::tellRefusedRun(node, refusal);
      }
      prtMessage("ループ(" + module.captionN() + "): " + std::to_string(loop->iter) + " / " +
                 std::to_string(loop->total_loop_counter) + " 終了");
      if (loop->iter == loop->total_loop_counter) {
        module.clearMyResultIfNeed();
        node.clearParentResultIfNeed();
        break;
      }
      // The input node must lose its result between steps, so that the next pass runs it again and
      // moves on to the next step.
      in.funForgetResult(false, false);
      module.clearMyResultIfNeed();
      node.clearParentResultIfNeed();
      // A fresh node-run server for the next pass; when another restart
      // follows that pass, the program of its server starts during it.  The
      // row selector keeps nothing between calls: it serves every pass and
      // ends with the loop.
      connection::reconnectDllRunNode();
      // With 5 steps, this prepares a server after step 3 (4 < 5) but not after step 4, since no
      // restart follows the last pass.
      if (loop->iter + 1 < loop->total_loop_counter) connection::prepareNextDllRunNode();
    }
    if (loop->iter < 1) {
      in.module_loop_info.reset();
      prtMessage("ループが強制終了されました。");
      return false;
    }
    // Accumulated steps are joined into one result, then the collected models are packed; the
    // folders holding them may be deleted only after that. Without accumulation, p still holds the
    // results collected last.
    if (loop->doRuiseki) {
      put_all_together_loop_result(node, c, *loop);
      make_collection_models_to_tar(node, c);
    } else if (!takeLastStep(node, module, p)) {
      dropLoop();
      return false;
    }
    in.module_loop_info.reset();
    // The module copies from this node, so the node's results must be complete first.
    reflectModuleOutputToModule(node);
    for (const std::string& dir : c.modelListDir)
      if (!dir.empty() && fs::exists(dir)) initGS::myDeleteFolder(dir);
    in.funForgetMyResult(false);
  } catch (...) {
    // An unexpected error ends the loop: the module counts as not run.
    dropLoop();
    prtMessage("ループが強制終了されました。");
    return false;
  }
  return true;
}

}  // namespace

bool runModuleOutput(qelNode& node, int16_t& setParFlg) {
  qelNode* m = moduleOf(node);
  if (!m) {
    prtMessage("モジュールに対応するモジュールアイコンが見つかりません。");
    return false;
  }
  NodeFlowWindow* flow = node.getPrjFlow();
  qelNode* in = flow->getModuleInputNode();
  const bool isLoop = module_is_loop(*m);
  if (!in && isLoop) {
    prtMessage("ループモジュールに対応する入力アイコンが見つかりません。");
    return false;
  }
  // The check above guarantees an input node whenever isLoop is true, so the pointer can be
  // followed here. An output node run by itself finds no LoopInfo and takes the plain route even
  // in a loop module.
  const bool loopRun = isLoop && in->module_loop_info;
  if (loopRun && m->HasResult()) m->funForgetModuleResult(false);
  if (loopRun) {
    if (!loopRunOfOutput(node, *m, *in, setParFlg)) return false;
  } else {
    ResultList p;
    if (!nodeRun::parentNodesRun(node, setParFlg) || !nodeRun::collectParentResult(node, p, "all", true))
      return false;
    node.clearParentResultIfNeed();
    if (!takeLastStep(node, *m, p)) return false;
    reflectModuleOutputToModule(node);
  }
  redrawMark(node, node.HasResult());
  // The module icon lies in the outer flow, so its mark is set there, apart from this node's mark
  // in the sub-project.
  if (NodeFlowWindow* mFlow = m->getPrjFlow()) mFlow->HasResult(m->key(), node.HasResult(), m->memoN());
  return true;
}

void install() {
  auto& s = runServices();
  s.runModule = runModule;
  s.runModuleInput = runModuleInput;
  s.runModuleOutput = runModuleOutput;
  // A parameter form that is already connected stays; the windowless one only fills an empty
  // place. The three run routines above replace whatever was entered before.
  if (!s.runModuleParameterForm) s.runModuleParameterForm = parameterFormWithoutWindow;
}

}  // namespace execution::moduleRun
