#pragma once
// Parameter sets of the belief-propagation family: loopy propagation, its
// annealed variant and the hybrid of loopy propagation and Markov-chain
// sampling.  parse throws std::invalid_argument naming the first bad key.
#include <cstdint>
#include <memory>
#include <string>

#include "bnengine/inference/InferenceAlgorithm.h"

namespace bn {

class MCMCParam;

class LoopyBPParam : public AlgorithmParam {
 public:
  enum Type { Update = 1, Revision = 2 };
  enum Approx { Repeat = 0, Precision = 1 };
  // Steps per node a precision run may take when no usable limit was given.
  static constexpr double kDefaultStepLimit = 100.0;
  // The step limit of a precision run over `nodes` nodes: nodes x stepLimit,
  // truncated; nodes x kDefaultStepLimit when stepLimit is not above 0 (never
  // given) or the product is beyond the integer range, so that a precision
  // run always ends.
  static int64_t precisionLimit(double nodes, double stepLimit);

  std::string name() const override { return "LoopyBPParam"; }
  std::string path() const override { return "algorithm/loopyBP"; }
  // type, approx, value, stepLimit (precision only) and momentum.
  void parse(const ParamTable& table) override;

  int type() const { return type_; }
  void setType(int v) { type_ = v; }
  int approx() const { return approx_; }
  void setApprox(int v) { approx_ = v; }
  int value() const { return value_; }
  void setValue(int v) { value_ = v; }
  double stepLimit() const { return stepLimit_; }
  void setStepLimit(double v) { stepLimit_ = v; }
  double momentum() const { return momentum_; }
  void setMomentum(double v) { momentum_ = v; }

 protected:
  // "[name] path/key=shown is invalid."
  [[noreturn]] void invalid(const std::string& key, const std::string& shown) const;
  std::string key(const std::string& name) const { return path() + "/" + name; }

 private:
  int type_ = Update;
  int approx_ = Repeat;
  int value_ = 100;
  double stepLimit_ = kDefaultStepLimit;
  double momentum_ = 0.0;
};

class SALoopyBPParam : public LoopyBPParam {
 public:
  enum AnnealingType { Linear = 0, Exponential = 1 };
  enum NodeSelect { SelectOther = 0, SelectLoop = 1, SelectEntropy = 2, SelectRandom = 3, SelectManual = 4 };

  std::string name() const override { return "SALoopyBPParam"; }
  std::string path() const override { return "algorithm/SALoopyBP"; }
  // The loopy keys under this set's path, then annealingType, alphaVal,
  // alphaUpdStep, alphaUpdVal, nodeSelectType and nodeSelectValue.
  void parse(const ParamTable& table) override;

  int annealingType() const { return annealingType_; }
  void setAnnealingType(int v) { annealingType_ = v; }
  double alphaVal() const { return alphaVal_; }
  void setAlphaVal(double v) { alphaVal_ = v; }
  int alphaUpdStep() const { return alphaUpdStep_; }
  void setAlphaUpdStep(int v) { alphaUpdStep_ = v; }
  double alphaUpdVal() const { return alphaUpdVal_; }
  void setAlphaUpdVal(double v) { alphaUpdVal_ = v; }
  int nodeSelectType() const { return nodeSelectType_; }
  void setNodeSelectType(int v) { nodeSelectType_ = v; }
  const std::string& nodeSelectValue() const { return nodeSelectValue_; }
  void setNodeSelectValue(std::string v) { nodeSelectValue_ = std::move(v); }

 private:
  int annealingType_ = Exponential;
  double alphaVal_ = 1.0;
  int alphaUpdStep_ = -1;
  double alphaUpdVal_ = 0.0;
  int nodeSelectType_ = SelectLoop;
  std::string nodeSelectValue_;
};

class HybridBPParam : public AlgorithmParam {
 public:
  enum PickUp { PickLoop = 0, PickEntropy = 1, PickRandom = 2, PickManual = 3 };

  HybridBPParam();
  HybridBPParam(const HybridBPParam& other);
  HybridBPParam& operator=(const HybridBPParam& other);
  ~HybridBPParam() override;

  std::string name() const override { return "hybridBPParam"; }
  std::string path() const override { return "algorithm/hybridBP"; }
  // approx, value, nodePickUpType, nodePickUpValue, stepLimit (precision
  // only), then the loopy set and the sampling set from the same table.
  void parse(const ParamTable& table) override;

  int nodePickUpType() const { return nodePickUpType_; }
  void setNodePickUpType(int v) { nodePickUpType_ = v; }
  const std::string& nodePickUpValue() const { return nodePickUpValue_; }
  void setNodePickUpValue(std::string v) { nodePickUpValue_ = std::move(v); }
  int approx() const { return approx_; }
  void setApprox(int v) { approx_ = v; }
  int value() const { return value_; }
  void setValue(int v) { value_ = v; }
  double stepLimit() const { return stepLimit_; }
  void setStepLimit(double v) { stepLimit_ = v; }
  // Created with their constructor values on first request.
  LoopyBPParam* loopyParam();
  MCMCParam* mcmcParam();

 private:
  [[noreturn]] void invalid(const std::string& key, const std::string& shown) const;
  std::string key(const std::string& name) const { return path() + "/" + name; }

  int nodePickUpType_ = PickLoop;
  std::string nodePickUpValue_;
  int approx_ = LoopyBPParam::Repeat;
  int value_ = 1;
  double stepLimit_ = -1.0;
  std::unique_ptr<LoopyBPParam> loopy_;
  std::unique_ptr<MCMCParam> mcmc_;
};

}  // namespace bn
