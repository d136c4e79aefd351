#pragma once
// Loopy belief propagation whose reset picks a set of nodes and flattens or
// sharpens the tables on the links into them by a coefficient alpha before the
// flooding starts.
#include "bnengine/loopybp/LoopyBP.h"
#include "bnengine/loopybp/NodePickUp.h"

namespace bn {

class SALoopyBP : public LoopyBP {
 public:
  SALoopyBP();
  ~SALoopyBP() override;

  void reset() override;
  std::string name() const override { return "SALoopyBP"; }

  SALoopyBPParam* annealingParam() const { return static_cast<SALoopyBPParam*>(loopyParam()); }
  const NodeSet& selectedNodes() const { return selected_; }

 protected:
  // Only an SALoopyBPParam.
  bool accepts(AlgorithmParam* set) const override;

 private:
  NodeSet selected_;
};

}  // namespace bn
