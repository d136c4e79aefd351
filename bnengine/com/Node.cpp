/*
 * Answers a client's calls on one node by passing them to the engine node, while keeping the
 * node's beliefs in a cache of its own. The typed members share one pattern: check the binding,
 * and for changes to the engine node also that the network is idle, then validate the arguments,
 * then act, so that a refused call changes nothing. The late-bound members registered at the end
 * call the typed ones and raise on their failures. bind must come before use, and unbind before
 * the engine node is destroyed; the cache must be resized whenever the number of states changes.
 */
#include "bnengine/com/Node.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/NodeCollection.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/NetworkCheck.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

namespace {

// Keys of the engine attributes that hold the diagram's numbers as pairs in text, "(x, y)" and
// "(w, h)". There is no other store for them, so a change to the attribute shows in PosX, PosY,
// SizeW and SizeH.
constexpr const char* kPosition = "position";
constexpr const char* kSize = "size";

}  // namespace

// The members are registered before the object is bound; this works because each of them checks
// the binding when it is called, not here.
CNode::CNode() : AttributeOwner(kNodeClass, AttributeMode::Engine) { addMembers(); }

// Neither pointer is owned. The fields must be set before resetBeliefs, which asks the engine node
// for its state count.
void CNode::bind(CNetwork* owner, bn::NetNode* node) {
  owner_ = owner;
  node_ = node;
  resetBeliefs();
}

// Reads the names through both pointers before clearing them, so it must run while the engine node
// and the network still exist. A second call returns at once and keeps the names from the first.
void CNode::unbind() {
  if (!node_) return;
  goneName_ = node_->name();
  goneNetwork_ = owner_->engine().name();
  node_ = nullptr;
  owner_ = nullptr;
}

// Sizes the cache to the current state count and marks each state as not computed: 3 states give
// three entries of -1. It follows node_ unchecked, so the object must be bound.
void CNode::resetBeliefs() { belief_.assign(static_cast<size_t>(node_->states().stateCount()), kNoBelief); }

// The class passed in decides under which clsid and iid the error is reported, and the text uses
// the names saved by unbind, as the engine node can no longer be asked.
HRESULT CNode::checkBound(const ComClass& cls) const {
  if (node_) return S_OK;
  reportError(cls.clsid, formatMessage(kMsgNodeNotFound, {goneName_, goneNetwork_}), cls.iid);
  return E_INVALIDARG;
}

HRESULT CNode::checkChangeable(const ComClass& cls) const {
  // The binding comes first because owner_ is null once the object is unbound.
  if (HRESULT hr = checkBound(cls); failed(hr)) return hr;
  return owner_->checkIdle(cls);
}

// Null tells the attribute code that there is no map to work on; the engine node's own map is
// handed over, not a copy.
AttributeOwner::AttributeMap* CNode::attributeMap() { return node_ ? &node_->attributeMap() : nullptr; }

// Reading attributes stays possible while the network propagates; changing them does not.
HRESULT CNode::checkAccess(bool change) { return change ? checkChangeable(kNodeClass) : checkBound(kNodeClass); }

HRESULT CNode::stateOutOfBounds(int32_t index) const {
  return fail(E_INVALIDARG, kMsgIndexOutOfBounds, {std::to_string(index)});
}

HRESULT CNode::get_Name(std::string* name) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *name = node_->name();
  return S_OK;
}

HRESULT CNode::put_Name(std::string_view name) {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  // Names stay unique, so that a saved network reads back.
  const bn::NetNode* other = owner_->engine().findNode(std::string(name));
  // Finding this very node is no clash, so setting a name again to its present value succeeds.
  if (other && other != node_) return fail(E_INVALIDARG, kMsgNodeNameExists, {name});
  if (HRESULT hr = checkWritable(name); failed(hr)) return hr;
  node_->setName(std::string(name));
  return S_OK;
}

// The message names the node, so node_ must be set; callers run checkChangeable first. In put_Name
// that is still the old name, as the new one is not yet stored.
HRESULT CNode::checkWritable(std::string_view text) const {
  if (bn::unwritableCharacter(text).empty()) return S_OK;
  return failWithText(E_INVALIDARG, bn::unwritableNameText(node_->name(), true, text));
}

HRESULT CNode::get_StateLabel(int32_t index, std::string* label) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  if (index < 0 || index >= node_->states().stateCount()) return stateOutOfBounds(index);
  *label = node_->states().stateLabel(index);
  return S_OK;
}

