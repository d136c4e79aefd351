/*
 * Copies the probability tables of a node list into flat arrays and moves Markov chains over them
 * one node at a time. Construction resolves parents and children to positions and strides, so that
 * updates index cells instead of querying nodes. A chain starts from forwardSample; sampleNode
 * then weighs the states of one node against its neighbours and writes the outcome into the
 * configuration. Parallel tempering drives several such chains in step, the first at temperature
 * 1, and exchanges whole configurations while the tables stay put. Evidence is read from the nodes
 * during sampling, whereas the cells date from construction.
 */
#include "bnengine/inference/Samplers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "bnengine/core/NetNode.h"
#include "bnengine/core/Numeric.h"
#include "bnengine/core/ProbTable.h"
#include "bnengine/core/TopologicalSort.h"
#include "platform/CRand.h"

namespace bn {

NodeIndex::NodeIndex(std::vector<NetNode*> list) : nodes(std::move(list)) {
  // emplace keeps an existing entry, so a node listed twice is found at its first position.
  for (std::size_t i = 0; i < nodes.size(); ++i) positions.emplace(nodes[i], static_cast<int>(i));
}

// ---- SiteSampler ----------------------------------------------------------

SiteSampler::SiteSampler(const std::vector<NetNode*>& nodes)
    : index_(std::make_shared<const NodeIndex>(nodes)),
      configuration_(std::make_unique<SampleConfiguration>(index_)) {
  tables_.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    NetNode* node = nodes[i];
    ChainTable& t = tables_[i];
    t.node = node;
    t.stateCount = node->states().stateCount();
    t.cells = node->table().values();
    const std::vector<NetNode*> parents = node->parents();
    t.parentPos.resize(parents.size());
    t.stride.resize(parents.size());
    // Strides grow from the last parent backwards, so the last parent varies fastest. With 2 own
    // states and parents of 3 and 4 states the strides become 8 and 2, and parent states (1, 2)
    // start their row at 1*8 + 2*2 = 12.
    std::size_t stride = t.stateCount;
    for (std::size_t j = parents.size(); j-- > 0;) {
      t.parentPos[j] = index_->position(parents[j]);
      t.stride[j] = stride;
      stride *= parents[j]->states().stateCount();
    }
    for (std::size_t j = 0; j < parents.size(); ++j)
      if (t.parentPos[j] < 0) t.complete = false;
    // Children outside the list are dropped here and so add no factor to the node's blanket.
    for (NetNode* child : node->children()) {
      const int p = index_->position(child);
      if (p >= 0) t.childPos.push_back(p);
    }
  }
  // This needs a pass of its own: a child's strides exist only once the first loop has filled its
  // table.
  for (ChainTable& t : tables_)
    for (int child : t.childPos) {
      const ChainTable& c = tables_[static_cast<std::size_t>(child)];
      std::size_t stride = 0;
      for (std::size_t j = 0; j < c.parentPos.size(); ++j)
        if (c.parentPos[j] >= 0 && tables_[static_cast<std::size_t>(c.parentPos[j])].node == t.node)
          stride = c.stride[j];
      t.childStride.push_back(stride);
    }
  // Tables whose every parent is in the list and whose rows are all present
  // can be addressed directly.
  std::vector<bool> full(tables_.size());
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    const ChainTable& t = tables_[i];
    // A missing parent turns the product into 0. The size test then guarantees that in-range
    // states address an existing cell, which the unchecked reads in conditionalAt rely on.
    std::size_t rows = 1;
    for (int p : t.parentPos) rows *= p >= 0 ? tables_[static_cast<std::size_t>(p)].stateCount : 0;
    // A table without cells (a node or a parent without states) is read
    // through the checked lookups.
    full[i] = t.complete && !t.cells.empty() && t.cells.size() == rows * t.stateCount;
  }
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    ChainTable& t = tables_[i];
    t.direct = full[i];
    // The children count as well, because the direct path also reads their rows without a check.
    for (int child : t.childPos) t.direct = t.direct && full[static_cast<std::size_t>(child)];
  }
}

// Requires a table whose parents are all in the list: a position of -1 would become a huge index.
// The direct flag ensures this for the calls in conditionalAt.
std::size_t SiteSampler::rowOffset(std::size_t i, const std::vector<uint32_t>& c) const {
  const ChainTable& t = tables_[i];
  std::size_t at = 0;
  for (std::size_t j = 0; j < t.parentPos.size(); ++j) at += c[static_cast<std::size_t>(t.parentPos[j])] * t.stride[j];
  return at;
}

SiteSampler::~SiteSampler() = default;

