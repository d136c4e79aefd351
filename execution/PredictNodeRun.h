#pragma once
// The prediction node (kind 31).  Its dialog decides the node's outputs at
// each run: the run keeps the node's files, replaces the output list when
// the dialog names other outputs, takes the result data sheets from the
// call record and puts the old files back when the run fails.  The dialog
// comes from the node-form factory of the method runs (MethodRunServices).
#include <cstdint>
#include <string>
#include <vector>

class qelNode;

namespace execution {

// What the prediction run asks of its dialog beyond the node-dialog calls.
class PredictionNodeDialog {
 public:
  virtual ~PredictionNodeDialog() = default;
  // Binds the inputs of the dialog's node (myQelnode) and the parameter file.
  virtual bool loadPrediction(const std::string& infoPath, bool parflg) = 0;
  // After a run: whether it succeeded, and the outputs it made, in order.
  virtual bool runSucceeded() const = 0;
  virtual std::vector<std::string> outputNames() const = 0;
};

namespace predictNode {

// The prediction run; true when the dialog reports success.
bool runPredict(qelNode& node, int16_t& setParFlg);
// Enters runPredict for kind 31 in the run dispatch.
void install();

}  // namespace predictNode
}  // namespace execution