HRESULT CNode::put_StateLabel(int32_t index, std::string_view label) {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  bn::StateSet& states = node_->states();
  if (index < 0 || index >= states.stateCount()) return stateOutOfBounds(index);
  // Labels stay unique, so that a saved network reads back.
  for (int i = 0; i < states.stateCount(); ++i)
    if (i != index && states.stateLabel(i) == label) return fail(E_INVALIDARG, kMsgDuplicateState, {label});
  if (HRESULT hr = checkWritable(label); failed(hr)) return hr;
  states.renameState(index, std::string(label));
  return S_OK;
}

HRESULT CNode::get_NumberOfStates(int32_t* count) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *count = node_->states().stateCount();
  return S_OK;
}

HRESULT CNode::get_Owner(std::shared_ptr<CNetwork>* owner) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *owner = owner_->self();
  return S_OK;
}

HRESULT CNode::get_EvidenceState(int32_t* index) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *index = node_->states().evidenceState();
  return S_OK;
}

HRESULT CNode::put_EvidenceState(int32_t index) {
  // Changing the evidence does not touch belief_: the cached values stay those of the last
  // propagation until Propagate, PropagationInit or ClearBelief replaces them.
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  // The range check is left to the engine, whose refusal is reported as an index out of bounds.
  if (!node_->states().setEvidenceState(index)) return stateOutOfBounds(index);
  return S_OK;
}

HRESULT CNode::get_IsEvidence(bool* evidence) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *evidence = node_->hasEvidence();
  return S_OK;
}

// Builds a new list on each call, in the order of the engine's list. Each engine node is turned
// into its Node object by asking the network for its name, which relies on names being unique. A
// failure part of the way drops the list and leaves out untouched.
HRESULT CNode::related(bool parents, std::shared_ptr<CNodeCollection>* out) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  std::shared_ptr<CNodeCollection> list;
  if (HRESULT hr = makeObject(&list); failed(hr)) return fail(hr, kMsgObjectCreateFailed, {"CNodeCollection"});
  for (const bn::NetNode* n : parents ? node_->parents() : node_->children()) {
    std::shared_ptr<CNode> node;
    if (HRESULT hr = owner_->get_Node(Variant(n->name()), &node); failed(hr)) return hr;
    if (HRESULT hr = list->Add(node); failed(hr)) return hr;
  }
  *out = std::move(list);
  return S_OK;
}

HRESULT CNode::get_Parents(std::shared_ptr<CNodeCollection>* out) const { return related(true, out); }

HRESULT CNode::get_Children(std::shared_ptr<CNodeCollection>* out) const { return related(false, out); }

HRESULT CNode::get_CPT(std::shared_ptr<CCPTable>* out) {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  std::shared_ptr<CCPTable> table;
  if (HRESULT hr = makeObject(&table); failed(hr)) return fail(hr, kMsgObjectCreateFailed, {"CCPTable"});
  // The table gets the same kind of reference a client gets, which keeps the network alive too;
  // shared_from_this alone would keep just this object. It also requires that the object is held
  // by a shared_ptr.
  table->bind(owner_->handOut(std::static_pointer_cast<CNode>(shared_from_this())));
  *out = std::move(table);
  return S_OK;
}

HRESULT CNode::get_Belief(int32_t index, double* belief) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  // The bound is the cache's size, which matches the engine's state count as long as each change
  // of that count is followed by resetBeliefs.
  if (index < 0 || index >= static_cast<int32_t>(belief_.size())) return stateOutOfBounds(index);
  *belief = belief_[static_cast<size_t>(index)];
  return S_OK;
}

// Checks the binding but not the busy state: copyBeliefs calls this while the network is busy, and
// with checkChangeable every belief of a run would be refused.
HRESULT CNode::put_Belief(int32_t index, double belief) {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  if (index < 0 || index >= static_cast<int32_t>(belief_.size())) return stateOutOfBounds(index);
  belief_[static_cast<size_t>(index)] = belief;
  return S_OK;
}

