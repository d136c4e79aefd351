#include "bnengine/loopybp/LoopyBP.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/Numeric.h"
#include "bnengine/inference/ProgressBar.h"
#include "bnengine/inference/YieldHook.h"

namespace bn {

// ---- BpBeliefCollector -----------------------------------------------------

void BpBeliefCollector::belief(Vector& out, const NetNode* node) const {
  const auto it = beliefs_.find(node);
  out = it == beliefs_.end() ? Vector() : it->second;
}

void BpBeliefCollector::createRows() {
  for (NetNode* node : nodes_) beliefs_[node] = Vector(static_cast<std::size_t>(node->states().stateCount()));
}

// ---- LoopyBP ---------------------------------------------------------------

LoopyBP::LoopyBP() { ownParam(std::make_unique<LoopyBPParam>()); }

LoopyBP::~LoopyBP() { clear(); }

void LoopyBP::ownParam(std::unique_ptr<LoopyBPParam> set) {
  ownParam_ = std::move(set);
  param_ = ownParam_.get();
}

bool LoopyBP::accepts(AlgorithmParam* set) const { return dynamic_cast<LoopyBPParam*>(set) != nullptr; }

void LoopyBP::setParam(AlgorithmParam* set) {
  if (accepts(set)) param_ = static_cast<LoopyBPParam*>(set);
}

BpNode* LoopyBP::unitOf(const NetNode* node) const {
  const auto it = unitOf_.find(node);
  return it == unitOf_.end() ? nullptr : it->second;
}

bool LoopyBP::setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) {
  clear();
  attach(network, bar, trace);
  collector_ = std::make_unique<BpBeliefCollector>();
  collector_->init(network->nodes());

  std::vector<Vertex*> order;
  if (!acyclic_.apply(network->graph().vertices(), order)) {
    clear();  // nothing half set up is left to propagate
    throw std::runtime_error("[" + name() + "] network has cycle. not DAG.");
  }

  // A unit holds its node's table and the joint states of its parents: a
  // table beyond the budget (possible only through the engine's own
  // interface) is refused from its dimensions, before anything is made.
  for (Vertex* v : network->graph().vertices()) {
    const NetNode* node = static_cast<const NetNode*>(v);
    std::vector<int> counts;
    std::uint64_t stateSum = 0;
    for (const NetNode* p : node->parents()) {
      counts.push_back(p->states().stateCount());
      stateSum += static_cast<std::uint64_t>(std::max(p->states().stateCount(), 0));
    }
    const auto cells = tableCells(static_cast<std::uint64_t>(std::max(node->states().stateCount(), 0)), counts);
    // Several parents make one unit of their joint states, with a selector of
    // joint states x parent states for each parent.
    const auto joint = tableCells(1, counts);
    const bool jointFits = counts.size() < 2 || (joint && *joint * stateSum <= kMostTableCells);
    if (!cells || !jointFits) {
      const std::string text = !cells ? tableTooLargeText(node->name())
                                      : "Node \"" + node->name() + "\"'s " + std::to_string(*joint) +
                                            " joint parent states are beyond the memory budget of loopy propagation.";
      clear();
      throw std::runtime_error("[" + this->name() + "] " + text);
    }
  }
  for (Vertex* v : network->graph().vertices()) {
    NetNode* node = static_cast<NetNode*>(v);
    units_.push_back(makeBpNode(node, param_->momentum(), param_->type()));
    unitOf_[node] = units_.back().get();
    unitNodes_.push_back(node);
  }
  for (Edge* e : network->links()) {
    BpNode* parent = unitOf(static_cast<const NetNode*>(e->from()));
    BpNode* child = unitOf(static_cast<const NetNode*>(e->to()));
    if (!parent || !child) continue;
    links_.push_back(std::make_unique<BpLink>(parent, child, param_->type()));
    parent->addLink(links_.back().get());
    child->addLink(links_.back().get());
  }
  return true;
}

void LoopyBP::clear() {
  links_.clear();
  units_.clear();
  unitOf_.clear();
  unitNodes_.clear();
  collector_.reset();
  detach();
}

void LoopyBP::reset() {
  progress_ = 0;
  quit_ = false;
  if (collector_) collector_->clear();
  for (auto& unit : units_) unit->init();
  if (trace_) writeTraceHeader();
}

void LoopyBP::step() {
  for (auto& unit : units_) unit->sendMessages();
  stepChange_ = 0.0;
  for (auto& unit : units_) {
    unit->commit();
    stepChange_ = std::max(stepChange_, unit->lastChange());
  }
}

bool LoopyBP::propagate() {
  if (!collector_) return false;  // not set up
  requireSetTables();
  reset();
  if (param_->approx() == LoopyBPParam::Repeat)
    runRepeat(param_->value());
  else if (param_->approx() == LoopyBPParam::Precision)
    runUntilConverged(param_->value());
  if (quit_) return true;
  for (auto& unit : units_) collector_->store(unit->netNode(), unit->belief());
  return true;
}

