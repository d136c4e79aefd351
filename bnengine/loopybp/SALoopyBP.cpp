/*
 * Adds annealing to loopy propagation: each reset() selects nodes and applies alpha to their units
 * in linear or exponential form, leaving the other units as the base class initialised them.
 */
#include "bnengine/loopybp/SALoopyBP.h"

#include "bnengine/core/BayesianNet.h"

namespace bn {

SALoopyBP::SALoopyBP() { ownParam(std::make_unique<SALoopyBPParam>()); }

SALoopyBP::~SALoopyBP() = default;

// Narrower than the base check, since reset() reads annealing settings that a plain LoopyBPParam
// lacks.
bool SALoopyBP::accepts(AlgorithmParam* set) const { return dynamic_cast<SALoopyBPParam*>(set) != nullptr; }

void SALoopyBP::reset() {
  // Must run first: it calls init() on every unit, and alpha is applied on top of that.
  LoopyBP::reset();
  if (!network_) return;
  const SALoopyBPParam& p = *annealingParam();
  // Loop, and any code that is no selection of its own, picks on the loops.
  PickUp kind = PickUp::Loop;
  if (p.nodeSelectType() == SALoopyBPParam::SelectEntropy) kind = PickUp::Entropy;
  if (p.nodeSelectType() == SALoopyBPParam::SelectRandom) kind = PickUp::Random;
  if (p.nodeSelectType() == SALoopyBPParam::SelectManual) kind = PickUp::Manual;
  selected_ = pickNodes(*network_, kind, p.nodeSelectValue(), true);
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
