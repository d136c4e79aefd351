/*
 * Estimates beliefs by drawing states for the unobserved nodes and counting how often each state
 * occurs. Parameters choose the sampler and whether a run has a fixed number of steps or goes on
 * to a precision target. setParam() must precede setup(), which builds the collector and sampler;
 * each run then resets, steps and adds one configuration per step to the counts. A run can also
 * cover a subset of nodes, with the neighbours outside it drawn from distributions the caller
 * provides.
 */
#include "bnengine/inference/MCMC.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <unordered_set>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/Numeric.h"
#include "bnengine/core/ParamTable.h"
#include "bnengine/core/TextUtil.h"
#include "platform/CRand.h"

namespace bn {

// ---- MCMCParam ------------------------------------------------------------

void MCMCParam::parse(const ParamTable& table) {
  auto invalid = [this](const std::string& key, const std::string& text) {
    return std::invalid_argument("[" + name() + "] " + key + "=" + text + " is invalid.");
  };
  const std::string samplerKey = path() + "/sampler";
  const std::string samplerText = table.getString(samplerKey, "");
  int sampler;
  if (samplerText == "GIBBS")
    sampler = 0;
  else if (samplerText == "METROPOLIS")
    sampler = 1;
  else
    throw invalid(samplerKey, samplerText);

  const std::string approxKey = path() + "/approx";
  const std::string approxText = table.getString(approxKey, "");
  int approx;
  if (approxText == "SAMPLE")
    approx = 0;
  else if (approxText == "PRECISION")
    approx = 1;
  else
    throw invalid(approxKey, approxText);

  const std::string valueKey = path() + "/value";
  // A missing key yields -1 and is rejected by the same test as zero and negative values.
  const int value = table.getInt(valueKey, -1);
  if (value <= 0) throw invalid(valueKey, intToString(value, 0));

  const std::string ensembleKey = path() + "/ensemble";
  const std::string ensembleText = table.getString(ensembleKey, "");
  int ensemble;
  if (ensembleText.empty() || ensembleText == "NONE")
    ensemble = 0;
  else if (ensembleText == "PARALLEL_TEMPERING")
    ensemble = 1;
  else
    throw invalid(ensembleKey, ensembleText);

  const std::string seedKey = path() + "/seed";
  const std::string seedText = table.getString(seedKey, "");
  int seed = -1;
  // The seed is optional: without one it stays -1, which makes reset() leave the random generator
  // as it is.
  if (!seedText.empty()) {
    seed = table.getInt(seedKey, -1);
    if (seed < 0) throw invalid(seedKey, seedText);
  }

  // Stored only after every key has passed, so a throw leaves the previous parameters whole.
  sampler_ = sampler;
  approx_ = approx;
  value_ = static_cast<uint32_t>(value);
  ensemble_ = ensemble;
  seed_ = seed;
}

// ---- McmcBeliefCollector --------------------------------------------------

void McmcBeliefCollector::createRows() {
  counts_.assign(nodes_.size(), {});
  for (std::size_t i = 0; i < nodes_.size(); ++i) counts_[i].assign(nodes_[i]->states().stateCount(), 0);
  sampleCount_ = 0;
  // Forces addSample() to rebuild its mapping, whose positions belong to the previous node list.
  mappedIndex_ = nullptr;
}

void McmcBeliefCollector::clear() {
  for (auto& row : counts_) std::fill(row.begin(), row.end(), 0);
  sampleCount_ = 0;
}

void McmcBeliefCollector::addSample(const SampleConfiguration& c) {
  // The configuration-to-row mapping is cached by the address of the index object and rebuilt only
  // when that changes, which spares a lookup per node and sample.
  if (mappedIndex_ != &c.index()) {
    mappedIndex_ = &c.index();
    mapping_.resize(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) mapping_[i] = indexOf(c.node(i));
  }
  const std::vector<uint32_t>& states = c.states();
  for (std::size_t i = 0; i < states.size(); ++i) {
    const int at = mapping_[i];
    // Skips nodes this collector does not hold and states beyond their row.
    if (at >= 0 && states[i] < counts_[static_cast<std::size_t>(at)].size())
      ++counts_[static_cast<std::size_t>(at)][states[i]];
  }
  ++sampleCount_;
}

// Observed nodes take their belief from the evidence, not the counts. Others get relative
// frequencies: counts 30 and 70 over 100 samples give 0.3 and 0.7. Before the first sample, or for
// a node not collected, the vector is all zeros.
void McmcBeliefCollector::belief(Vector& out, const NetNode* node) const {
  if (node->hasEvidence()) {
    evidenceBelief(out, node);
    return;
  }
  const std::size_t count = node->states().stateCount();
  out.resize(count, false);
  out.fill(0.0);
  const int i = indexOf(node);
  if (i < 0 || sampleCount_ == 0) return;
  const auto& row = counts_[static_cast<std::size_t>(i)];
  const double total = static_cast<double>(sampleCount_);
  for (std::size_t s = 0; s < count && s < row.size(); ++s) out[s] = static_cast<double>(row[s]) / total;
}

// ---- MCMC -----------------------------------------------------------------

MCMC::MCMC() { platform::crtSrand(static_cast<uint32_t>(std::time(nullptr) % 32767)); }

MCMC::~MCMC() { clear(); }

void MCMC::setParam(AlgorithmParam* param) { param_ = static_cast<MCMCParam*>(param); }

bool MCMC::setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) {
  attach(network, bar, trace);
  nodes_ = network->nodes();
  collector_ = std::make_unique<McmcBeliefCollector>();
  collector_->init(nodes_);
  sampler_ = makeSampler(param_->sampler(), param_->ensemble(), nodes_);
  return true;
}

