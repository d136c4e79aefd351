/*
 * Finds the criterion by looking first at the table attributes of one node and then at the
 * network's own attribute. Each engine call goes through checkHr, so a failure leaves as an
 * exception and does not fall back to the next source.
 */
#include "netmodule/commands/InfoCriterion.h"

#include "bnengine/com/AttributeCollection.h"
#include "bnengine/com/CPTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/EngineCall.h"

namespace cvmodule::modKBXUtil {
namespace {

constexpr std::string_view kInfoPrefix = "info_";

NodePtr firstNode(cvapi::CNetwork& net) {
  std::shared_ptr<cvapi::CNodeCollection> nodes;
  checkHr(net.get_Nodes(&nodes));
  // Null sends the caller on to the network attribute.
  if (nodes->items().empty()) return nullptr;
  return std::dynamic_pointer_cast<cvapi::CNode>(nodes->items().front());
}

}  // namespace

std::string getInfoCriterion(const NetworkPtr& net, const NodePtr& node) {
  NodePtr target = node ? node : firstNode(*net);
  if (target) {
    std::shared_ptr<cvapi::CCPTable> table;
    checkHr(target->get_CPT(&table));
    std::shared_ptr<cvapi::CAttributeCollection> attributes;
    checkHr(table->get_Attributes(&attributes));
    for (const auto& attribute : attributes->items()) {
      const std::string& key = attribute->key();
      // A key "info_AIC" gives "AIC"; the attribute's value is not looked at.
      if (key.starts_with(kInfoPrefix)) return key.substr(kInfoPrefix.size());
    }
  }
  std::string type;
  checkHr(net->get_Attribute("info_type", &type));
  return type;
}

}  // namespace cvmodule::modKBXUtil
