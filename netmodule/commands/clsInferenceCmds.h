#pragma once
// Inference commands: one propagation of a project's evidence, and one
// propagation per row of an evidence file with the beliefs (and the most
// probable states) written to files.  The method and its parameter object
// come from the caller or, left open, from the module's settings.
#include <cstdint>
#include <string>

#include "netmodule/commands/clsICommand.h"
#include "netmodule/commands/clsProject.h"
#include "platform/automation/Variant.h"

namespace cvmodule {

// The module settings' default method: "algo" "Modified Systematic Sampling
// Method" gives stratified sampling (1), any other text 0.  Keys the
// settings do not hold read as their defaults: that algorithm and
// "Sample,1000".
int32_t settingsInferenceMethod();
// The settings' default parameter of a method: for method 1 a ParamSmpM set
// from "param" ("Sample" or "Precision", "," and a number; anything else
// there is the application error "不正なパラメータが指定されました", level 2),
// for other methods none.
automation::Variant settingsInferenceParam(int32_t method);

class clsInferenceCmd : public clsCommand {
 public:
  // A negative method takes the settings' method; without a parameter
  // object the method takes the settings' parameter.
  void SetArg(const std::string& PrjName, int32_t method, const automation::Variant& Param = {});
  std::string Name() override { return "Inference"; }
  std::string Desc() override;
  void Run() override;
  // The network's propagation progress.
  int16_t ProcRate() override;
  // Asks the network's propagation to stop; it ends with the beliefs of the
  // samples or steps done.
  void Quit() override;

  int32_t Method() const { return method_; }
  const automation::Variant& Param() const { return param_; }

 private:
  ProjectPtr prj_;
  int32_t method_ = 0;
  automation::Variant param_;
};

class clsRepeatedInfrncCmd : public clsCommand {
 public:
  // An open project named PrjName wins over NetFile.  A negative method is
  // 1; no parameter object is a ParamSmpM with the engine's defaults; no or
  // an empty HiddenStr array is one empty text.
  void SetArg(const std::string& PrjName, const std::string& NetFile, const std::string& EvdFile,
              const std::string& BELFile, const std::string& MAPFile = "",
              const automation::Variant& HiddenStr = {}, int32_t method = -1,
              const automation::Variant& Param = {});
  std::string Name() override { return "Repeated Inference"; }
  std::string Desc() override;
  void Run() override;
  // The progress of the project's network, or of the network loaded from
  // the file while it runs.
  int16_t ProcRate() override;
  // Asks the propagation under way to stop; the run then fails as stopped.
  void Quit() override;

  int32_t Method() const { return method_; }
  const automation::Variant& Param() const { return param_; }
  const automation::Variant& HiddenStr() const { return hidden_; }
  const std::string& NetFile() const { return netFile_; }

 private:
  ProjectPtr prj_;
  NetworkPtr loaded_;
  std::string netFile_, evdFile_, belFile_, mapFile_;
  int32_t method_ = 1;
  automation::Variant param_;
  automation::Variant hidden_;
};

}  // namespace cvmodule