HRESULT CNode::AddState(std::string_view label) {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  bn::StateSet& states = node_->states();
  for (int i = 0; i < states.stateCount(); ++i)
    if (states.stateLabel(i) == label) return fail(E_INVALIDARG, kMsgDuplicateState, {label});
  if (HRESULT hr = checkWritable(label); failed(hr)) return hr;
  // A state more must leave the node's table and its children's within the
  // table budget; that is settled from their dimensions before anything
  // changes, so a refusal leaves every table as it was.
  const auto fits = [&](const bn::NetNode& n) {
    std::vector<int> counts;
    for (const bn::NetNode* p : n.parents())
      counts.push_back(p->states().stateCount() + (p == node_ ? 1 : 0));
    const int own = n.states().stateCount() + (&n == node_ ? 1 : 0);
    return bn::tableCells(static_cast<std::uint64_t>(std::max(own, 0)), counts).has_value();
  };
  // The node's own table grows by its own dimension and each child's by a parent dimension, so
  // both kinds are tested before addState.
  if (!fits(*node_)) return failWithText(E_INVALIDARG, bn::tableTooLargeText(node_->name()));
  for (const bn::NetNode* child : node_->children())
    if (!fits(*child)) return failWithText(E_INVALIDARG, bn::tableTooLargeText(child->name()));
  if (!states.addState(std::string(label))) return fail(E_INVALIDARG, kMsgDuplicateState, {label});
  // The cache is one entry short now, and beliefs computed for the old set of states no longer
  // apply, so the whole of it starts again as not computed.
  resetBeliefs();
  return S_OK;
}

HRESULT CNode::RemoveState(int32_t index) {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  bn::StateSet& states = node_->states();
  if (index < 0 || index >= states.stateCount()) return stateOutOfBounds(index);
  // The index is in range here, so a refusal is the engine's own; the state is still there and its
  // label can go into the message.
  if (!states.removeState(index)) return fail(E_INVALIDARG, kMsgCannotRemoveState, {states.stateLabel(index)});
  resetBeliefs();
  return S_OK;
}

HRESULT CNode::ClearEvidence() {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  node_->states().clearEvidence();
  return S_OK;
}

HRESULT CNode::get_Type(int32_t* type) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *type = node_->kind();
  return S_OK;
}

HRESULT CNode::put_Type(int32_t type) {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  node_->setKind(type);
  return S_OK;
}

// The starred number is read but neither stored nor counted, so a match returns 1 for either part.
// "(30, 45)" gives 30 for part 0 and 45 for part 1, and a blank in the pattern also matches no
// blank, so "(30,45)" reads the same. Text that does not start in this form gives 0.
int32_t CNode::pairPart(const char* key, int part) const {
  const std::string text = node_->attribute(key);
  int value = 0;
  if (text.empty()) return 0;
  const int matched = part == 0 ? std::sscanf(text.c_str(), "(%d, %*d)", &value)
                                : std::sscanf(text.c_str(), "(%*d, %d)", &value);
  return matched == 1 ? value : 0;
}

// Both numbers share one attribute, so the other is read back and written again. Setting part 0 to
// 50 on "(30, 45)" stores "(50, 45)"; with no attribute yet it stores "(50, 0)".
HRESULT CNode::putPairPart(const char* key, int part, int32_t value) {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  const int32_t x = part == 0 ? value : pairPart(key, 0);
  const int32_t y = part == 1 ? value : pairPart(key, 1);
  node_->setAttribute(key, "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
  return S_OK;
}

HRESULT CNode::get_PosX(int32_t* x) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *x = pairPart(kPosition, 0);
  return S_OK;
}

HRESULT CNode::put_PosX(int32_t x) { return putPairPart(kPosition, 0, x); }

HRESULT CNode::get_PosY(int32_t* y) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *y = pairPart(kPosition, 1);
  return S_OK;
}

HRESULT CNode::put_PosY(int32_t y) { return putPairPart(kPosition, 1, y); }

HRESULT CNode::get_SizeW(int32_t* w) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *w = pairPart(kSize, 0);
  return S_OK;
}

HRESULT CNode::put_SizeW(int32_t w) { return putPairPart(kSize, 0, w); }

HRESULT CNode::get_SizeH(int32_t* h) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *h = pairPart(kSize, 1);
  return S_OK;
}

HRESULT CNode::put_SizeH(int32_t h) { return putPairPart(kSize, 1, h); }

// Keeps the cache's size and overwrites the values, unlike resetBeliefs, which sizes it anew. The
// busy state is not checked.
HRESULT CNode::ClearBelief() {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  std::fill(belief_.begin(), belief_.end(), kNoBelief);
  return S_OK;
}

