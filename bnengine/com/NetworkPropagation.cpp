// The propagation members of the Network class.
#include <exception>
#include <fstream>
#include <memory>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/PropagationParam.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/files/EvidenceFile.h"
#include "bnengine/inference/BeliefCollector.h"
#include "bnengine/inference/InferenceAlgorithmFactory.h"
#include "bnengine/inference/InferenceRun.h"

namespace cvapi {

using automation::Variant;

// The network is busy from here to the end of the scope, and stays alive
// however the clients' references change meanwhile (a yield hook may drop
// them).
class PropagationScope {
 public:
  // run_ of the network stays null until start is called, so a quit or a rate asked for before
  // then finds no run.
  explicit PropagationScope(CNetwork& net) : net_(net), keep_(net.self()) {
    net_.busy_ = true;
    net_.quitAsked_ = false;
  }
  // The body runs while the members still exist, so the network forgets its pointer to the run
  // before the run is destroyed.
  ~PropagationScope() {
    net_.run_ = nullptr;
    net_.busy_ = false;
    net_.quitAsked_ = false;
    net_.repetitionTotal_ = 0;
    net_.repetitionDone_ = 0;
  }
  // A copy's destructor would clear busy_ and run_ while the first scope's run was still under
  // way.
  PropagationScope(const PropagationScope&) = delete;
  PropagationScope& operator=(const PropagationScope&) = delete;

  // Creates the algorithm with the parameter set (which must outlive the
  // scope) and the run over the network, which becomes the run under way.
  bn::InferenceRun& start(const EngineParam& param) {
    algorithm_ = bn::InferenceAlgorithmFactory::create(param.algorithm);
    // The set is passed as a raw pointer, which is why callers declare their EngineParam ahead of
    // the scope.
    algorithm_->setParam(param.set.get());
    run_ = std::make_unique<bn::InferenceRun>(net_.net_.get(), algorithm_.get(), nullptr, nullptr);
    net_.run_ = run_.get();
    return *run_;
  }
  const bn::InferenceAlgorithm& algorithm() const { return *algorithm_; }

 private:
  CNetwork& net_;
  // The order of these three matters, since members are destroyed in reverse: the run goes before
  // the algorithm it was given, and the reference to the network goes last.
  std::shared_ptr<CNetwork> keep_;
  std::unique_ptr<bn::InferenceAlgorithm> algorithm_;
  std::unique_ptr<bn::InferenceRun> run_;
};

// With 4 rows total is 400. Halfway through the second row p is 50 and done is 100, so the rate is
// (50 + 100) * 100 / 400 = 37, the fraction cut off. The arithmetic is 64-bit, so a long evidence
// file does not overflow it.
int32_t CNetwork::procRate(int32_t p, int64_t done, int64_t total) {
  if (total <= 0) return p;
  return static_cast<int32_t>((static_cast<int64_t>(p) + done) * 100 / total);
}

HRESULT CNetwork::PropagationInit() {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  for (bn::NetNode* node : net_->nodes()) node->states().clearEvidence();
  // The engine knows nothing of the belief caches, which live in the Node objects, so they are
  // cleared separately from the evidence.
  for (const auto& node : nodes_)
    if (HRESULT hr = node->ClearBelief(); failed(hr)) return hr;
  return S_OK;
}

// Runs inside a PropagationScope, while the network is busy; this works because put_Belief checks
// the binding and not the busy state.
void CNetwork::copyBeliefs(const bn::BeliefCollector& beliefs) {
  bn::Vector belief;
  for (bn::NetNode* engineNode : net_->nodes()) {
    std::shared_ptr<CNode> node = nodeOf(engineNode);
    if (!node) continue;
    beliefs.belief(belief, engineNode);
    // A run stopped before it had beliefs (loopy propagation) leaves them
    // not computed.
    const int n = engineNode->states().stateCount();
    // The loop goes by the state count, not by the vector's length: an empty vector for a node of
    // 3 states writes kNoBelief three times, so no belief of an earlier run is left behind.
    for (int i = 0; i < n; ++i)
      node->put_Belief(i, static_cast<size_t>(i) < belief.size() ? belief[static_cast<size_t>(i)] : CNode::kNoBelief);
  }
}

HRESULT CNetwork::Propagate(int32_t method, const Variant& param) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  EngineParam engineParam;
  if (HRESULT hr = toEngineParam(method, param, &engineParam); failed(hr)) return hr;
  // These refusals come ahead of the scope and leave busy_ and the cached beliefs as they were.
  if (const std::string unset = bn::unsetTableText(*net_); !unset.empty()) return failWithText(E_FAIL, unset);
  PropagationScope scope(*this);
  std::string notice;
  try {
    bn::InferenceRun& run = scope.start(engineParam);
    // A stop leaves the beliefs of the work done.
    const bn::BeliefCollector* beliefs = run.propagate(nullptr);
    if (!beliefs) return failWithText(E_FAIL, kNoBeliefsText);
    copyBeliefs(*beliefs);
    notice = scope.algorithm().notice();
  } catch (const std::exception& e) {
    return failWithText(E_FAIL, e.what());
  }
  // The beliefs are already in the Node objects here, so S_FALSE still comes with a result to
  // read.
  if (!notice.empty()) return failWithText(S_FALSE, notice);
  return S_OK;
}

