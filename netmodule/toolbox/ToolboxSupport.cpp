/*
 * Wraps the engine's result-code interface so that the toolbox can work with return values and
 * exceptions. Each engine call passes through one check that turns a failed result into an
 * exception, and the node and attribute helpers copy engine collections into plain vectors on top
 * of it. The remaining functions write, read and delete the toolbox's files; writing and reading
 * throw on failure, deleting does not.
 */
#include "netmodule/toolbox/ToolboxSupport.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "bnengine/com/AttributeCollection.h"
#include "bnengine/com/AttributeOwner.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/settings/modCVError.h"
#include "platform/Encoding.h"
#include "platform/automation/Object.h"

namespace cvmodule::toolbox {

void checked(cvapi::HRESULT hr) {
  if (cvapi::succeeded(hr)) return;
  // The error information is fetched only after a failure, and directly after the call it belongs
  // to. If the engine left none, a general text stands in.
  std::optional<cvapi::ErrorInfo> info = cvapi::takeErrorInfo();
  throw automation::Error(hr, info ? info->description : "engine call failed");
}

std::vector<std::shared_ptr<cvapi::CNode>> nodesOf(cvapi::CNodeCollection& nodes) {
  int32_t count = 0;
  checked(nodes.get_Count(&count));
  std::vector<std::shared_ptr<cvapi::CNode>> out;
  // Engine collections count from 1 to Count inclusive, unlike the state indexes, which callers
  // run from 0.
  for (int32_t i = 1; i <= count; ++i) {
    std::shared_ptr<cvapi::INode> item;
    checked(nodes.Item(i, &item));
    auto node = std::dynamic_pointer_cast<cvapi::CNode>(item);
    // An item of another class fails the whole call; no shortened list is returned.
    if (!node) throw automation::Error(automation::kTypeMismatch, "not a node of the engine");
    out.push_back(std::move(node));
  }
  return out;
}

std::vector<std::shared_ptr<cvapi::CNode>> nodesOf(cvapi::CNetwork& network) {
  std::shared_ptr<cvapi::CNodeCollection> nodes;
  checked(network.get_Nodes(&nodes));
  return nodesOf(*nodes);
}

std::vector<std::shared_ptr<cvapi::CNode>> parentsOf(cvapi::CNode& node) {
  std::shared_ptr<cvapi::CNodeCollection> parents;
  checked(node.get_Parents(&parents));
  return nodesOf(*parents);
}

std::string nameOf(const cvapi::CNode& node) {
  std::string name;
  checked(node.get_Name(&name));
  return name;
}

int32_t stateCount(const cvapi::CNode& node) {
  int32_t count = 0;
  checked(node.get_NumberOfStates(&count));
  return count;
}

std::string stateLabel(const cvapi::CNode& node, int32_t index) {
  std::string label;
  checked(node.get_StateLabel(index, &label));
  return label;
}

std::vector<std::pair<std::string, std::string>> attributesOf(cvapi::AttributeOwner& owner) {
  std::shared_ptr<cvapi::CAttributeCollection> items;
  checked(owner.get_Attributes(&items));
  int32_t count = 0;
  checked(items->get_Count(&count));
  std::vector<std::pair<std::string, std::string>> out;
  for (int32_t i = 1; i <= count; ++i) {
    std::shared_ptr<cvapi::CAttribute> item;
    checked(items->Item(i, &item));
    // An empty item is left out, so the result can be shorter than the engine's count.
    if (item) out.emplace_back(item->key(), item->value());
  }
  return out;
}

void refuseName(const std::string& name) {
  // The function is declared as not returning, which holds only as long as raiseAppError always
  // throws.
  modCVError::raiseAppError(3, name + "には使用できない文字が含まれています", "");
}

void writeText(const std::string& path, const std::string& text) {
  if (!platform::writeFileBytes(path, text)) throw std::runtime_error(path + ": cannot be written");
}

std::vector<std::string> readLines(const std::string& path, size_t most) {
  // Binary mode keeps the line ends as stored on every platform, so the CR is taken off by hand
  // below.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::vector<std::string> lines;
  std::string line;
  // The limit is tested before reading, so no line beyond it is fetched. A last line without a
  // line end still counts, and a line end at the close of the file adds no empty line.
  while (lines.size() < most && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

void removeFile(const std::string& path) {
  // With an error code the removal reports failure without throwing, so callers can use it inside
  // a catch block without losing the error they are handling.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace cvmodule::toolbox
