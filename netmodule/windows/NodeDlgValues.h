#pragma once
// The window-free half of the node dialog: the type codes, the default size
// from the settings, the attribute rows shown for a node (with the range
// decorations of a discretised node), the attribute array handed back, and
// the checks made on OK.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netmodule/settings/modSafeArray.h"

namespace cvmodule {

// One row of the attribute grid.
struct NodeAttrRow {
  std::string key;
  std::string value;
  bool operator==(const NodeAttrRow&) const = default;
};

// What the attribute grid shows of a node, and what of the node's stored
// attributes the dialog keeps to hand them back unchanged.
struct NodeAttrRows {
  // The node has an attribute "discrete" (a discretised node).
  bool discrete = false;
  std::string discreteValue;
  // The stored value of the first shown key (its row shows the second
  // boundary with "未満" on a discretised node).
  std::string firstValue;
  std::vector<NodeAttrRow> rows;
};

// The texts the dialog's checks look at.
struct NodeDlgInput {
  std::string name;
  std::string pos[2];
  std::string size[2];
  std::vector<std::string> states;
  // The position texts the bound node gave the read-only boxes; while the
  // boxes still hold them the position checks pass.
  std::optional<std::pair<std::string, std::string>> boundPos;
};

// The first failed check: its string-table message and, for a state name,
// the 1-based row; message 0 when every check passed.
struct NodeDlgFailure {
  int message = 0;
  int stateRow = 0;
};

namespace nodedlg {

inline constexpr const char* kTypeNames[3] = {"Nature", "Decision", "Utility"};
inline constexpr const char* kBelow = "未満";
inline constexpr const char* kOrMore = "以上";

// 0, 1 or 2 for "Nature", "Decision", "Utility"; 0 for any other text.
int32_t typeCode(const std::string& text);
// The type list's text of a code; empty for a code outside 0 to 2.
std::string typeName(int32_t code);

// The size boxes' texts from the setting "size" of section "node": width
// and height joined by ","; "80" and "40" when the setting is empty or not
// two whole numbers that fit the boxes.
std::pair<std::string, std::string> sizeTexts(const std::string& setting);

// A box's text as a whole number, a fraction rounded half to even; 0 for a
// text that is no number.
int32_t toInteger(const std::string& text);

// The grid rows of a node's attributes (in the node's order): reserved keys
// left out; on a discretised node the first row shows the second row's
// value with "未満" and the rows after it get "以上".
NodeAttrRows attrRowsOf(const std::vector<std::pair<std::string, std::string>>& attrs);

// A value with one trailing "未満" or else "以上" cut off.
std::string undecorated(const std::string& value);

// The attributes to store, (0, i) key and (1, i) value: "size" "(w,h)",
// "description" when desc is not empty, on a discretised node "discrete"
// as stored, then each grid row with key and value, its decoration cut off
// (the first row of a discretised node gives its own stored value).
StringArray2D resultAttrs(int32_t width, int32_t height, const std::string& desc,
                          const std::vector<NodeAttrRow>& rows, const NodeAttrRows& bound);

// The checks of OK in their order: name (104), name of another node (113,
// nameTaken says whether the network holds another node of that name),
// position (106, 105), size (110, 109), states (111, 120).
NodeDlgFailure checkInput(const NodeDlgInput& input, const std::function<bool(const std::string&)>& nameTaken);

}  // namespace nodedlg
}  // namespace cvmodule
