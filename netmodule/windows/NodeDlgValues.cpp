/*
 * Turns a node's stored attributes into grid texts and back, and checks the dialog's texts before
 * they are kept. attrRowsOf builds the decorated rows and keeps the stored values the grid does
 * not show; resultAttrs needs that same result as bound to restore them. The functions share no
 * state, so what must survive between showing and storing travels in NodeAttrRows. Number parsing
 * is left to modUtility, and the choice of reserved keys to modKBXUtil.
 */
#include "netmodule/windows/NodeDlgValues.h"

#include <cmath>

#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/modKBXUtil.h"

namespace cvmodule::nodedlg {
namespace {

// Message numbers of the checks.
constexpr int kMsgNoName = 104;
constexpr int kMsgNegativePos = 105;
constexpr int kMsgPosNotInteger = 106;
constexpr int kMsgNegativeSize = 109;
constexpr int kMsgSizeNotInteger = 110;
constexpr int kMsgEmptyState = 111;
constexpr int kMsgDuplicateName = 113;
constexpr int kMsgDuplicateState = 120;

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// False for a text that is no number, so callers test isInteger first.
bool belowZero(const std::string& text) {
  double v = 0;
  return modUtility::parseNumber(text, v) && v < 0;
}

}  // namespace

// An unknown text gives 0, the same as "Nature", so the result cannot tell the two apart.
int32_t typeCode(const std::string& text) {
  for (int32_t i = 0; i < 3; ++i)
    if (text == kTypeNames[i]) return i;
  return 0;
}

std::string typeName(int32_t code) { return code >= 0 && code < 3 ? kTypeNames[code] : ""; }

std::pair<std::string, std::string> sizeTexts(const std::string& setting) {
  const size_t comma = setting.find(',');
  if (comma != std::string::npos) {
    const std::string w = trimmed(setting.substr(0, comma));
    const std::string h = trimmed(setting.substr(comma + 1));
    // allDigits rules out signs and fractions. The split is at the first comma, so "80, 40" gives
    // 80 and 40, while "80,40,5" leaves "40,5" as height and falls back to the default.
    if (allDigits(w) && allDigits(h) && modUtility::isInteger(w) && modUtility::isInteger(h)) return {w, h};
  }
  return {"80", "40"};
}

int32_t toInteger(const std::string& text) {
  double v = 0;
  if (!modUtility::parseNumber(text, v)) return 0;
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int32_t>(std::nearbyint(v));
}

NodeAttrRows attrRowsOf(const std::vector<std::pair<std::string, std::string>>& attrs) {
  NodeAttrRows out;
  // Found in a pass of its own, because the row loop below needs the flag even when "discrete"
  // comes late in the attributes.
  for (const auto& [key, value] : attrs) {
    if (key != "discrete") continue;
    out.discrete = true;
    out.discreteValue = value;
    break;
  }
  for (const auto& [key, value] : attrs) {
    if (modKBXUtil::isReservedNodeAttr(key)) continue;
    out.rows.push_back({key, value});
    if (out.rows.size() == 1) out.firstValue = value;
    // Taken while the second value is still bare. On a discretised node, stored 10, 20, 30 show as
    // "20未満", "20以上", "30以上", with 10 kept in firstValue; a lone row keeps its plain value.
    if (out.discrete && out.rows.size() == 2) out.rows[0].value = value + kBelow;
  }
  if (out.discrete)
    for (size_t i = 1; i < out.rows.size(); ++i) out.rows[i].value += kOrMore;
  return out;
}

std::string undecorated(const std::string& value) {
  // Returns at the first matching tail, so a single decoration is cut: "20未満" gives "20".
  for (const std::string tail : {kBelow, kOrMore})
    if (endsWith(value, tail)) return value.substr(0, value.size() - tail.size());
  return value;
}

StringArray2D resultAttrs(int32_t width, int32_t height, const std::string& desc,
                          const std::vector<NodeAttrRow>& rows, const NodeAttrRows& bound) {
  std::vector<NodeAttrRow> out;
  out.push_back({"size", "(" + std::to_string(width) + "," + std::to_string(height) + ")"});
  if (!desc.empty()) out.push_back({"description", desc});
  if (bound.discrete) out.push_back({"discrete", bound.discreteValue});
  for (size_t i = 0; i < rows.size(); ++i) {
    const NodeAttrRow& row = rows[i];
    if (row.key.empty() || row.value.empty()) continue;
    // The first row of a discretised node shows the second boundary; its own
    // bound is the stored one.
    const bool firstBound = bound.discrete && i == 0 && !bound.rows.empty() && row.key == bound.rows[0].key;
    out.push_back({row.key, firstBound ? bound.firstValue : undecorated(row.value)});
  }
  // The bounds are inclusive; the "size" entry above is always there, so the upper one is at least
  // 0.
  StringArray2D array(0, 1, 0, static_cast<int32_t>(out.size()) - 1);
  for (size_t i = 0; i < out.size(); ++i) {
    array.at(0, static_cast<int32_t>(i)) = out[i].key;
    array.at(1, static_cast<int32_t>(i)) = out[i].value;
  }
  return array;
}

NodeDlgFailure checkInput(const NodeDlgInput& input, const std::function<bool(const std::string&)>& nameTaken) {
  if (input.name.empty()) return {kMsgNoName, 0};
  if (nameTaken && nameTaken(input.name)) return {kMsgDuplicateName, 0};
  // Compared as text, so a box rewritten to an equal number in another form is checked again.
  const bool ownPos = input.boundPos && input.boundPos->first == input.pos[0] && input.boundPos->second == input.pos[1];
  if (!ownPos) {
    if (!modUtility::isInteger(input.pos[0]) || !modUtility::isInteger(input.pos[1])) return {kMsgPosNotInteger, 0};
    if (belowZero(input.pos[0]) || belowZero(input.pos[1])) return {kMsgNegativePos, 0};
  }
  if (!modUtility::isInteger(input.size[0]) || !modUtility::isInteger(input.size[1])) return {kMsgSizeNotInteger, 0};
  if (belowZero(input.size[0]) || belowZero(input.size[1])) return {kMsgNegativeSize, 0};
  for (size_t i = 0; i < input.states.size(); ++i) {
    // Rows are judged top down and a duplicate is reported at its later row: "a", "a", "" fails
    // with 120 at row 2 before the empty row 3 is reached.
    const int row = static_cast<int>(i) + 1;
    if (input.states[i].empty()) return {kMsgEmptyState, row};
    for (size_t j = 0; j < i; ++j)
      if (input.states[j] == input.states[i]) return {kMsgDuplicateState, row};
  }
  return {};
}

}  // namespace cvmodule::nodedlg