HRESULT CNetwork::QuitPropagation() {
  if (run_) {
    // RepeatedPropagation reads this flag after each row to tell a stop from a row that ended by
    // itself. Propagate does not read it.
    quitAsked_ = true;
    run_->quit();
  }
  return S_OK;
}

// A single run leaves both repetition fields 0, so procRate passes its progress through unchanged.
HRESULT CNetwork::get_PropagationProcRate(int32_t* rate) const {
  *rate = run_ ? procRate(run_->progress(), repetitionDone_, repetitionTotal_) : 0;
  return S_OK;
}

namespace {

// Refused without error information, as a value of the wrong type.
HRESULT notTexts() {
  clearErrorInfo();
  return E_INVALIDARG;
}

}  // namespace

// Propagates once per evidence row and writes one line per row to each output. The Node objects'
// cached beliefs are not touched, and a failure midway leaves the lines written so far in the
// files.
HRESULT CNetwork::RepeatedPropagation(int32_t method, const Variant& param, std::string_view evidenceFile,
                                      std::string_view beliefFile, const Variant& mapFile,
                                      const Variant& hiddenTexts) {
  if (HRESULT hr = checkIdle(kNetworkClass); failed(hr)) return hr;
  std::vector<std::string> hidden;
  if (!hiddenTexts.isEmpty()) {
    if (!hiddenTexts.isArray()) return notTexts();
    // One item that is not a string refuses the whole call, before a file is read or opened.
    for (const Variant& v : hiddenTexts.array().items) {
      if (v.type() != automation::VarType::String) return notTexts();
      hidden.push_back(v.toString());
    }
  }

  if (const std::string unset = bn::unsetTableText(*net_); !unset.empty()) return failWithText(E_FAIL, unset);
  bn::EvidenceFile evidence;
  evidence.setFileName(std::string(evidenceFile));
  if (!hidden.empty()) evidence.setNoEvidenceTexts(std::move(hidden));
  try {
    evidence.read();
  } catch (const std::exception& e) {
    return failWithText(E_FAIL, e.what());
  }
  std::vector<bn::NetNode*> outputs;
  // A column naming no node is left out; the others become output nodes in header order.
  for (const std::string& name : evidence.header())
    if (bn::NetNode* node = net_->findNode(name)) outputs.push_back(node);

  // Lines end in CR LF, written as they stand.
  std::ofstream beliefOut(std::string(beliefFile), std::ios::binary | std::ios::trunc);
  if (!beliefOut) return fail(E_FAIL, kMsgCannotOpenFile, {beliefFile});
  // An argument that is not a string counts as no map file, the same as an empty name.
  const std::string mapName = mapFile.type() == automation::VarType::String ? mapFile.toString() : std::string();
  std::ofstream mapOut;
  if (!mapName.empty()) {
    mapOut.open(mapName, std::ios::binary | std::ios::trunc);
    if (!mapOut) return fail(E_FAIL, kMsgCannotOpenFile, {mapName});
  }

  EngineParam engineParam;
  if (HRESULT hr = toEngineParam(method, param, &engineParam); failed(hr)) return hr;
  PropagationScope scope(*this);
  std::string notice;
  try {
    bn::InferenceRun& run = scope.start(engineParam);
    repetitionTotal_ = static_cast<int64_t>(evidence.rowCount()) * 100;
    repetitionDone_ = 0;
    for (std::size_t row = 0; row < evidence.rowCount(); ++row) {
      bn::BeliefCollector* collector = run.propagate(&evidence.row(row));
      repetitionDone_ += 100;
      // Tested ahead of the collector, so a stop that left no beliefs is still reported as a stop.
      // The row just run is not written.
      if (quitAsked_) return failWithText(E_FAIL, kPropagationStoppedText);
      if (!collector) return failWithText(E_FAIL, kNoBeliefsText);
      // The collector is first available after a propagation, so the heading lines wait for row 0.
      // Evidence without rows leaves the output files empty and gives S_OK.
      if (row == 0) {
        collector->setOutputNodes(outputs);
        collector->writeStateNames(beliefOut);
        beliefOut << "\r\n" << std::flush;
        if (mapOut.is_open()) {
          collector->writeNodeNames(mapOut);
          mapOut << "\r\n" << std::flush;
        }
      }
      collector->writeBeliefs(beliefOut);
      beliefOut << "\r\n" << std::flush;
      if (mapOut.is_open()) {
        collector->writeMostProbableStates(mapOut);
        mapOut << "\r\n" << std::flush;
      }
      // The flush after each line lets a failed write show here, at its own row, instead of at
      // closing.
      if (!beliefOut || (mapOut.is_open() && !mapOut)) return fail(E_FAIL, kMsgCannotWriteOutput);
      // The first remark is kept; later rows do not replace it.
      if (notice.empty()) notice = scope.algorithm().notice();
    }
  } catch (const std::exception& e) {
    return failWithText(E_FAIL, e.what());
  }
  if (!notice.empty()) return failWithText(S_FALSE, notice);
  return S_OK;
}

}  // namespace cvapi
