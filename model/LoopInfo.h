#pragma once
// The state of one loop run of a module, held by the module's input node
// while the module runs: which inputs are loop variables and in which order
// they turn (an odometer over their rows, the first turning fastest), the
// module's inputs as they came from outside (replaced by fed-back outputs),
// the temp files made for the steps, and the outside row selector that cuts
// single rows out of the input tables.  Its end deletes its temp files and
// ends the row selector.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Object.h"

class NodeIOData;
class NodeFlowWindow;
class qelNode;

// Node results by position (0-based unless said otherwise).
using ResultList = std::vector<std::shared_ptr<NodeIOData>>;

class LoopInfo {
 public:
  LoopInfo() = default;
  ~LoopInfo();
  LoopInfo(const LoopInfo&) = delete;
  LoopInfo& operator=(const LoopInfo&) = delete;

  int32_t iter = 0;                // steps taken
  bool doRuiseki = false;          // accumulate every step's results
  int32_t total_loop_counter = 0;  // steps in all, known after the first step

  // The row selector, created and set up on first use (null when it cannot
  // be created) and kept for the loop's passes; released when the loop ends
  // (the join of its results, initSet, the end of this object).
  automation::ObjectPtr getARowPick();
  void releaseRowPick();

  // isLV and inputSeqNoToLIdx 1-based (index 0 unused).
  void initSet(int32_t nI, const std::vector<bool>& isLV, const std::vector<int16_t>& inputSeqNoToLIdx, bool doR);
  // oneResult: the module's inputs (0-based) as collected at the first step;
  // replaced by this step's inputs.  False when every combination has been
  // taken or a row could not be cut.
  bool setResultForOneStep(ResultList& oneResult, NodeFlowWindow* flow);
  bool setResultForOneStepCore(ResultList& oneResult, NodeFlowWindow* flow);
  // refIdx 1-based over the module inputs (-1 none, else the 1-based module
  // output); refResult 0-based by output.
  void reflectResultFromOuputToInput(qelNode& nd, int32_t nReft, const std::vector<int32_t>& refIdx,
                                     const ResultList& refResult);

  // The errno of the first step table the disk refused (the step failed
  // then, untold, for the module's nodes to tell; the loop is over), else 0.
  int refusal() const { return refusal_; }

  // The rows taken at the present step, per loop variable (1-based).
  const std::vector<int32_t>& currentRows() const { return curRow_; }
  // Every temp file the loop made (step files and row files).
  std::vector<std::string> tempFiles() const;

 private:
  std::string addTempFileName();
  std::string stepFile(int32_t i);

  int32_t nI_ = 0;
  std::vector<bool> isLV_;
  std::vector<int16_t> lvIdx_;
  int32_t nLV_ = 0;
  std::vector<int32_t> curRow_;    // 1..nLV
  std::vector<int32_t> rowCount_;  // 1..nLV
  ResultList pResult_;             // 1..nI
  std::vector<std::string> stepFile_;  // 1..nI
  std::vector<std::string> tempNames_;
  automation::ObjectPtr rowPick_;
  int refusal_ = 0;
};
