#pragma once
// The automation face of one engine network (coclass Network): its name, the
// file it is saved to, its nodes as Node objects, links, attributes, saving
// and propagation.
//
// Lifetimes: the network keeps one Node object per engine node.  What it
// hands out for a node is a reference that keeps both the Node object and
// the network alive, so a client holding a node holds its network; once no
// client holds either, both go (the network's own references to its Node
// objects make no cycle).  A network must be made as a shared object
// (makeObject, or the class factory).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bnengine/com/AttributeOwner.h"
#include "bnengine/com/ComObject.h"

namespace bn {
class BayesianNet;
class BeliefCollector;
class InferenceRun;
class NetNode;
}  // namespace bn

namespace cvapi {

class CNode;
class CNodeCollection;
class INode;

// The description of a member that would change a network during its
// propagation, and of a repeated propagation that was stopped.
inline constexpr std::string_view kNetworkBusyText = "network is busy.";
inline constexpr std::string_view kPropagationStoppedText = "propagation was stopped.";
// A run that ended without beliefs to give.
inline constexpr std::string_view kNoBeliefsText = "propagation gave no beliefs.";

class CNetwork : public ComObject, public AttributeOwner {
 public:
  CNetwork();
  ~CNetwork();

  HRESULT get_Name(std::string* name) const;
  HRESULT put_Name(std::string_view name);
  HRESULT get_FileName(std::string* name) const;
  HRESULT put_FileName(std::string_view name);
  // A new list of the nodes, in the engine network's order.
  HRESULT get_Nodes(std::shared_ptr<CNodeCollection>* out);
  // A node with two states; type other than 0, 1, 2 is 0; subType is unused.
  HRESULT AddNode(std::string_view name, int32_t type, int32_t subType, std::shared_ptr<CNode>* out);
  // index: a 16- or 32-bit integer 1 to NumberOfNodes, or a node name.
  HRESULT get_Node(const automation::Variant& index, std::shared_ptr<CNode>* out);
  HRESULT get_NumberOfNodes(int32_t* count) const;
  HRESULT RemoveNode(const std::shared_ptr<INode>& node);
  HRESULT ConnectNodes(const std::shared_ptr<INode>& from, const std::shared_ptr<INode>& to);
  HRESULT DisconnectNodes(const std::shared_ptr<INode>& from, const std::shared_ptr<INode>& to);
  HRESULT ReOrderNodes(int32_t type);
  HRESULT SaveToFile(int32_t format, const automation::Variant& fileName = {});

  // Propagation (NetworkPropagation.cpp).  Propagate and RepeatedPropagation
  // give S_FALSE with error information when the algorithm remarks on its
  // result (a chain that may not have mixed).
  HRESULT PropagationInit();
  HRESULT Propagate(int32_t method, const automation::Variant& param);
  HRESULT QuitPropagation();
  HRESULT get_PropagationProcRate(int32_t* rate) const;
  HRESULT RepeatedPropagation(int32_t method, const automation::Variant& param, std::string_view evidenceFile,
                              std::string_view beliefFile, const automation::Variant& mapFile = {},
                              const automation::Variant& hiddenTexts = {});

  // Holds the given engine network in place of the one held so far and
  // makes a Node object for each of its nodes (the System's loading).
  HRESULT attach(std::unique_ptr<bn::BayesianNet> network);

  bn::BayesianNet& engine() { return *net_; }
  // True while Propagate or RepeatedPropagation runs.
  bool busy() const { return busy_; }
  // Error E_FAIL "network is busy." under class cls when busy, else S_OK.
  HRESULT checkIdle(const ComClass& cls) const;
  // The rate of a run at progress p (0 to 100) after `done` of `total`
  // hundredths of a repeated propagation (total 0: a single run).
  static int32_t procRate(int32_t p, int64_t done, int64_t total);

  // What a client gets for one of this network's Node objects.
  std::shared_ptr<CNode> handOut(const std::shared_ptr<CNode>& node);
  std::shared_ptr<CNetwork> self();

 protected:
  AttributeMap* attributeMap() override;
  HRESULT checkAccess(bool change) override;

 private:
  using ComObject::fail;
  void addMembers();
  // Makes and binds a Node object for node and appends it to the list.
  HRESULT bindNode(bn::NetNode* node, std::shared_ptr<CNode>* out);
  // The Node object of this network bound to node, or null.
  std::shared_ptr<CNode> nodeOf(const bn::NetNode* node) const;
  // The engine node of a client's node, named and checked to be this
  // network's (error 120 otherwise).
  HRESULT ownNode(const std::shared_ptr<INode>& node, std::shared_ptr<CNode>* own);
  HRESULT nodeNotFound(std::string_view name) const;
  // Puts the collector's beliefs into the Node objects' caches.
  void copyBeliefs(const bn::BeliefCollector& beliefs);

  std::unique_ptr<bn::BayesianNet> net_;
  bn::InferenceRun* run_ = nullptr;  // the run under way
  bool busy_ = false;
  bool quitAsked_ = false;           // QuitPropagation reached the run under way
  int64_t repetitionTotal_ = 0;      // hundredths of the rows of a repeated run
  int64_t repetitionDone_ = 0;
  std::string fileName_;
  std::vector<std::shared_ptr<CNode>> nodes_;

  friend class PropagationScope;
};

}  // namespace cvapi