void LoopyBP::runRepeat(int count) {
  traceLimit_ = static_cast<double>(units_.size()) * param_->stepLimit();
  const uint64_t total = count > 0 ? static_cast<uint64_t>(count) : 0;
  if (bar_) bar_->start(caption(), total);
  for (uint64_t n = 1; n <= total && !quit_; ++n) {
    if (bar_) bar_->update(n);
    progress_ = static_cast<int>(static_cast<double>(n) * 100.0 / static_cast<double>(total));
    step();
    if (trace_) writeTraceRow(n);
    yieldPoint();
  }
  if (bar_) quit_ ? bar_->abort() : bar_->finish();
}

int64_t LoopyBP::precisionLimit() const {
  return LoopyBPParam::precisionLimit(static_cast<double>(units_.size()), param_->stepLimit());
}

double LoopyBP::measure(const std::vector<Vector>& previous, const std::vector<Vector>& current) const {
  if (param_->type() == LoopyBPParam::Update) {
    // Every message the step changed counts, those crossing the inner units
    // of nodes with several parents included: a step can move such a message
    // without moving any belief yet.
    double m = stepChange_;
    for (std::size_t i = 0; i < current.size(); ++i) m = std::max(m, maxAbsDifference(previous[i], current[i]));
    return m > 0.0 ? std::log10(m) : std::numeric_limits<double>::lowest();
  }
  if (param_->type() == LoopyBPParam::Revision) {
    int changed = 0;
    for (std::size_t i = 0; i < current.size(); ++i)
      if (argMax(previous[i]) != argMax(current[i])) ++changed;
    return changed;
  }
  return 0.0;
}

bool LoopyBP::converged(double distance, int stable, double precision) const {
  if (param_->type() == LoopyBPParam::Update) return distance <= -precision;
  if (param_->type() == LoopyBPParam::Revision) return static_cast<double>(stable) == precision;
  return false;
}

int LoopyBP::percent(double distance, int stable, double precision) {
  double q = 0.0;
  if (param_->type() == LoopyBPParam::Update) {
    if (!scaled_) {
      origin_ = std::fabs(distance);
      scale_ = std::fabs(std::fabs(precision) - origin_) / 100.0;
      scaled_ = true;
    }
    q = (std::fabs(distance) - origin_) / scale_;
  } else if (param_->type() == LoopyBPParam::Revision) {
    if (!scaled_) {
      origin_ = 0.0;
      scale_ = precision / 100.0;
      scaled_ = true;
    }
    q = stable / scale_;
  }
  // 0 / 0 comes only from a first change already at the target: done.
  if (std::isnan(q) || q >= 100.0) return 100;
  if (q <= 0.0) return 0;
  return static_cast<int>(q);
}

void LoopyBP::runUntilConverged(int value) {
  // Without units the limit would be 0 steps and an empty network would be
  // reported as not converging; there is nothing to settle.
  if (units_.empty()) return;
  const double precision = value;
  std::vector<BpNode*> tracked;
  for (auto& unit : units_)
    if (!unit->isObserved()) tracked.push_back(unit.get());
  std::vector<Vector> previous, current;
  for (BpNode* unit : tracked) {
    Vector uniform(unit->stateCount());
    uniform.fill(1.0 / static_cast<double>(unit->stateCount()));
    previous.push_back(uniform);
  }
  current = previous;

  double distance = 0.0;
  int stable = 0;
  scaled_ = false;
  if (bar_) bar_->start(caption(), 100);
  const int64_t limit = precisionLimit();
  // Trace rows compare the step with units x stepLimit as a real, so a
  // fractional product labels only the steps at or beyond it.
  const double product = static_cast<double>(units_.size()) * param_->stepLimit();
  traceLimit_ = static_cast<double>(limit) == std::trunc(product) ? product : static_cast<double>(limit);
  uint64_t n = 1;
  while (!converged(distance, stable, precision) && !quit_) {
    step();
    for (std::size_t i = 0; i < tracked.size(); ++i) current[i] = tracked[i]->belief();
    distance = measure(previous, current);
    stable = distance == 0.0 ? stable + 1 : 0;
    previous.swap(current);
    progress_ = percent(distance, stable, precision);
    if (bar_) bar_->update(static_cast<uint64_t>(progress_));
    if (trace_) writeTraceRow(n);
    ++n;
    yieldPoint();
    if (static_cast<int64_t>(n) > limit) {
      quit_ = true;
      throw std::runtime_error("[" + name() + "] iteration steps over " + std::to_string(limit) + ", " + name() +
                               " algorithm didn't converge.");
    }
  }
  if (bar_) quit_ ? bar_->abort() : bar_->finish();
}

void LoopyBP::writeTraceHeader() { writeTraceHeaderOf("STEP", unitNodes_); }

void LoopyBP::writeTraceRow(uint64_t stepNumber) {
  std::ostream& out = *trace_;
  if (traceLimit_ <= static_cast<double>(stepNumber))
    out << "STEP_LIMIT_OVER";
  else
    out << stepNumber;
  out << ",";
  // The units' own beliefs: the collector is filled only at the end of a run.
  BeliefSnapshot beliefs;
  for (const auto& unit : units_) beliefs[unit->netNode()] = unit->belief();
  writeBeliefValues(out, unitNodes_, beliefs, false);
  out << std::endl;
}

}  // namespace bn
