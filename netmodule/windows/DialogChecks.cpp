/*
 * Tests what the user entered in the project and link dialogs against the network and turns
 * accepted rows into attribute arrays. A check returns silently when its input passes; otherwise
 * it leaves through fail, so its callers have no result to test. Nodes are looked up by name
 * through the engine at the time of the check, and nothing is kept between calls.
 */
#include "netmodule/windows/DialogChecks.h"

#include <memory>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "platform/automation/Variant.h"

namespace cvmodule {
namespace {

constexpr int kMsgNoNodeName = 104;        // "ノード名が入力されていません"
constexpr int kMsgNoSuchNode = 107;        // "存在しないノードが指定されました"
constexpr int kMsgNoProjectName = 112;     // "プロジェクト名が指定されていません"
constexpr int kMsgSameNode = 115;          // "同一のノードが指定されています"
constexpr int kMsgLinkExists = 1132;       // "指定したリンクは既に存在しています"

// Does not return, so the code after a test may rely on it: checkLinkNodes dereferences its nodes
// on that ground.
[[noreturn]] void fail(int message) { modCVError::raiseAppError(2, loadResString(message), ""); }

// The node of that name; a name the engine does not know gives none.
std::shared_ptr<cvapi::CNode> lookup(cvapi::CNetwork* net, const std::string& name) {
  if (!net) return nullptr;
  std::shared_ptr<cvapi::CNode> node;
  // An unknown name is an ordinary answer here, so the failure becomes null and its error
  // information is taken instead of raised.
  if (cvapi::failed(net->get_Node(automation::Variant(name), &node))) {
    cvapi::takeErrorInfo();
    return nullptr;
  }
  return node;
}

// Looks at direct children, so it sees links in one direction; checkLinkNodes asks once from each
// end.
bool hasChildNamed(cvapi::CNode& node, const std::string& name) {
  std::shared_ptr<cvapi::CNodeCollection> children;
  toolbox::checked(node.get_Children(&children));
  for (const auto& child : toolbox::nodesOf(*children))
    if (toolbox::nameOf(*child) == name) return true;
  return false;
}

}  // namespace

bool isWorkbenchMode(int32_t appMode) {
  return appMode == kAppModeLearningNode || appMode == kAppModeInferenceNode;
}

NetworkPtr activeNetwork() {
  clsPrjManager* manager = modSingleton::getSystem().PrjManager();
  // Either step may give nothing: no manager, or a manager without an active project.
  const ProjectPtr prj = manager ? manager->ActivePrj() : nullptr;
  return prj ? prj->Network() : nullptr;
}

std::vector<std::string> nodeNames(const NetworkPtr& net) {
  std::vector<std::string> names;
  if (!net) return names;
  for (const auto& node : toolbox::nodesOf(*net)) names.push_back(toolbox::nameOf(*node));
  return names;
}

void checkProjectName(const std::string& name) {
  if (name.empty()) fail(kMsgNoProjectName);
}

void checkLinkNodes(cvapi::CNetwork* net, const std::string& from, const std::string& to, bool connect) {
  if (from.empty() || to.empty()) fail(kMsgNoNodeName);
  const auto fromNode = lookup(net, from);
  const auto toNode = lookup(net, to);
  if (!fromNode || !toNode) fail(kMsgNoSuchNode);
  // Comes after the lookup, so an unknown name given twice is reported as 107 and not as 115.
  if (from == to) fail(kMsgSameNode);
  // Without connect the check ends here, and whether the two nodes are linked at all is left
  // untested.
  if (!connect) return;
  if (hasChildNamed(*fromNode, to) || hasChildNamed(*toNode, from)) fail(kMsgLinkExists);
}

void checkNodeSelection(const std::vector<std::string>& names) {
  if (names.empty()) fail(kMsgNoNodeName);
}

// A row with just a key or just a value is dropped without an error.
KeyValueRows filledRows(const KeyValueRows& rows) {
  KeyValueRows out;
  for (const auto& row : rows)
    if (!row.first.empty() && !row.second.empty()) out.push_back(row);
  return out;
}

StringArray2D attributeArray(const KeyValueRows& pairs) {
  // The bounds are inclusive: two pairs give columns 0 to 1, and no pairs give an upper bound of
  // -1.
  StringArray2D array(0, 1, 0, static_cast<int32_t>(pairs.size()) - 1);
  for (size_t i = 0; i < pairs.size(); ++i) {
    array.at(0, static_cast<int32_t>(i)) = pairs[i].first;
    array.at(1, static_cast<int32_t>(i)) = pairs[i].second;
  }
  return array;
}

StringArray2D projectAttributes(const std::string& description, const KeyValueRows& rows) {
  KeyValueRows pairs;
  // A grid row that also has the key "description" is not merged with this one; both end up in the
  // array.
  if (!description.empty()) pairs.emplace_back("description", description);
  for (auto& row : filledRows(rows)) pairs.push_back(std::move(row));
  return attributeArray(pairs);
}

}  // namespace cvmodule