int SiteSampler::positionOf(const NetNode* node) const { return index_->position(node); }

void SiteSampler::setState(const NetNode* node, uint32_t state) { configuration_->setState(node, state); }

std::unique_ptr<SampleConfiguration> SiteSampler::setConfiguration(std::unique_ptr<SampleConfiguration> c) {
  // After the swap the parameter owns the former configuration, which passes to the caller.
  std::swap(configuration_, c);
  return c;
}

uint32_t SiteSampler::state(const NetNode* node) const { return configuration_->state(node); }

double SiteSampler::cell(std::size_t i, uint32_t state, const std::vector<uint32_t>& c) const {
  const ChainTable& t = tables_[i];
  // States of one row are adjacent, so the state itself is the offset within the row. An offset
  // past the end also yields -1.0.
  std::size_t at = state;
  for (std::size_t j = 0; j < t.parentPos.size(); ++j) {
    if (t.parentPos[j] < 0) return -1.0;
    at += c[static_cast<std::size_t>(t.parentPos[j])] * t.stride[j];
  }
  return at < t.cells.size() ? t.cells[at] : -1.0;
}

const std::vector<double>& SiteSampler::tableCells(const NetNode* node) const {
  return tables_[static_cast<std::size_t>(positionOf(node))].cells;
}

uint32_t SiteSampler::drawState(const Vector& p) {
  const int k = drawIndex(std::span<const double>(p.data(), p.size()));
  return k >= 0 ? static_cast<uint32_t>(k) : static_cast<uint32_t>(p.size() - 1);
}

bool SiteSampler::forwardSample() {
  std::vector<Vertex*> input(index_->nodes.begin(), index_->nodes.end());
  std::vector<Vertex*> sorted;
  TopologicalSort sorter;
  // On failure the current configuration is still untouched.
  if (!sorter.apply(input, sorted)) return false;
  std::vector<uint32_t> c = configuration_->states();
  Vector p;
  // Parents come before their children in this order, so each lookup sees states drawn in this
  // pass and not leftovers of the previous configuration.
  for (Vertex* v : sorted) {
    const NetNode* node = static_cast<const NetNode*>(v);
    const int i = positionOf(node);
    if (i < 0) continue;
    const ChainTable& t = tables_[static_cast<std::size_t>(i)];
    if (node->hasEvidence()) {
      const auto& e = node->states().evidence();
      p.resize(e.size(), false);
      for (std::size_t s = 0; s < e.size(); ++s) p[s] = e[s];
    } else {
      // The row of the parents' states, normalised when its sum is above 0.
      p.resize(t.stateCount, false);
      double sum = 0.0;
      for (uint32_t s = 0; s < t.stateCount; ++s) sum += (p[s] = cell(static_cast<std::size_t>(i), s, c));
      if (sum > 0.0)
        for (uint32_t s = 0; s < t.stateCount; ++s) p[s] /= sum;
    }
    // The local copy feeds the lookups of later nodes, while the configuration keeps the result.
    c[static_cast<std::size_t>(i)] = drawState(p);
    configuration_->setStateAt(static_cast<std::size_t>(i), c[static_cast<std::size_t>(i)]);
  }
  return true;
}

// A temperature below 1 sharpens the rows: at t = 0.5 a row of 0.8 and 0.2 is squared to 0.64 and
// 0.04, then normalised to about 0.94 and 0.06. A table whose values the scratch copy refuses
// keeps its cells.
void SiteSampler::setTemperature(double t) {
  for (ChainTable& table : tables_) {
    // The table's own tempering, on a scratch copy holding this chain's values.
    ProbTable scratch(table.node->table());
    if (!scratch.setValues(table.cells)) continue;
    scratch.temper(t);
    table.cells = scratch.values();
  }
}

double SiteSampler::blanketAt(std::size_t i, uint32_t s, std::vector<uint32_t>& c) const {
  const uint32_t current = c[i];
  c[i] = s;  // the node is put in state s for the lookups and put back afterwards
  double p = cell(i, s, c);
  // A child's own state stays fixed; what changes with s is the row it is read from, since c[i] is
  // one of its parent states.
  for (int child : tables_[i].childPos) p *= cell(static_cast<std::size_t>(child), c[static_cast<std::size_t>(child)], c);
  c[i] = current;
  return p;
}

double SiteSampler::blanketProbability(const NetNode* node, int state) const {
  const int i = positionOf(node);
  if (i < 0) return 0.0;
  std::vector<uint32_t>& c = configuration_->mutableStates();
  // The states are altered during the lookups although the method is const, so two threads must
  // not query one chain together.
  const uint32_t s = state < 0 ? c[static_cast<std::size_t>(i)] : static_cast<uint32_t>(state);
  if (node->hasEvidence()) return node->states().evidenceValue(static_cast<int>(s));
  return blanketAt(static_cast<std::size_t>(i), s, c);
}

