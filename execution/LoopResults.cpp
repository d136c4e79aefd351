// The feedback and accumulation steps of module loops, and the model sets.
#include <algorithm>
#include <filesystem>

#include "execution/ModuleRun.h"
#include "model/ModelFile.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectArchive.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using nodeservice::prtMessage;

namespace execution::moduleRun {
namespace {

using platform::removeQuietly;

std::string slash(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Writes a fixed line order: the mark, model type, target, number of methods, number of inputs,
// then the inputs and the methods. One method with inputs age and sex gives "1", "2",
// "age,<type>", "sex,<type>" and the method's name. An input without a known type keeps its comma
// with nothing after it.
bool writeDescription(const std::string& path, const initGS::ModelDescription& set,
                      const std::vector<std::string>& methods) {
  std::vector<std::string> lines{"Model_Set", set.modelType, set.target, std::to_string(methods.size()),
                                 std::to_string(set.inputNames.size())};
  for (size_t k = 0; k < set.inputNames.size(); ++k)
    lines.push_back(set.inputNames[k] + "," + (k < set.inputTypes.size() ? set.inputTypes[k] : ""));
  lines.insert(lines.end(), methods.begin(), methods.end());
  return platform::writeTextLines(path, lines);
}

}  // namespace

// Stores the tables of step iter, counted from 1, for the later join. A refusal ends the
// collection at once and its number is returned. An exception is logged and costs only that one
// result; the answer is then still 0.
int colloctLoopResults(LoopCollection& c, const ResultList& stepResult, int32_t iter, NodeFlowWindow* flow,
                       LoopInfo& loop) {
  for (int i = 1; i <= c.nResult; ++i) {
    try {
      // Results count from 1 but stepResult from 0. A list that is too short gives a null result,
      // which is skipped like a missing table.
      const std::shared_ptr<NodeIOData> r = i - 1 < static_cast<int>(stepResult.size()) ? stepResult[i - 1] : nullptr;
      const std::string a = Module2::getTempFileName();
      int refusal = 0;
      const std::string s = r ? slash(r->getDataAsQdtPath(a, flow, &refusal)) : "";
      if (refusal != 0) return refusal;
      const std::string out = slash(Module2::getTempFileName());
      // -1 means that no table was made, because there was no path or the call failed. A step with
      // 0 rows is a valid result and is kept.
      int32_t rows = -1;
      if (!s.empty())
        if (auto n = automation::tryCall(loop.getARowPick(), "callAddRowNumber",
                                         Args{Variant(s), Variant(out), Variant(iter)}))
          rows = n->toLong();
      // The steps lie one after another, with slot 0 unused. With 3 results, step 1 fills slots 1
      // to 3, and result 1 of step 2 goes to 3 * 1 + 1 = 4. put_all_together_loop_result reads
      // with the same formula, so both must change together.
      const size_t slot = static_cast<size_t>(c.nResult) * (iter - 1) + i;
      if (rows >= 0 && slot < c.allResult.size()) {
        auto step = std::make_shared<NodeIOData>();
        step->setQdtPathName(out);
        c.allResult[slot] = step;
        c.totalRow[i] += rows;
      } else {
        removeQuietly(out);
      }
      if (s != a) removeQuietly(a);
      // An empty folder entry means that result i collects no models.
      if (i < static_cast<int>(c.modelListDir.size()) && !c.modelListDir[i].empty() &&
          platform::fileExists(c.modelListMod[i])) {
        int32_t n = 0;
        // n comes back as the model's place in the set and becomes its file name, so the third
        // model is stored as "model3" with its extension.
        if (addIntoModelCollection(c.modelType[i], c.modelListMod[i], c.modelListDir[i], n)) {
          const std::string ext = fs::path(c.modelListMod[i]).extension() == ".mod" ? ".mod" : ".modlist";
          std::error_code ec;
          fs::copy_file(c.modelListMod[i], c.modelListDir[i] + "/model" + std::to_string(n) + ext,
                        fs::copy_options::overwrite_existing, ec);
        }
      }
    } catch (...) {
      platform::logCaught("collecting the result of one loop step");
    }
  }
  return 0;
}

// Prepares the next step by finding, for each module input, the module output that feeds it.
// Having no such pair is no error: the answer is true and nothing is passed back.
bool collectLoopReflection(qelNode& moduleInput, int32_t /*nResult*/, const ResultList& refResult) {
  NodeFlowWindow* flow = moduleInput.getPrjFlow();
  qelNode* module = flow ? flow->getModuleNode() : nullptr;
  ModuleParameters p;
  if (!module || !getModuleParameter(*module, p)) {
    prtMessage("Loopモジュールの入出力指定がされていません");
    return false;
  }
  const int n = p.nInputName;
  // refIdx[j] is the output number that feeds input j, or -1 for none. With outputs a and b, an
  // input 2 tied to b gives refIdx[2] = 2. Index 0 is unused.
  std::vector<int32_t> refIdx(n + 1, -1);
  bool any = false;
  for (int j = 1; j <= n; ++j) {
    const std::string name = platform::trimSpace(p.corOutputName[j]);
    if (name.empty()) continue;
    for (int k = 1; k <= module->myIoMatchInfo->m_nOutput && refIdx[j] < 0; ++k)
      if (module->myIoMatchInfo->getMyOutputName(k) == name) refIdx[j] = k;
    // A name is given but no output carries it, so the whole hand-back is refused rather than done
    // in part.
    if (refIdx[j] < 0) {
      prtMessage("Loopモジュールの入出力指定が矛盾です");
      return false;
    }
    any = true;
  }
  if (any && moduleInput.module_loop_info)
    moduleInput.module_loop_info->reflectResultFromOuputToInput(moduleInput, n, refIdx, refResult);
  return true;
}

// Joins the step tables of each output into one node result, using the slots filled by
// colloctLoopResults. The node's old results are dropped first, so an output that cannot be joined
// ends with none.
void put_all_together_loop_result(qelNode& node, LoopCollection& c, LoopInfo& loop) {
  const std::string list = Module2::getTempFileName();
  const std::string answer = list + ".crsor.ans.tmp";
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  for (int j = 1; j <= c.nResult; ++j) node.setMyResult(j, nullptr);
  // Lists only the slots that hold a table, so the step files can be cleaned up even when some
  // steps are missing.
  auto stepFiles = [&](int j) {
    std::vector<std::string> files;
    for (int k = 1; k <= loop.total_loop_counter; ++k) {
      const size_t slot = static_cast<size_t>(j) + static_cast<size_t>(k - 1) * c.nResult;
      if (slot < c.allResult.size() && c.allResult[slot]) files.push_back(c.allResult[slot]->storedQdtPathName());
    }
    return files;
  };
  // Shared by all outputs: one missing step ends the joining for this output and the later ones.
  // The loop still runs on to delete their step files, and outputs joined before keep their
  // result.
  bool stopped = false;
  for (int j = 1; j <= c.nResult; ++j) {
    const std::string name = io.getMyOutputName(j);
    if (!stopped) {
      std::vector<std::string> lines;
      for (int k = 1; k <= loop.total_loop_counter && !stopped; ++k) {
        const size_t slot = static_cast<size_t>(j) + static_cast<size_t>(k - 1) * c.nResult;
        if (slot >= c.allResult.size() || !c.allResult[slot]) {
          prtMessage(std::to_string(k) + " 番目ループの結果(" + name + ")を取得できませんでした");
          stopped = true;
        } else {
          lines.push_back(c.allResult[slot]->storedQdtPathName());
        }
      }
      if (!stopped) {
        platform::writeTextLines(list, lines);
        // The message file is shared by all outputs, so an old one would be reported as the reason
        // for this output's failure.
        removeQuietly(answer);
        const std::string target = node.myNodeQdtPathName(name);
        removeQuietly(target);  // a failed join leaves no earlier table behind
        automation::tryCall(loop.getARowPick(), "callCollectResultRowPick",
                            Args{Variant(list), Variant(j < static_cast<int>(c.totalRow.size()) ? c.totalRow[j] : 0),
                                 Variant(target)});
        // Success is judged by the joined file, not by the call's answer. Without the file, the
        // first line of the answer file is told, or a general message when there is none.
        if (platform::fileExists(target)) {
          auto r = std::make_shared<NodeIOData>();
          r->setQdtPathName(target);
          node.setMyResult(j, r);
        } else if (const auto first = platform::readTextLines(answer); first && !first->empty()) {
          prtMessage("ループの累積結果(" + name + "): " + (*first)[0]);
        } else {
          prtMessage("ループの累積結果を作成できません(途中結果の形式が異なるか、結果がないものがある）");
        }
      }
    }
    for (const std::string& f : stepFiles(j)) removeQuietly(f);
  }
  removeQuietly(list);
  removeQuietly(answer);
  loop.releaseRowPick();
}

// The first model creates describe.txt from its own type, target and inputs, and nModels becomes
// 1. A later one must match the set's type and target; its method is then added at the end, so a
// set of two gives nModels = 3 - 1 + 1 = 3. The inputs are not compared; those of the first model
// stay.
bool addIntoModelCollection(int32_t ctype, const std::string& modelFile, const std::string& collectionDir,
                            int32_t& nModels) {
  initGS::ModelDescription model;
  if (!initGS::readModelDescription(ctype, modelFile, model)) {
    prtMessage("分類モデルの定義ファイルが見つかりませんので，モデルセットを作成できません");
    return false;
  }
  const std::string describe = collectionDir + "/describe.txt";
  if (!platform::fileExists(describe)) {
    nModels = 1;
    return writeDescription(describe, model, {model.kind});
  }
  initGS::ModelDescription set;
  if (!initGS::readModelDescription(ctype, collectionDir, set)) {
    prtMessage("分類モデルセットディレクトリが見つかりません");
    return false;
  }
  if (set.modelType != model.modelType) {
    prtMessage("分類モデルの種類が一致しませんので，モデルセットを作成できません");
    return false;
  }
  if (set.target != model.target) {
    prtMessage("分類モデルの目的変数が一致しませんので，モデルセットを作成できません");
    return false;
  }
  std::vector<std::string> methods = set.modelNames;
  methods.push_back(model.kind);
  nModels = static_cast<int32_t>(methods.size());
  return writeDescription(describe, set, methods);
}

// Packs each model set folder into one archive under the node's model list path. Folders that are
// unset or missing are skipped, and a move that fails is told without stopping the others.
void make_collection_models_to_tar(qelNode& node, const LoopCollection& c) {
  const std::string temp = initGS::systemTemp;
  const std::string w = temp + "/ModelListDirTemp";
  std::error_code ec;
  for (size_t i = 1; i < c.modelListDir.size(); ++i) {
    if (c.modelListDir[i].empty() || !fs::is_directory(c.modelListDir[i], ec)) continue;
    // The work folder has the same name for each set, so it is emptied first; models of the set
    // before would otherwise enter this archive.
    fs::remove_all(w, ec);
    fs::copy(c.modelListDir[i], w, fs::copy_options::recursive, ec);
    const std::string target = node.myNodeModelListPathName(node.myIoMatchInfo->getMyOutputName(static_cast<int>(i)));
    const std::string name = fs::path(target).filename().string();
    // The archiver runs in the temp folder (its own working folder only).
    if (projectarchive::runArchiver(temp, {"cvf", name, "ModelListDirTemp"})) {
      try {
        Module2::moveFileOver(temp + "/" + name, target);
      } catch (...) {
        nodeservice::prtMessage("モデル集のファイル(" + target + ")を作成できませんでした。");
        platform::logCaught("moving the model archive into place");
      }
    }
    // Clears what a failed archiver run or a failed move left in the temp folder.
    removeQuietly(temp + "/" + name);
  }
  if (fs::exists(w, ec)) fs::remove_all(w, ec);
}

}  // namespace execution::moduleRun
