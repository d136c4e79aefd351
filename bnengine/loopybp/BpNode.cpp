/*
 * Passes the messages of loopy belief propagation: a unit multiplies what it has received, a link
 * takes the product through its matrix, and the unit at the other end stores the result normalised
 * and damped. Sending reads current buffers while receiving fills the next ones, so a step is a
 * round of sendMessages() followed by commit(). Links have to be added before init(), which makes
 * the entry for each link known by then. A node with several parents is split into two plain units
 * joined by an inner link, and outside links are rerouted to one of them, so the same code serves
 * both cases.
 */
#include "bnengine/loopybp/BpNode.h"

#include <algorithm>
#include <cmath>

#include "bnengine/core/Edge.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/Numeric.h"
#include "bnengine/core/TextUtil.h"

namespace bn {

// ---- BpNode ----------------------------------------------------------------

BpNode::BpNode(NetNode* node, double momentum)
    : node_(node), stateCount_(static_cast<unsigned>(node->states().stateCount())), momentum_(momentum) {}

BpNode::~BpNode() = default;

// Asked of the network node on each call, so new evidence takes effect here at once, while the
// buffers keep their old terms until the next init().
bool BpNode::isObserved() const { return node_->hasEvidence(); }

BpNode::Entry* BpNode::find(const BpLink* link) {
  for (Entry& e : messages_)
    if (e.link == link) return &e;
  return nullptr;
}

const BpNode::Entry* BpNode::find(const BpLink* link) const {
  for (const Entry& e : messages_)
    if (e.link == link) return &e;
  return nullptr;
}

// The pointer leads into messages_, so init() or an entry added by receive() can make it stale.
const Vector* BpNode::currentMessage(const BpLink* link) const {
  const Entry* e = find(link);
  return e ? &e->current : nullptr;
}

const Vector* BpNode::nextMessage(const BpLink* link) const {
  const Entry* e = find(link);
  return e ? &e->next : nullptr;
}

bool BpNode::addLink(BpLink* link) {
  if (link->parent() != this && link->child() != this) return false;
  links_.push_back(link);
  return true;
}

void BpNode::init() {
  messages_.clear();
  const std::size_t n = stateCount_;
  if (isObserved()) {
    const std::vector<double>& ev = node_->states().evidence();
    Vector local(n);
    for (std::size_t s = 0; s < n && s < ev.size(); ++s) local[s] = ev[s];
    messages_.push_back({nullptr, local, local});
    // Without link entries productExcept() yields the plain evidence for each link, whatever the
    // neighbours hold.
    return;
  }
  if (node_->incoming().empty()) {
    Vector prior(n);
    for (std::size_t s = 0; s < n; ++s) prior[s] = node_->table().prior(static_cast<int>(s));
    messages_.push_back({nullptr, prior, prior});
  }
  Vector ones(n);
  ones.fill(1.0);
  // Ones are neutral in a product, so a link that has brought nothing yet leaves the other terms
  // as they are.
  for (const BpLink* link : links_) messages_.push_back({link, ones, ones});
}

void BpNode::commit() {
  lastChange_ = 0.0;
  if (isObserved()) return;
  for (Entry& e : messages_) {
    const std::size_t n = std::min(e.next.size(), e.current.size());
    for (std::size_t i = 0; i < n; ++i) lastChange_ = std::max(lastChange_, std::fabs(e.next[i] - e.current[i]));
    // next keeps its value, so a link that receives nothing in the following step repeats its
    // message and counts as unchanged. The local term is never received and adds no change either.
    e.current = e.next;
  }
}

// Leaving out the link's own message keeps a neighbour from getting its own information back as if
// it were new. The local term stays in, since its key is null and matches no real link. The
// product is not normalised here; send() does that after applying the matrix.
Vector BpNode::productExcept(const BpLink* link) const {
  Vector out(stateCount_);
  out.fill(1.0);
  for (const Entry& e : messages_) {
    if (e.link == link) continue;
    for (std::size_t s = 0; s < out.size() && s < e.current.size(); ++s) out[s] *= e.current[s];
  }
  return out;
}

void BpNode::receive(const BpLink* link, const Vector& message) {
  Vector m = message;
  normalizeVector(m);
  Entry* e = find(link);
  if (!e) {
    // Only units that init() gave no entry for this link (observed ones) get
    // here, and senders skip those; keep the message undamped.
    messages_.push_back({link, m, m});
    return;
  }
  const std::size_t n = std::min(m.size(), e->current.size());
  e->next.resize(n);
  // With momentum 0.25, a current value of 1.0 and a message value of 0.4, next becomes 0.25 * 1.0
  // + 0.75 * 0.4 = 0.55. Momentum 0 takes over the message unchanged.
  for (std::size_t s = 0; s < n; ++s) e->next[s] = momentum_ * e->current[s] + (1.0 - momentum_) * m[s];
}

Matrix BpNode::linkTable(const BpNode*) const { return node_->table().asMatrix(); }

void BpNode::anneal(double alpha, bool linear) {
  // A root has no link to a parent, and a node with several parents applies its table on the inner
  // link of BpJointParentNode instead.
  if (node_->incoming().size() != 1) return;
  for (BpLink* link : links_) {
    if (link->child() != this) continue;
    // Starts from the node's own table each time, not from the link's matrix, so repeated calls
    // with different alphas do not add up.
    Matrix table = linkTable(nullptr);
    link->build(linear ? annealTableLinear(table, alpha) : annealTableExponential(table, alpha));
    return;
  }
}

void BpNode::annealLinear(double alpha) { anneal(alpha, true); }
void BpNode::annealExponential(double alpha) { anneal(alpha, false); }

void BpNode::sendMessages() {
  for (BpLink* link : links_) {
    const BpNode* other = link->otherEnd(this);
    if (!other || other->isObserved()) continue;
    link->send(this, productExcept(link));
  }
}

// Reads next where productExcept() reads current, so messages received since the last commit()
// already count; right after commit() both buffers agree.
Vector BpNode::belief() const {
  Vector out(stateCount_);
  out.fill(1.0);
  for (const Entry& e : messages_)
    for (std::size_t s = 0; s < out.size() && s < e.next.size(); ++s) out[s] *= e.next[s];
  normalizeVector(out);
  return out;
}

// Pulls each column towards the uniform distribution: alpha 1 leaves the table alone and alpha 0
// makes it uniform. With two rows and alpha 0.5, a column (0.9, 0.1) becomes (0.7, 0.3); a column
// that sums to 1 still does.
Matrix& BpNode::annealTableLinear(Matrix& table, double alpha) const {
  if (table.rows() == 0) return table;
  const double u = 1.0 / static_cast<double>(table.rows());
  for (std::size_t i = 0; i < table.rows() * table.columns(); ++i) {
    double& e = table.data()[i];
    e = (e - u) * alpha + u;
  }
  return table;
}

// An alpha below 1 sharpens the columns and one above 1 flattens them: with alpha 0.5 the power is
// 2 and (0.9, 0.1) becomes (0.81, 0.01). Columns need not sum to 1 afterwards; send() normalises
// the message made from them.
Matrix& BpNode::annealTableExponential(Matrix& table, double alpha) const {
  const double power = 1.0 / alpha;
  for (std::size_t i = 0; i < table.rows() * table.columns(); ++i) {
    double& e = table.data()[i];
    e = std::pow(e, power);
  }
  return table;
}

// ---- BpLink ----------------------------------------------------------------

BpLink::BpLink(BpNode* parent, BpNode* child, int type) : parent_(parent), child_(child), type_(type) {
  // A virtual call on the child, which picks the matrix by the parent: a joint unit answers with a
  // selector matrix, a plain unit with its whole table. Both ends must therefore be fully built
  // already.
  build(child->linkTable(parent));
}

BpLink::~BpLink() = default;

BpNode* BpLink::otherEnd(const BpNode* unit) const {
  if (unit == parent_) return child_;
  if (unit == child_) return parent_;
  return nullptr;
}

void BpLink::build(const Matrix& table) {
  down_ = std::make_unique<Matrix>(table);
  up_ = std::make_unique<Matrix>(transpose(table));
}

void BpLink::send(const BpNode* from, const Vector& message) {
  // Any sender other than the parent end counts as the child, so callers must pass one of the two
  // ends.
  const bool toChild = from == parent_;
  BpNode* target = toChild ? child_ : parent_;
  const Matrix& m = toChild ? *down_ : *up_;
  if (target->isObserved()) return;
  Vector out;
  if (m.columns() != message.size()) {
    // A table laid out for other parents than the network has: nothing to say.
    out = Vector(m.rows());
  } else if (type_ == 1) {
    out = product(m, message);
  } else if (type_ == 2) {
    out = maxProduct(m, message);
  } else {
    out = Vector(m.rows());
  }
  normalizeVector(out);
  // The link itself is the key under which the target finds its entry, so rebuilding the matrices
  // does not disturb the stored messages.
  target->receive(this, out);
}

// ---- BpJointParentNode -----------------------------------------------------

BpJointParentNode::BpJointParentNode(NetNode* node, double momentum, int type)
    : BpNode(node, momentum), parents_(node->parents()), type_(type) {
  // One state per joint configuration: parents with 2 and 3 states give 6.
  int n = 1;
  for (NetNode* p : parents_) n *= p->states().stateCount();
  dummyNode_ = std::make_unique<NetNode>("dummy", n, NetNode::Nature, -1);
  for (NetNode* p : parents_) {
    innerEdges_.push_back(std::make_unique<DirectedEdge>(p, dummyNode_.get()));
    // With these incoming edges init() does not take the dummy node for a root and adds no prior
    // to its unit.
    dummyNode_->addEdge(innerEdges_.back().get());
  }
  dummyUnit_ = std::make_unique<BpNode>(dummyNode_.get(), momentum);
  selfUnit_ = std::make_unique<BpNode>(node, momentum);
  innerLink_ = std::make_unique<BpLink>(dummyUnit_.get(), selfUnit_.get(), type);
  dummyUnit_->addLink(innerLink_.get());
  selfUnit_->addLink(innerLink_.get());
}

BpJointParentNode::~BpJointParentNode() {
  // The inner link and units first, then the dummy node, then its edges.
  innerLink_.reset();
  // Link, units and dummy node hold plain pointers to what is released after them, which fixes
  // this order.
  selfUnit_.reset();
  dummyUnit_.reset();
  dummyNode_.reset();
  innerEdges_.clear();
}

// Replaces this unit as an end of the link by an inner unit, so later sends go there directly. The
// link's matrix must have been built with this unit as its end, because only linkTable() here
// supplies the selector. The end is changed before the inner addLink(), which accepts only a link
// it is an end of.
bool BpJointParentNode::addLink(BpLink* link) {
  BpNode* handlerUnit = nullptr;
  if (link->parent() == this) {
    link->setParent(selfUnit_.get());
    handlerUnit = selfUnit_.get();
  } else if (link->child() == this &&
             std::find(parents_.begin(), parents_.end(), link->parent()->netNode()) != parents_.end()) {
    link->setChild(dummyUnit_.get());
    handlerUnit = dummyUnit_.get();
  } else {
    return false;
  }
  handlerUnit->addLink(link);
  routes_[link] = handlerUnit;
  return true;
}

BpNode* BpJointParentNode::handler(const BpLink* link) const {
  const auto it = routes_.find(link);
  return it == routes_.end() ? nullptr : it->second;
}

void BpJointParentNode::init() {
  dummyUnit_->init();
  selfUnit_->init();
}

void BpJointParentNode::commit() {
  dummyUnit_->commit();
  if (!isObserved()) selfUnit_->commit();
}

// Changes in the inner unit that can reach no other unit are left out: with the node and all its
// parents observed the result is 0.
double BpJointParentNode::lastChange() const {
  // The inner unit passes messages on only to an unobserved node or parent.
  bool innerPassesOn = !isObserved();
  for (const NetNode* p : parents_) innerPassesOn = innerPassesOn || !p->hasEvidence();
  return std::max(innerPassesOn ? dummyUnit_->lastChange() : 0.0, isObserved() ? 0.0 : selfUnit_->lastChange());
}

Vector BpJointParentNode::productExcept(const BpLink* link) const {
  if (BpNode* h = handler(link)) return h->productExcept(link);
  Vector ones(stateCount());
  ones.fill(1.0);
  return ones;
}

void BpJointParentNode::receive(const BpLink* link, const Vector& message) {
  if (BpNode* h = handler(link)) h->receive(link, message);
}

// Parents are matched by network node, so a joint parent and its inner unit give the same answer.
// For sizes 2 and 3, the first parent's selector has its ones in column 0 for rows 0 to 2 and in
// column 1 for rows 3 to 5. Downwards this copies a parent's value to each matching configuration;
// upwards it sums them or takes their maximum.
Matrix BpJointParentNode::linkTable(const BpNode* from) const {
  const NetNode* fromNode = from ? from->netNode() : nullptr;
  const auto it = std::find(parents_.begin(), parents_.end(), fromNode);
  if (it == parents_.end()) return BpNode::linkTable(from);
  const std::size_t i = static_cast<std::size_t>(it - parents_.begin());
  std::vector<int> sizes;
  for (NetNode* p : parents_) sizes.push_back(p->states().stateCount());
  // A parent without states leaves no joint configuration (the dummy node has
  // no states either).
  if (std::find(sizes.begin(), sizes.end(), 0) != sizes.end())
    return Matrix(0, static_cast<std::size_t>(sizes[i]));
  const std::vector<std::vector<int>> configurations = enumerateCombinations(sizes);
  Matrix selector(configurations.size(), static_cast<std::size_t>(sizes[i]));
  for (std::size_t r = 0; r < configurations.size(); ++r)
    selector(r, static_cast<std::size_t>(configurations[r][i])) = 1.0;
  return selector;
}

void BpJointParentNode::annealLinear(double alpha) {
  Matrix table = selfUnit_->linkTable(dummyUnit_.get());
  // Only the inner link carries probabilities to anneal; the selector matrices of the parents'
  // links stay as they are.
  innerLink_->build(annealTableLinear(table, alpha));
}

void BpJointParentNode::annealExponential(double alpha) {
  Matrix table = selfUnit_->linkTable(dummyUnit_.get());
  innerLink_->build(annealTableExponential(table, alpha));
}

// The order of the two does not matter, as both read current buffers. A parent's message needs one
// extra step to cross the inner link.
void BpJointParentNode::sendMessages() {
  dummyUnit_->sendMessages();
  selfUnit_->sendMessages();
}

Vector BpJointParentNode::belief() const { return selfUnit_->belief(); }

std::unique_ptr<BpNode> makeBpNode(NetNode* node, double momentum, int type) {
  if (node->incoming().size() > 1) return std::make_unique<BpJointParentNode>(node, momentum, type);
  return std::make_unique<BpNode>(node, momentum);
}

}  // namespace bn
