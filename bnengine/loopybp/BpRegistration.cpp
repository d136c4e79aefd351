// Makes the belief-propagation family known to the algorithm factory.  The
// engine is a static library, so consumers are linked with this object kept
// (see CMakeLists.txt), or its registration would be dropped with it.
#include <memory>

#include "bnengine/inference/InferenceAlgorithmFactory.h"
#include "bnengine/loopybp/HybridBP.h"
#include "bnengine/loopybp/LoopyBP.h"
#include "bnengine/loopybp/SALoopyBP.h"

namespace {

template <class Algorithm>
std::unique_ptr<bn::InferenceAlgorithm> make() {
  return std::make_unique<Algorithm>();
}

const bool registered = [] {
  bn::InferenceAlgorithmFactory::registerCreator("loopyBP", &make<bn::LoopyBP>);
  bn::InferenceAlgorithmFactory::registerCreator("SALoopyBP", &make<bn::SALoopyBP>);
  bn::InferenceAlgorithmFactory::registerCreator("hybridBP", &make<bn::HybridBP>);
  return true;
}();

}  // namespace

// Referenced by the link line of every consumer of the engine.
extern "C" {
bool kbx_bnengine_belief_propagation = registered;
}
