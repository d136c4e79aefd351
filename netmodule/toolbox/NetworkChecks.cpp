// Checks of a network against a data table and of its probability tables.
#include <cmath>
#include <exception>

#include "bnengine/com/CPTable.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/System.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/automation/Variant.h"

namespace cvmodule::modKBXUtil {

namespace {

// A column of a CPT counts as normalised from this sum on; sums above 1
// pass.
constexpr double kLeastColumnSum = 1.0 - 1e-9;

// The function-local static is built on first use, so the question can be set or read at any point
// of start-up. It is empty until setNormalizeQuestion fills it.
NormalizeQuestion& normalizeQuestion() {
  static NormalizeQuestion question;
  return question;
}

bool isNormalized(cvapi::CNode& node) {
  std::shared_ptr<cvapi::CCPTable> cpt;
  toolbox::checked(node.get_CPT(&cpt));
  int32_t rows = 0, cols = 0;
  toolbox::checked(cpt->get_RowSize(&rows));
  toolbox::checked(cpt->get_ColSize(&cols));
  for (int32_t c = 0; c < cols; ++c) {
    double sum = 0.0;
    for (int32_t r = 0; r < rows; ++r) {
      double p = 0;
      toolbox::checked(cpt->get_Data(r, c, &p));
      sum += p;
    }
    if (sum < kLeastColumnSum) return false;
  }
  return true;
}

}  // namespace

bool checkInputColumns(const std::string& tableFile, const std::string& modelFile, const NodeSystemInfo& sysInfo) {
  try {
    std::vector<std::string> names, kinds;
    if (!getColumnKinds(tableFile, sysInfo, names, kinds))
      modCVError::raiseAppError(3, "入力データの列情報が取得できません", "");
    std::shared_ptr<cvapi::CSystem> system;
    toolbox::checked(cvapi::makeObject(&system));
    std::shared_ptr<cvapi::CNetwork> network;
    toolbox::checked(system->LoadNetworkFromFile(modelFile, 0, &network));
    // getNodeRanges shows its own errors and returns what it has, so a failure inside it does not
    // reach the catch blocks below.
    const RangeTable ranges = getNodeRanges(*network);
    // A category node whose every state label is a number (states numbered
    // as published networks have them) takes a number column too: its
    // values are matched with the labels as text.
    const auto labelsAreNumbers = [&](const std::string& node) {
      double value = 0.0;
      for (const RangeRow& r : ranges)
        if (r.node == node && !modUtility::parseNumber(r.label, value)) return false;
      return true;
    };
    std::string lastNode;
    bool any = false;
    for (const RangeRow& row : ranges) {
      // getNodeRanges puts the rows of a node together and gives them one kind, so the first row
      // is enough to judge the node. The flag keeps the first row from being skipped should its
      // name equal the initial lastNode.
      if (any && row.node == lastNode) continue;
      any = true;
      lastNode = row.node;
      const std::string expected = row.kind == "1" ? "カテゴリ" : "数値";
      // The first column with the node's name decides. A node that has no column in the table
      // raises no error here.
      for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != row.node) continue;
        // A category node with the states "1", "2" and "3" accepts a number column, but one with
        // the states "1" and "high" is refused, because "high" does not parse.
        const bool numbered = row.kind == "1" && kinds[i] == "数値" && labelsAreNumbers(row.node);
        if (kinds[i] != expected && !numbered) modCVError::raiseAppError(3, row.node + "の列属性が異なります", "");
        break;
      }
    }
    return true;
  } catch (const AppError&) {
    return false;  // the message stays the last application error
  } catch (...) {
    modCVError::saveErrInfo(std::current_exception());
    return false;
  }
}

// Each node adds at most one entry, the row reported by the engine check with its index raised by
// one. Nodes without an engine node are passed over.
std::vector<UnevenRow> findUnevenRows(cvapi::CNetwork& network) {
  std::vector<UnevenRow> uneven;
  for (const auto& node : toolbox::nodesOf(network))
    if (const bn::NetNode* engineNode = node->engineNode())
      if (auto bad = bn::unnormalisedRow(*engineNode)) uneven.push_back({node, bad->first + 1, bad->second});
  return uneven;
}

void setNormalizeQuestion(NormalizeQuestion question) { normalizeQuestion() = std::move(question); }

// Works in two passes: it first collects the nodes that fail isNormalized, then asks once for all
// of them and normalises. A refusal therefore leaves the network as it was.
bool checkCPTNormalized(cvapi::CNetwork& network, const std::string& saveFile, bool ask) {
  try {
    std::string listText;
    std::vector<std::shared_ptr<cvapi::CNode>> marked;
    for (const auto& node : toolbox::nodesOf(network)) {
      if (isNormalized(*node)) continue;
      listText += toolbox::nameOf(*node) + "\r\n";
      marked.push_back(node);
    }
    if (marked.empty()) return true;
    // If the caller wants the user asked but no question has been set, that counts as a refusal.
    // With ask false the tables are normalised without a question.
    if (ask && !(normalizeQuestion() && normalizeQuestion()(listText))) return false;
    for (const auto& node : marked) {
      std::shared_ptr<cvapi::CCPTable> cpt;
      toolbox::checked(node->get_CPT(&cpt));
      toolbox::checked(cpt->Normalize());
    }
    // The file is written only after something was normalised, since a network with nothing to
    // mend has already returned above.
    if (!saveFile.empty()) toolbox::checked(network.SaveToFile(0, automation::Variant(saveFile)));
    return true;
  } catch (...) {
    // An error midway leaves the nodes treated before it normalised in memory, although the result
    // is false.
    modCVError::saveErrInfo(std::current_exception());
    return false;
  }
}

}  // namespace cvmodule::modKBXUtil
