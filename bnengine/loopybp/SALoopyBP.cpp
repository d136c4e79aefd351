#include "bnengine/loopybp/SALoopyBP.h"

#include "bnengine/core/BayesianNet.h"

namespace bn {

SALoopyBP::SALoopyBP() { ownParam(std::make_unique<SALoopyBPParam>()); }

SALoopyBP::~SALoopyBP() = default;

bool SALoopyBP::accepts(AlgorithmParam* set) const { return dynamic_cast<SALoopyBPParam*>(set) != nullptr; }

void SALoopyBP::reset() {
  LoopyBP::reset();
  if (!network_) return;
  const SALoopyBPParam& p = *annealingParam();
  const std::vector<NetNode*> nodes = network_->nodes();
  switch (p.nodeSelectType()) {
    case SALoopyBPParam::SelectEntropy:
      selected_ = pickNodesByEntropy(nodes, leadingNumber(p.nodeSelectValue()), true);
      break;
    case SALoopyBPParam::SelectRandom:
      selected_ = pickNodesRandom(nodes, leadingNumber(p.nodeSelectValue()), true);
      break;
    case SALoopyBPParam::SelectManual:
      selected_ = pickNodesManual(nodes, p.nodeSelectValue(), true);
      break;
    default:
      selected_ = pickNodesOnLoops(*network_, true);
      break;
  }
  const double alpha = p.alphaVal();
  for (const auto& unit : units()) {
    if (!selected_.contains(unit->netNode())) continue;
    if (p.annealingType() == SALoopyBPParam::Linear)
      unit->annealLinear(alpha);
    else if (p.annealingType() == SALoopyBPParam::Exponential)
      unit->annealExponential(alpha);
  }
}

}  // namespace bn