HRESULT CNode::get_StateIndex(std::string_view label, int32_t* index) const {
  if (HRESULT hr = checkBound(kNodeClass); failed(hr)) return hr;
  *index = node_->states().stateIndex(std::string(label));
  return S_OK;
}

// Each entry wraps a typed member, so its checks hold for late-bound clients as well. The entries
// capture this, and those using text or number copy the helper, because these locals are gone when
// the function returns.
void CNode::addMembers() {
  // Read members of the late-bound face: a typed getter that fails raises.
  auto text = [this](HRESULT (CNode::*get)(std::string*) const) {
    std::string s;
    check((this->*get)(&s));
    return Variant(s);
  };
  auto number = [this](HRESULT (CNode::*get)(int32_t*) const) {
    int32_t v = 0;
    check((this->*get)(&v));
    return Variant(v);
  };
  property("Name", [text] { return text(&CNode::get_Name); },
           [this](const Variant& v) { check(put_Name(v.toString())); });
  propertyGet("StateLabel", [this](Args& a) {
    std::string label;
    check(get_StateLabel(a[0].toLong(), &label));
    return Variant(label);
  });
  // In an indexed put, a[0] is the state index and a.value() is what is being assigned.
  indexedPropertyPut("StateLabel", [this](Args& a) {
    check(put_StateLabel(a[0].toLong(), a.value().toString()));
    return Variant();
  });
  // A property given no second function has no way to be set; the state count changes through
  // AddState and RemoveState instead.
  property("NumberOfStates", [number] { return number(&CNode::get_NumberOfStates); });
  property("Owner", [this] {
    std::shared_ptr<CNetwork> owner;
    check(get_Owner(&owner));
    return Variant(owner);
  });
  property("EvidenceState", [number] { return number(&CNode::get_EvidenceState); },
           [this](const Variant& v) { check(put_EvidenceState(v.toLong())); });
  property("IsEvidence", [this] {
    bool evidence = false;
    check(get_IsEvidence(&evidence));
    return Variant(evidence);
  });
  property("Parents", [this] {
    std::shared_ptr<CNodeCollection> list;
    check(get_Parents(&list));
    return Variant(list);
  });
  property("Children", [this] {
    std::shared_ptr<CNodeCollection> list;
    check(get_Children(&list));
    return Variant(list);
  });
  property("CPT", [this] {
    std::shared_ptr<CCPTable> table;
    check(get_CPT(&table));
    return Variant(table);
  });
  propertyGet("Belief", [this](Args& a) {
    double belief = 0.0;
    check(get_Belief(a[0].toLong(), &belief));
    return Variant(belief);
  });
  // This reaches the same cache that propagation fills, so a client's value lasts until the next
  // run, reset or clear.
  indexedPropertyPut("Belief", [this](Args& a) {
    check(put_Belief(a[0].toLong(), a.value().toDouble()));
    return Variant();
  });
  addAttributeMembers(*this);
  addLearningMembers();
  method("AddState", [this](Args& a) {
    check(AddState(a[0].toString()));
    return Variant();
  }, {"strName"});
  method("RemoveState", [this](Args& a) {
    check(RemoveState(a[0].toLong()));
    return Variant();
  }, {"lIndex"});
  method("ClearEvidence", [this](Args&) {
    check(ClearEvidence());
    return Variant();
  });
  property("Type", [number] { return number(&CNode::get_Type); },
           [this](const Variant& v) { check(put_Type(v.toLong())); });
  property("PosX", [number] { return number(&CNode::get_PosX); },
           [this](const Variant& v) { check(put_PosX(v.toLong())); });
  property("PosY", [number] { return number(&CNode::get_PosY); },
           [this](const Variant& v) { check(put_PosY(v.toLong())); });
  method("ClearBelief", [this](Args&) {
    check(ClearBelief());
    return Variant();
  });
  property("SizeW", [number] { return number(&CNode::get_SizeW); },
           [this](const Variant& v) { check(put_SizeW(v.toLong())); });
  property("SizeH", [number] { return number(&CNode::get_SizeH); },
           [this](const Variant& v) { check(put_SizeH(v.toLong())); });
  propertyGet("StateIndex", [this](Args& a) {
    // An unknown label is no failure: the client receives -1 as an ordinary value, and check
    // raises just for an unbound node.
    int32_t index = -1;
    check(get_StateIndex(a[0].toString(), &index));
    return Variant(index);
  });
}

}  // namespace cvapi
