#pragma once
// The automation face of one node of an engine network (coclass Node): name
// and states, evidence, the belief cache that propagation fills, parents and
// children, the probability table, attributes and the diagram position and
// size.  Clients cannot create it: the network makes one per engine node and
// binds it.  Once its engine node is removed the object answers every member
// with error 120 and never reaches the node again.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bnengine/com/AttributeOwner.h"
#include "bnengine/com/INode.h"
#include "bnengine/com/LearningFollower.h"

namespace bn {
class NetNode;
}

namespace cvapi {

class CCPTable;
class CNetwork;
class CNodeCollection;

class CNode : public INode, public AttributeOwner, public LearningFollower {
 public:
  // The belief of a state not computed.
  static constexpr double kNoBelief = -1.0;

  CNode();

  // Binds the object to its network and engine node; every belief not computed.
  void bind(CNetwork* owner, bn::NetNode* node);
  // The engine node is gone: remembers the names for error 120.
  void unbind();
  bn::NetNode* engineNode() const { return node_; }
  CNetwork* network() const { return owner_; }

  HRESULT get_Name(std::string* name) const override;
  // A name another node of the network has is error 108.
  HRESULT put_Name(std::string_view name);
  HRESULT get_StateLabel(int32_t index, std::string* label) const;
  // A label another state of the node has is error 119.
  HRESULT put_StateLabel(int32_t index, std::string_view label);
  HRESULT get_NumberOfStates(int32_t* count) const;
  HRESULT get_Owner(std::shared_ptr<CNetwork>* owner) const;
  HRESULT get_EvidenceState(int32_t* index) const;
  HRESULT put_EvidenceState(int32_t index);
  HRESULT get_IsEvidence(bool* evidence) const;
  HRESULT get_Parents(std::shared_ptr<CNodeCollection>* out) const;
  HRESULT get_Children(std::shared_ptr<CNodeCollection>* out) const;
  HRESULT get_CPT(std::shared_ptr<CCPTable>* out);
  HRESULT get_Belief(int32_t index, double* belief) const;
  HRESULT put_Belief(int32_t index, double belief);
  HRESULT AddState(std::string_view label);
  HRESULT RemoveState(int32_t index);
  HRESULT ClearEvidence();
  HRESULT get_Type(int32_t* type) const;
  HRESULT put_Type(int32_t type);
  HRESULT get_PosX(int32_t* x) const;
  HRESULT put_PosX(int32_t x);
  HRESULT get_PosY(int32_t* y) const;
  HRESULT put_PosY(int32_t y);
  HRESULT ClearBelief();
  HRESULT get_SizeW(int32_t* w) const;
  HRESULT put_SizeW(int32_t w);
  HRESULT get_SizeH(int32_t* h) const;
  HRESULT put_SizeH(int32_t h);
  // The last state with that label; -1 when none.
  HRESULT get_StateIndex(std::string_view label, int32_t* index) const;

  // Learning the table from a data file through the learning library
  // (NodeLearning.cpp).  While LearnCPT runs, LearningProcRate gives the
  // run's progress and QuitLearning stops it; otherwise 0 and nothing.
  HRESULT LearnCPT(std::string_view fileName);
  // What the last LearnCPT read: the information value and the criterion
  // code (0 aic, 1 bic, 2 chm).
  double infoValue() const { return infoValue_; }
  int32_t criterionCode() const { return criterionCode_; }

  // S_OK while bound; else error 120 under class cls.
  HRESULT checkBound(const ComClass& cls) const;
  // checkBound, then E_FAIL "network is busy." while the network propagates.
  HRESULT checkChangeable(const ComClass& cls) const;

 protected:
  AttributeMap* attributeMap() override;
  HRESULT checkAccess(bool change) override;

 private:
  using ComObject::fail;
  void addMembers();
  HRESULT related(bool parents, std::shared_ptr<CNodeCollection>* out) const;
  HRESULT stateOutOfBounds(int32_t index) const;
  // Refuses (E_INVALIDARG) a name or label a network file cannot hold.
  HRESULT checkWritable(std::string_view text) const;
  // One of the two numbers of the attribute key ("(a, b)"), 0 when absent or
  // not in that form.
  int32_t pairPart(const char* key, int part) const;
  HRESULT putPairPart(const char* key, int part, int32_t value);
  void resetBeliefs();
  void addLearningMembers();
  // The criterion code of the table's first "info_" key; without a known
  // one, that of the network's "info_type", else 2.
  int32_t tableCriterion() const;

  CNetwork* owner_ = nullptr;      // alive while this object is bound
  bn::NetNode* node_ = nullptr;
  std::vector<double> belief_;
  std::string goneName_, goneNetwork_;
  double infoValue_ = 0.0;
  int32_t criterionCode_ = 2;
};

}  // namespace cvapi
