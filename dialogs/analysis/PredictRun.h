#pragma once
// The prediction node's run without windows: every model applied to the
// data through its prediction library (or the model-set object), then the
// result tables made by scripts of the script engine and the lift-chart
// library.  Messages go to the message window; the output names are kept
// for the node.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/analysis/PredictScripts.h"
#include "framework/DllCallRecord.h"
#include "platform/automation/Object.h"

class qelNode;

namespace predictdlg {

class PredictRun {
 public:
  PredictRun(PredictSetup& setup, qelNode* node) : s_(setup), node_(node) {}

  // The run after the ensemble check: true when every step succeeded.
  bool run();

  // Model i (0-based) into the answer file.
  bool doPrediction(size_t i, const std::string& answerFile);
  bool joinResults(const std::vector<std::string>& answers, const std::string& base);
  bool makeAgreement(const std::string& firstAnswer, const std::string& base);
  bool makeCrossTables(const std::vector<std::string>& answers, const std::string& base);
  bool makeLiftTables(const std::vector<std::string>& answers, const std::string& base);
  // One model's lift-chart call (the data sheet handle 0: the answer file is
  // loaded); empty files become temporary ones.
  bool makeResultLift(const std::string& kind, int32_t handle, const std::string& answerFile, TableFiles& out);
  bool makeResultCrossTable(const std::string& answerFile, const std::string& caption, bool first, TableFiles& out);

  bool runSucc = false;
  int32_t nOutput = 0;
  std::vector<std::string> outputName = std::vector<std::string>(31);  // 1..30
  // The message window handed to the model-set object.
  std::function<automation::ObjectPtr()> messageWindow;
  // The record of the run's library calls; the dialog takes it over after
  // the run.
  DllCallRec& callRecord() { return call_; }

 private:
  void addOutput(const std::string& name);
  // Runs a script file with the given outputs; the first output's handle.
  bool runScript(const ScriptLines& lines, const std::string& outputs, const std::string& caption,
                 int32_t& handle);
  bool predictModelSet(const ModelEntry& m, const std::string& answerFile);
  // The result's column names made unique, each renamed column told in the
  // message window; empty when none repeats (or a name cannot stand in a
  // script, which is told).
  std::vector<std::string> resultNames(const std::vector<std::string>& names) const;
  std::string unsafeValue() const;
  void reconnect();

  PredictSetup& s_;
  qelNode* node_;
  DllCallRec call_;
  int refusal_ = 0;  // the errno of a write of a model's step the disk refused
};

}  // namespace predictdlg