// Takes one of three routes: evidence values for an observed node, checked lookups when some table
// is incomplete, or direct addressing. All three share the normalisation at the end.
bool SiteSampler::conditionalAt(std::size_t i, std::vector<double>& out) const {
  const ChainTable& t = tables_[i];
  out.resize(t.stateCount);
  double sum = 0.0;
  if (t.node->hasEvidence()) {
    for (std::size_t s = 0; s < t.stateCount; ++s) sum += (out[s] = t.node->states().evidenceValue(static_cast<int>(s)));
  } else if (!t.direct) {
    std::vector<uint32_t>& c = configuration_->mutableStates();
    for (std::size_t s = 0; s < t.stateCount; ++s) sum += (out[s] = blanketAt(i, static_cast<uint32_t>(s), c));
  } else {
    // The same products as blanketAt, with each table's row located once:
    // the node's own row, and each child's cell moves by the node's stride.
    std::vector<uint32_t>& c = configuration_->mutableStates();
    const uint32_t current = c[i];
    // With the node at state 0, a child's row offset becomes the base from which the loop below
    // steps.
    c[i] = 0;
    const double* own = t.cells.data() + rowOffset(i, c);
    for (std::size_t s = 0; s < t.stateCount; ++s) out[s] = own[s];
    for (std::size_t k = 0; k < t.childPos.size(); ++k) {
      const std::size_t ch = static_cast<std::size_t>(t.childPos[k]);
      const double* cell0 = tables_[ch].cells.data() + rowOffset(ch, c) + c[ch];
      // For a child with 2 states, now in state 1, and this node as its sole parent, the stride is
      // 2, so states 0, 1 and 2 read cells 1, 3 and 5.
      for (std::size_t s = 0; s < t.stateCount; ++s) out[s] *= cell0[s * t.childStride[k]];
    }
    c[i] = current;
    for (std::size_t s = 0; s < t.stateCount; ++s) sum += out[s];
  }
  if (sum > 0.0) {
    for (double& v : out) v /= sum;
    return true;
  }
  std::fill(out.begin(), out.end(), 0.0);
  return false;
}

void SiteSampler::fullConditional(Vector& out, const NetNode* node) const {
  const int i = positionOf(node);
  std::vector<double> v;
  // A node outside the list leaves v empty, and the caller receives a vector of length 0.
  if (i >= 0) conditionalAt(static_cast<std::size_t>(i), v);
  out.resize(v.size(), false);
  for (std::size_t s = 0; s < v.size(); ++s) out[s] = v[s];
}

double SiteSampler::logJoint(const SampleConfiguration& c) const {
  const std::vector<uint32_t>& states = c.states();
  double sum = 0.0;
  // Adding logarithms avoids the underflow of a long product. A zero cell gives minus infinity and
  // a cell of -1.0 gives NaN, which the exchange test in ParallelTempering has to cope with.
  for (std::size_t i = 0; i < tables_.size(); ++i) sum += std::log(cell(i, states[i], states));
  return sum;
}

// Just the pointers change hands, so each chain keeps its tables and with them its temperature.
void swapConfigurations(SiteSampler& a, SiteSampler& b) { std::swap(a.configuration_, b.configuration_); }

// ---- Gibbs and Metropolis -------------------------------------------------

void GibbsSampler::sampleNode(const NetNode* node) {
  const int i = positionOf(node);
  if (i < 0 || tables_[static_cast<std::size_t>(i)].stateCount == 0) return;
  conditionalAt(static_cast<std::size_t>(i), scratch_);
  // An all-zero full conditional yields the last state.
  const int k = drawIndex(std::span<const double>(scratch_.data(), scratch_.size()));
  configuration_->setStateAt(static_cast<std::size_t>(i),
                             static_cast<uint32_t>(k >= 0 ? k : static_cast<int>(scratch_.size()) - 1));
}

