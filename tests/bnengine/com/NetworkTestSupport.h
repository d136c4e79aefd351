#pragma once
// Small helpers of the network, node and table tests.
#include <memory>
#include <string>
#include <vector>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Enums.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "platform/automation/Variant.h"

namespace cvapi::test {

// The description of the thread's error information ("" when none), taken.
inline std::string errorText() {
  std::optional<ErrorInfo> info = takeErrorInfo();
  return info ? info->description : std::string();
}

inline std::shared_ptr<CNetwork> newNetwork(const std::string& name = "net") {
  std::shared_ptr<CNetwork> net;
  makeObject(&net);
  net->put_Name(name);
  return net;
}

// A network file read by the engine's reader and attached to a new network,
// as the System's loading does.
inline std::shared_ptr<CNetwork> loadNetwork(const std::string& path) {
  auto net = newNetwork();
  std::unique_ptr<bn::BayesianNet> engine = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, path);
  if (!engine || failed(net->attach(std::move(engine)))) return nullptr;
  return net;
}

inline std::shared_ptr<CNode> node(CNetwork& net, const std::string& name) {
  std::shared_ptr<CNode> n;
  net.get_Node(automation::Variant(name), &n);
  return n;
}

inline std::vector<double> arrayData(CNode& node) {
  std::shared_ptr<CCPTable> table;
  automation::SafeArray a;
  if (failed(node.get_CPT(&table)) || failed(table->get_ArrayData(&a))) return {};
  std::vector<double> out;
  for (const automation::Variant& v : a.items) out.push_back(v.toDouble());
  return out;
}

inline HRESULT putArrayData(CNode& node, const std::vector<double>& values) {
  std::shared_ptr<CCPTable> table;
  if (HRESULT hr = node.get_CPT(&table); failed(hr)) return hr;
  return table->put_ArrayData(automation::Variant(automation::makeArray(values)));
}

inline std::vector<double> beliefs(CNode& node) {
  int32_t n = 0;
  node.get_NumberOfStates(&n);
  std::vector<double> out(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) node.get_Belief(i, &out[static_cast<size_t>(i)]);
  return out;
}

}  // namespace cvapi::test
