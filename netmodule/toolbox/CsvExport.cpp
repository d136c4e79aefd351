// The CPT table and the network summary as CSV, and the criterion values of
// the summary.
#include <cctype>
#include <exception>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/RealText.h"
#include "platform/automation/Object.h"
#include "platform/automation/Variant.h"

namespace cvmodule::modKBXUtil {

namespace {

// Its length, 5, is repeated as a number in firstInfoAttribute and getInfoCriterion; a changed
// prefix needs both changed.
constexpr const char* kInfoPrefix = "info_";

// The first CPT attribute whose key begins with "info_"; false when none.
bool firstInfoAttribute(cvapi::CNode& node, std::pair<std::string, std::string>& found) {
  std::shared_ptr<cvapi::CCPTable> cpt;
  toolbox::checked(node.get_CPT(&cpt));
  for (auto& attribute : toolbox::attributesOf(*cpt))
    if (attribute.first.compare(0, 5, kInfoPrefix) == 0) {
      found = std::move(attribute);
      return true;
    }
  return false;
}

std::string upperCase(std::string text) {
  // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
  // of non-ASCII text can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Starting at the end of the list gives the empty product 1, which getParentStride relies on for
// the last parent.
int32_t productOfStates(const std::vector<std::shared_ptr<cvapi::CNode>>& nodes, size_t from) {
  int32_t product = 1;
  for (size_t i = from; i < nodes.size(); ++i) product *= toolbox::stateCount(*nodes[i]);
  return product;
}

// Builds the lines and writes them.  A failure before the first line (a
// refused name) leaves no file, not even an old one; a later one ends the
// lines there, which are written.  Errors are shown.
template <class Build>
bool writeCsv(const std::string& csvFile, Build build) {
  toolbox::TextLines csv;
  std::exception_ptr error;
  try {
    build(csv);
  } catch (...) {
    error = std::current_exception();
    // Empty text is the sign that no line was printed yet. The builders therefore check their
    // names before the first print; a check made later would leave a partial file in place of
    // none.
    if (csv.text().empty()) {
      toolbox::removeFile(csvFile);
      modCVError::showErrInfo(error);
      return false;
    }
  }
  try {
    toolbox::writeText(csvFile, csv.text());
  } catch (...) {
    // An error from building is kept over one from writing, so the user sees the first cause.
    if (!error) error = std::current_exception();
  }
  if (error) modCVError::showErrInfo(error);
  return !error;
}

}  // namespace

std::string getInfoCriterion(cvapi::CNetwork& network, std::shared_ptr<cvapi::CNode>& node) {
  std::string criterion;
  toolbox::checked(network.get_Attribute("info_type", &criterion));
  int32_t count = 0;
  toolbox::checked(network.get_NumberOfNodes(&count));
  if (count < 1) return criterion;
  // An empty node is filled with the network's first one and stays set for the caller.
  if (!node) node = toolbox::nodesOf(network).front();
  std::pair<std::string, std::string> info;
  // A CPT attribute overrides the network's info_type: the key "info_abc" gives "abc".
  if (firstInfoAttribute(*node, info)) criterion = info.first.substr(5);
  return criterion;
}

std::string getInfoCriterion(const std::shared_ptr<cvapi::CNetwork>& network,
                             const std::shared_ptr<cvapi::CNode>& node) {
  // The other overload may assign its node argument, so it gets a copy and the caller's pointer
  // stays as it was.
  std::shared_ptr<cvapi::CNode> target = node;
  return getInfoCriterion(*network, target);
}

double getCPTInfoValue(cvapi::CNode& node) {
  std::pair<std::string, std::string> info;
  firstInfoAttribute(node, info);
  return automation::Variant(info.second).toDouble();  // "" is the type error
}

std::optional<double> findCPTInfoValue(cvapi::CNode& node) {
  std::pair<std::string, std::string> info;
  // This lookup stands outside the try block, so a failed engine call still reaches the caller;
  // only a missing attribute or a text that does not convert gives an empty result.
  if (!firstInfoAttribute(node, info)) return std::nullopt;
  try {
    return automation::Variant(info.second).toDouble();
  } catch (const automation::Error&) {
    return std::nullopt;
  }
}

int32_t countLinks(cvapi::CNetwork& network) {
  int32_t links = 0;
  // Each link is counted once, at its child, as one entry in that node's parent list.
  for (const auto& node : toolbox::nodesOf(network)) links += static_cast<int32_t>(toolbox::parentsOf(*node).size());
  return links;
}

double getModelQuality(cvapi::CNetwork& network) {
  try {
    double quality = 0.0;
    // One node without a usable value fails the whole sum: the error is shown and -99999 returned,
    // so callers must not take that number for a real quality.
    for (const auto& node : toolbox::nodesOf(network)) quality += getCPTInfoValue(*node);
    return quality;
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    return -99999;
  }
}

int32_t countParentConfigs(cvapi::CNodeCollection& parents) {
  const auto nodes = toolbox::nodesOf(parents);
  // No parents gives 0 and not the empty product 1, so a loop over the configurations never runs
  // for a root node; writeCPTCsv handles that case apart.
  return nodes.empty() ? 0 : productOfStates(nodes, 0);
}

// The stride is how many configurations pass before this parent's state changes, with the last
// parent changing fastest. Parents of 2, 3 and 4 states have strides 12, 4 and 1. The parent is
// found by object identity, not by name, and one that is not in the list gives 1.
int32_t getParentStride(cvapi::CNodeCollection& parents, const cvapi::CNode& parent) {
  const auto nodes = toolbox::nodesOf(parents);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].get() == &parent) return productOfStates(nodes, i + 1);
  return 1;
}

