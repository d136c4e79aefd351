#pragma once
// The workbench's Bayesian-network inference node ("ベイジアンネット推論",
// ProgID "CVModule.clsKBXIInference"): a network model and an evidence
// table in, the most probable states ("MAP") and the beliefs ("Belief") of
// every evidence row out, driven late-bound by the workbench.
#include <memory>
#include <string>

#include "netmodule/nodes/NodeObjectBase.h"

namespace cvmodule {
class clsCVProApp;
class frmInferenceDlg;
}  // namespace cvmodule

namespace netnodes {

inline constexpr const char* kInferenceProgId = "CVModule.clsKBXIInference";

class clsKBXIInference : public NodeObjectBase {
 public:
  clsKBXIInference();
  ~clsKBXIInference() override;

  // inputFiles: the model and the evidence table; outputFiles: MAP and
  // Belief.  Failures are shown; false then.
  bool loadObject(const std::string& propertyFile, const automation::Variant& inputFiles,
                  const automation::Variant& outputFiles, const std::string& infoFile);
  bool Run();
  void Show();

  const std::string& modelPath() const { return paths_.model; }

 private:
  std::string resultFile() const override { return paths_.belief; }
  void endApp() override;

  struct Paths {
    std::string model, table, tableCsv, map, mapCsv, belief, beliefCsv;
  } paths_;
  std::string infoFile_;
  std::unique_ptr<cvmodule::frmInferenceDlg> dialog_;
  std::unique_ptr<cvmodule::clsCVProApp> app_;
};

automation::ObjectPtr newKBXIInferenceObject();

}  // namespace netnodes
