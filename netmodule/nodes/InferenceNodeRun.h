#pragma once
// The inference node's run without a window: its settings from the node's
// info file (or an older settings file), and the repeated inference over the
// evidence table that writes the MAP and Belief tables.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Variant.h"

namespace netnodes {

// The line the workbench's message window shows for an inference stopped
// on request.
inline constexpr const char* kInferenceStoppedText = "確率推論を中止しました。";

struct InferenceSettings {
  int32_t algoType = 0;               // 0: the defaults of the settings' "inference" section
  automation::Variant algoParam;      // the engine's ParamSmpM, or empty
  std::vector<std::string> hidden;    // texts of the evidence table that give no evidence
};

// The settings of a current info file (read through g_infoReader) when its
// version check passes, else of section "[inference]" of the file as a
// settings file.  "algo" other than "Modified Systematic Sampling Method"
// keeps type 0 and no parameter.  A current file that cannot be read is
// shown in a message box and gives the defaults; the version message of an
// add-on line of another class (application error 3) is thrown.
InferenceSettings readInferenceSettings(const std::string& infoFile);
// ParamSmpM from "Sample,<n>" (ApproxType 1) or "Precision,<n>" (0); Value
// the whole part of n.
automation::Variant samplingParam(const std::string& param);

struct InferencePaths {
  std::string model;       // the network file
  std::string table;       // the evidence table (".qdt")
  std::string map, mapCsv;
  std::string belief, beliefCsv;
};

// Copies the model to "<model>.tmp.mod" (normalised there when needed; with
// ask the user is asked first), discretises the table by the network's
// ranges, adds the missing node columns, infers and converts the MAP and
// Belief CSV results into their tables, then prints "終了: 確率推論" (the
// caller printed "開始: 確率推論" before it took the settings).  A failure
// is shown by the error display and gives false with the work files
// ".transe.qdt" and ".revise.csv" deleted; a declined normalisation gives
// false silently.  An inference stopped on request (its command's Quit)
// gives false with the result CSVs deleted too, no table written and the
// one line kInferenceStoppedText in the message window.
bool runInference(const InferencePaths& paths, const InferenceSettings& settings, bool ask);

}  // namespace netnodes