bool writeCPTCsv(const std::string& csvFile, cvapi::CNetwork& network) {
  return writeCsv(csvFile, [&](toolbox::TextLines& csv) {
    const auto nodes = toolbox::nodesOf(network);
    // Every name is checked before a line is written.
    for (const auto& node : nodes) {
      checkCsvName(toolbox::nameOf(*node));
      for (int32_t s = 0; s < toolbox::stateCount(*node); ++s) checkCsvName(toolbox::stateLabel(*node, s));
    }
    csv.print("ノード名,状態名,親ノード名,親状態名,条件付き確率");
    for (const auto& node : nodes) {
      const std::string name = toolbox::nameOf(*node);
      std::shared_ptr<cvapi::CNodeCollection> parentList;
      toolbox::checked(node->get_Parents(&parentList));
      const auto parents = toolbox::nodesOf(*parentList);
      std::shared_ptr<cvapi::CCPTable> cpt;
      toolbox::checked(node->get_CPT(&cpt));
      std::string parentNames;
      std::vector<int32_t> strides, counts;
      for (const auto& parent : parents) {
        parentNames += (parentNames.empty() ? "" : "+") + toolbox::nameOf(*parent);
        strides.push_back(getParentStride(*parentList, *parent));
        counts.push_back(toolbox::stateCount(*parent));
      }
      const int32_t configs = countParentConfigs(*parentList);
      for (int32_t s = 0; s < toolbox::stateCount(*node); ++s) {
        const std::string head = name + "," + toolbox::stateLabel(*node, s) + ",";
        double p = 0;
        // A root node has a single column of probabilities, read at configuration 0, and "Nothing"
        // fills both parent fields.
        if (parents.empty()) {
          toolbox::checked(cpt->get_Data(s, 0, &p));
          csv.print(head + "Nothing,Nothing," + platform::realText(p));
          continue;
        }
        for (int32_t c = 0; c < configs; ++c) {
          std::string states;
          // Splits the configuration number into one state per parent. With parents of 2 and 3
          // states the strides are 3 and 1, so c = 5 gives 5 / 3 % 2 = 1 and 5 / 1 % 3 = 2. The
          // order must match the one in parentNames.
          for (size_t i = 0; i < parents.size(); ++i)
            states += (i ? "+" : "") + toolbox::stateLabel(*parents[i], c / strides[i] % counts[i]);
          toolbox::checked(cpt->get_Data(s, c, &p));
          csv.print(head + parentNames + "," + states + "," + platform::realText(p));
        }
      }
    }
  });
}

bool writeSummaryCsv(const std::string& csvFile, cvapi::CNetwork& network) {
  return writeCsv(csvFile, [&](toolbox::TextLines& csv) {
    std::string name;
    toolbox::checked(network.get_Name(&name));
    const auto nodes = toolbox::nodesOf(network);
    // Names are written without quoting, so each one has to pass this check, and before the first
    // print, so that a refusal leaves no file.
    checkCsvName(name);
    for (const auto& node : nodes) checkCsvName(toolbox::nameOf(*node));
    // Left empty on purpose: getInfoCriterion then takes the network's first node.
    std::shared_ptr<cvapi::CNode> first;
    csv.print("Attribute,Value")
        .print("ネットワーク名," + name)
        .print("ノード総数," + std::to_string(nodes.size()))
        .print("リンク総数," + std::to_string(countLinks(network)))
        .print("情報量規準関数," + upperCase(getInfoCriterion(network, first)));
    // getCPTInfoValue throws for a node without a value. The lines then end at the node before it,
    // the quality line is not written, and the shortened file is still saved.
    for (const auto& node : nodes) csv.print(toolbox::nameOf(*node) + "," + platform::realText(getCPTInfoValue(*node)));
    csv.print("モデルの良さ," + platform::realText(getModelQuality(network)));
  });
}

}  // namespace cvmodule::modKBXUtil