void MetropolisSampler::sampleNode(const NetNode* node) {
  const int i = positionOf(node);
  if (i < 0) return;
  const uint32_t count = static_cast<uint32_t>(tables_[static_cast<std::size_t>(i)].stateCount);
  if (count == 0) return;
  // The proposal may equal the current state; the chain then stays where it is whatever the test
  // says.
  const uint32_t proposal = static_cast<uint32_t>(platform::crtRand()) % count;
  std::vector<uint32_t>& c = configuration_->mutableStates();
  const std::size_t at = static_cast<std::size_t>(i);
  double pCurrent, pProposal;
  if (node->hasEvidence()) {
    pCurrent = node->states().evidenceValue(static_cast<int>(c[at]));
    pProposal = node->states().evidenceValue(static_cast<int>(proposal));
  } else {
    // Unnormalised values suffice, because the common factor cancels in the ratio. With 0.2 for
    // the current state and 0.05 for the proposal, the move is accepted when u is at most 0.25.
    pCurrent = blanketAt(at, c[at], c);
    pProposal = blanketAt(at, proposal, c);
  }
  const double u = platform::crtRand() / 32767.0;
  // A proposal of probability 0 is never taken, even from a current state of
  // probability 0; otherwise pCurrent = 0 gives an infinite ratio.
  if (pProposal > 0.0 && pProposal / pCurrent >= u) c[at] = proposal;
}

// ---- ParallelTempering ----------------------------------------------------

namespace {
std::unique_ptr<SiteSampler> makeChain(int samplerType, const std::vector<NetNode*>& nodes) {
  // Values other than 1 select Gibbs.
  if (samplerType == 1) return std::make_unique<MetropolisSampler>(nodes);
  return std::make_unique<GibbsSampler>(nodes);
}
}  // namespace

ParallelTempering::ParallelTempering(const std::vector<NetNode*>& nodes, int samplerType, int k) {
  if (k < 0) k = static_cast<int>(std::sqrt(static_cast<double>(nodes.size())));
  // Two chains are the minimum because sampleNode takes a remainder by k_ - 1, which must not be
  // 0.
  if (k < 2) k = 2;
  k_ = k;
  // For 30 nodes and k = -1 there are 5 chains at about 1.0, 0.8, 0.6, 0.4 and 0.2. The lowest is
  // about 1/k, so the exponent 1/t stays finite. The temperature is set once per chain, as
  // repeated calls compound.
  double t = 1.0;
  for (int i = 0; i < k_; ++i) {
    chains_.push_back(makeChain(samplerType, nodes));
    chains_.back()->setTemperature(t);
    temperatures_.push_back(t);
    t -= 1.0 / k_;
  }
  counter_ = 0;
  nodeCount_ = static_cast<int>(nodes.size());
}

bool ParallelTempering::init() {
  for (auto& chain : chains_)
    if (!chain->init()) return false;
  counter_ = 0;
  return true;
}

// Reaches chain 0 alone; the tempered chains keep their own states until an exchange passes them
// on.
void ParallelTempering::setState(const NetNode* node, uint32_t state) { chains_[0]->setState(node, state); }

std::unique_ptr<SampleConfiguration> ParallelTempering::setConfiguration(std::unique_ptr<SampleConfiguration> c) {
  return chains_[0]->setConfiguration(std::move(c));
}

uint32_t ParallelTempering::state(const NetNode* node) const { return chains_[0]->state(node); }

const SampleConfiguration* ParallelTempering::configuration() const { return chains_[0]->configuration(); }

void ParallelTempering::sampleNode(const NetNode* node) {
  for (auto& chain : chains_) chain->sampleNode(node);
  ++counter_;
  if (nodeCount_ <= 0 || counter_ % static_cast<uint64_t>(nodeCount_) != 0) return;
  // Picks the lower member of a neighbouring pair: with 3 chains j is 0 or 1.
  const int j = platform::crtRand() % (k_ - 1);
  SiteSampler& a = *chains_[static_cast<std::size_t>(j)];
  SiteSampler& b = *chains_[static_cast<std::size_t>(j) + 1];
  // Full joint ratio pi_A(x_B) pi_B(x_A) / (pi_A(x_A) pi_B(x_B)), so that the
  // exchange keeps every chain's own distribution (chain 0 the posterior).
  const double before = a.logJoint(*a.configuration()) + b.logJoint(*b.configuration());
  // Both sums must be taken before the swap, since configuration() refers to the exchanged states
  // afterwards.
  const double after = a.logJoint(*b.configuration()) + b.logJoint(*a.configuration());
  swapConfigurations(a, b);
  const double ratio = std::exp(after - before);
  const double u = platform::crtRand() / 32767.0;
  if (!(ratio >= u)) swapConfigurations(a, b);  // less than u, or not a number
}

std::unique_ptr<SamplerEnsemble> makeSampler(int samplerType, int ensembleType, const std::vector<NetNode*>& nodes) {
  // The -1 lets the constructor derive the chain count from the number of nodes.
  if (ensembleType == 1) return std::make_unique<ParallelTempering>(nodes, samplerType, -1);
  return makeChain(samplerType, nodes);
}

}  // namespace bn
