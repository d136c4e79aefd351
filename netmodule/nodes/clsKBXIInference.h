#pragma once
// The workbench's Bayesian-network inference node ("ベイジアンネット推論",
// ProgID "CVModule.clsKBXIInference"): a network model and an evidence
// table in, the most probable states ("MAP") and the beliefs ("Belief") of
// every evidence row out, driven late-bound by the workbench.
#include <memory>
#include <string>

#include "netmodule/nodes/EditorNodeObject.h"

namespace cvmodule {
class frmInferenceDlg;
}

namespace netnodes {

inline constexpr const char* kInferenceProgId = "CVModule.clsKBXIInference";

class clsKBXIInference : public EditorNodeObject {
 public:
  clsKBXIInference();
  ~clsKBXIInference() override;

  // inputFiles: the model and the evidence table; outputFiles: MAP and
  // Belief.  Failures are shown; false then.
  bool loadObject(const std::string& propertyFile, const automation::Variant& inputFiles,
                  const automation::Variant& outputFiles, const std::string& infoFile);
  bool Run() override;
  void Show() override;

  const std::string& modelPath() const { return paths_.model; }

 private:
  std::string resultFile() const override { return paths_.belief; }

  struct Paths {
    std::string model, table, tableCsv, map, mapCsv, belief, beliefCsv;
  } paths_;
  std::string infoFile_;
  std::unique_ptr<cvmodule::frmInferenceDlg> dialog_;
};

automation::ObjectPtr newKBXIInferenceObject();

}  // namespace netnodes