// param_ is kept, so setup() can follow without another setParam().
void MCMC::clear() {
  collector_.reset();
  sampler_.reset();
  nodes_.clear();
  freeNodes_.clear();
  boundaryNodes_.clear();
  keepCounts_ = false;
  boundary_ = nullptr;
  detach();
}

// setup() puts the whole network in nodes_, so a narrower list must be set after it.
void MCMC::setNodes(const std::vector<NetNode*>& nodes) { nodes_ = nodes; }

// Splits the unobserved nodes into those in the list, which the sampler draws, and those outside
// it that lie in a free node's Markov blanket. Run at each reset because evidence may have
// changed.
void MCMC::computeFreeNodes() {
  freeNodes_.clear();
  boundaryNodes_.clear();
  std::unordered_set<const NetNode*> inList(nodes_.begin(), nodes_.end());
  for (NetNode* node : nodes_)
    if (!node->hasEvidence()) freeNodes_.push_back(node);
  std::unordered_set<const NetNode*> boundary;
  for (NetNode* node : freeNodes_)
    for (NetNode* b : node->markovBlanket())
      if (!b->hasEvidence() && !inList.count(b)) boundary.insert(b);
  if (boundary.empty()) return;
  // Kept in the network's order, so that draws come in the same order every run.
  for (NetNode* node : network_->nodes())
    if (boundary.count(node)) boundaryNodes_.push_back(node);
}

// The first table that a chain over the free nodes reads (theirs and their
// children's) holding a cell of probability below kNearZeroCell (0
// included), or null.  Such cells cut the state space into parts a chain
// never leaves, or leaves so seldom that its beliefs stay those of the part it
// started in.  On the reference networks Gibbs chains err by more than 0.02
// only where a table holds such a cell (asia, alarm, child: 0; sachs:
// 9.3e-6); tables whose least cell is 0.001 (cancer, earthquake) mix.
static constexpr double kNearZeroCell = 1e-3;

static const NetNode* zeroCellTable(const std::vector<NetNode*>& freeNodes) {
  auto hasZero = [](const NetNode* node) {
    for (double v : node->table().values())
      if (v >= 0.0 && v < kNearZeroCell) return true;
    return false;
  };
  for (const NetNode* node : freeNodes) {
    if (hasZero(node)) return node;
    for (const NetNode* child : node->children())
      if (hasZero(child)) return child;
  }
  return nullptr;
}

// Order matters: the free nodes must be known before their tables are searched, and seeding
// precedes the sampler's init() and all steps so that a fixed seed repeats the run's draws. With
// keepCounts_ set, samples add to those of earlier runs.
void MCMC::reset() {
  InferenceAlgorithm::reset();
  computeFreeNodes();
  notice_.clear();
  if (const NetNode* node = zeroCellTable(freeNodes_))
    notice_ = "[" + name() + "] the table of " + node->name() +
              " has cells of probability 0 or nearly 0: the chain may not mix, and its beliefs may be wrong.";
  if (!keepCounts_) collector_->clear();
  if (param_->seed() >= 0) platform::crtSrand(static_cast<uint32_t>(param_->seed()));
  if (!sampler_->init()) throw std::runtime_error("[" + name() + "] network has cycle. not DAG.");
}

// One sweep draws every free node once, then adds a single sample. Samples count from the first
// sweep on, with no warm-up left out.
void MCMC::step() {
  for (NetNode* node : freeNodes_) sampler_->sampleNode(node);
  if (boundary_) {
    for (NetNode* node : boundaryNodes_) {
      const auto it = boundary_->find(node);
      // A boundary node without a distribution keeps its current state.
      if (it == boundary_->end()) continue;
      const Vector& p = it->second;
      const int s = drawIndex(std::span<const double>(p.data(), p.size()));
      // A negative index from drawIndex means no state was picked; the last state is used then.
      sampler_->setState(node, static_cast<uint32_t>(s >= 0 ? s : static_cast<int>(p.size()) - 1));
    }
  }
  collector_->addSample(*sampler_->configuration());
}

// Sizes go 100, 200, 400 up to 838860800, the last below the limit. Counts carry over between
// blocks, giving totals of 100, 300, 700, so each block roughly doubles the samples, in line with
// kLogFallPerDoubling.
std::vector<uint64_t> MCMC::precisionBlocks() {
  std::vector<uint64_t> blocks;
  for (uint64_t b = 100; b < 1073741823u; b *= 2) blocks.push_back(b);
  return blocks;
}

bool MCMC::propagate() {
  if (!sampler_) return false;  // not set up
  requireSetTables();
  return run();
}

bool MCMC::run() {
  if (!sampler_) return false;  // not set up
  reset();
  if (param_->approx() == 0)
    runCount(param_->value());
  else if (param_->approx() == 1)
    runPrecision(static_cast<int>(param_->value()), precisionBlocks());
  // Written after the rows, as a line marked with # to set it apart from the data.
  if (trace_ && !notice_.empty()) *trace_ << "# " << notice_ << std::endl;
  return true;
}

bool MCMC::propagateWithBoundary(const std::map<NetNode*, Vector>& distributions) {
  // Borrows the caller's map for this run only. Both exits set the pointer back to null, otherwise
  // a later propagate() would read a map that may be gone.
  boundary_ = &distributions;
  bool ok = false;
  try {
    ok = run();
  } catch (...) {
    boundary_ = nullptr;
    throw;
  }
  boundary_ = nullptr;
  return ok;
}

void MCMC::writeTraceHeader() { writeTraceHeaderOf("STEP", nodes_); }

void MCMC::writeTraceRow(uint64_t stepNumber) { writeTraceRowOf(stepNumber, nodes_, false); }

}  // namespace bn
