#pragma once
// Module nodes: the run routines of the module (kind 58), its module-input
// node (56) and module-output node (57), the module's loop parameters as the
// runs read them, and the loop's feedback and accumulation steps.  The
// dispatch calls the three routines through RunServices (see install).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/LoopInfo.h"

class qelNode;
class NodeFlowWindow;

namespace execution::moduleRun {

// The loop parameters of a module as the loop takes them (1-based; index 0
// unused).  isLoopVariable and inputSeqNoToLoopIdx are in the module's
// input order (1 = turns fastest, 0 = no loop variable).
struct ModuleParameters {
  int16_t nInputName = 0;
  std::vector<std::string> inputName;
  std::vector<bool> isLoopVariable;
  std::vector<int16_t> inputSeqNoToLoopIdx;
  std::vector<std::string> corInputName;
  std::vector<std::string> corOutputName;
  bool ruisekiResult = false;
};

bool runModule(qelNode& node, int16_t& setParFlg);
bool runModuleInput(qelNode& node, int16_t& setParFlg);
bool runModuleOutput(qelNode& node, int16_t& setParFlg);

bool module_is_loop(qelNode& module);
bool getModuleParameter(qelNode& module, ModuleParameters& p);
void reflectModuleOutputToModule(qelNode& outputNode);
void resetModuleOutputResultInfo(qelNode& outputNode);
bool getModuleProjectQelNode(qelNode& module, int16_t& nNode, std::vector<qelNode*>& nodeList);

// ---- loop steps (on the module's input and output nodes)
// Accumulation state of a loop run: per step and output the numbered step
// table (slot nResult * (iter - 1) + i, 1-based), rows per output, and per
// module output the model-set folder, the parent's model file and kind.
struct LoopCollection {
  int32_t nResult = 0;
  ResultList allResult;                    // 1-based
  std::vector<int32_t> totalRow;           // 1-based
  std::vector<std::string> modelListDir;   // 1-based, "" none
  std::vector<std::string> modelListMod;   // 1-based
  std::vector<int32_t> modelType;          // 1-based
};
// Step `iter`'s results numbered by the row selector into new temp tables,
// and the step's models added to the model sets.  The errno of a step's
// table the disk refused (the collection stops there, untold), else 0.
int colloctLoopResults(LoopCollection& c, const ResultList& stepResult, int32_t iter, NodeFlowWindow* flow,
                        LoopInfo& loop);
// Feeds the step's outputs back into the module inputs the parameters name.
bool collectLoopReflection(qelNode& moduleInput, int32_t nResult, const ResultList& refResult);
// Joins every step's table of each output into the output node's result.
void put_all_together_loop_result(qelNode& moduleOutput, LoopCollection& c, LoopInfo& loop);
// Adds a model's description to the model set's "describe.txt"; nModels is
// the model's number in the set.
bool addIntoModelCollection(int32_t ctype, const std::string& modelFile, const std::string& collectionDir,
                            int32_t& nModels);
// Each model set becomes the output's model list archive (".modlist").
void make_collection_models_to_tar(qelNode& moduleOutput, const LoopCollection& c);

// The parameter dialog of a module without a window: loads the module's
// file or takes the defaults and, when not shown, saves them.  What
// RunServices::runModuleParameterForm does until the dialog is installed.
bool parameterFormWithoutWindow(qelNode& module, bool doShow);

void install();

}  // namespace execution::moduleRun
