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

inline std::vector<std::string> stateLabels(CNode& n) {
  int32_t count = 0;
  n.get_NumberOfStates(&count);
  std::vector<std::string> out(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) n.get_StateLabel(i, &out[static_cast<size_t>(i)]);
  return out;
}

// The names of the network's nodes, in its order.
inline std::vector<std::string> nodeNames(CNetwork& net) {
  std::shared_ptr<CNodeCollection> nodes;
  net.get_Nodes(&nodes);
  std::vector<std::string> out;
  for (const auto& item : nodes->items()) {
    std::string name;
    std::static_pointer_cast<CNode>(item)->get_Name(&name);
    out.push_back(name);
  }
  return out;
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

// The file text of a network of two-state nodes with uniform tables and the
// links given (from, to), cycles included: the engine's writer refuses a
// cycle, so a test that needs such a file writes this text.
inline std::string networkText(const std::string& name, const std::vector<std::string>& nodes,
                               const std::vector<std::pair<std::string, std::string>>& links) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>" + name +
                     "</NAME>\n";
  for (const std::string& n : nodes)
    text += "<VARIABLE TYPE=\"nature\"><NAME>" + n + "</NAME><OUTCOME>s0</OUTCOME><OUTCOME>s1</OUTCOME></VARIABLE>\n";
  for (const std::string& n : nodes) {
    text += "<DEFINITION><FOR>" + n + "</FOR>";
    std::size_t rows = 1;
    for (const auto& [from, to] : links)
      if (to == n) {
        text += "<GIVEN>" + from + "</GIVEN>";
        rows *= 2;
      }
    text += "<TABLE>";
    for (std::size_t r = 0; r < rows; ++r) text += "0.5 0.5 ";
    text += "</TABLE></DEFINITION>\n";
  }
  return text + "</NETWORK></BIF>\n";
}

}  // namespace cvapi::test
