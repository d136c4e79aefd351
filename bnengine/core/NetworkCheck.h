#pragma once
// What a network must be to be written and read back: every name once, links
// without a cycle, every table within the table budget, every cell a finite
// probability and every row summing to 1.  The file writer refuses what the
// file reader refuses through these same checks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace bn {

class BayesianNet;
class NetNode;

// The most cells one table may hold (4 GiB of doubles): the memory budget of
// a table, and of one clique table of exact inference.
inline constexpr std::uint64_t kMostTableCells = std::uint64_t{1} << 29;

// Rows of a table sum to 1 within this tolerance: tables written with 15
// significant digits and published networks rounded to a few digits fit.
inline constexpr double kRowSumTolerance = 1e-6;

// The cells of a table of `states` states under parents with these state
// counts; none when the count passes kMostTableCells (overflow included).
std::optional<std::uint64_t> tableCells(std::uint64_t states, std::span<const int> parentStateCounts);

// The refusal of a table beyond the budget, naming its node.
std::string tableTooLargeText(const std::string& nodeName);

// Whether `to`'s table stays within the budget once `from` is its parent.
bool linkFits(const NetNode& from, const NetNode& to);

// A finite number in [0, 1]: what one table cell may hold (besides the unset
// mark of a cell not filled yet).
bool isProbability(double value);

// A row of a table whose cells are all set and do not sum to 1.
struct UnnormalisedRow {
  const NetNode* node = nullptr;
  int row = 0;  // configuration number, from 0
  double sum = 0.0;
};

// The first such row, nodes in network order and rows in table order; none
// when every complete row sums to 1 within kRowSumTolerance.
// The first complete row of the node's table not summing to 1, as (row
// counted from 0, its sum).
std::optional<std::pair<int, double>> unnormalisedRow(const NetNode& node);

// The refusal of a node holding one state label twice; empty when none is.
std::string stateLabelFault(const NetNode& node);

std::optional<UnnormalisedRow> firstUnnormalisedRow(const BayesianNet& net);

// The refusal text of the node's table (beyond the budget, a cell that is no
// probability, a row not summing to 1); empty when the table is sound.
std::string tableFault(const NetNode& node);

// The description of the first table of the network, in network order,
// holding a cell not set yet (naming its node and row); empty when every cell
// is set.  Such a network has no beliefs to give.
std::string unsetTableText(const BayesianNet& net);

// The refusal text of the whole network: a name or label a file cannot hold,
// a name used twice, a cycle, or the first table fault; empty when the
// network can be written and read back.
std::string networkFault(const BayesianNet& net);

// The first character of a name or label that a network file cannot hold
// as it is: a control character (CR, LF and tab included: the file would give
// back another text), a noncharacter, or bytes that are not UTF-8; described
// as "U+XXXX" or "byte 0xXX".  Empty when the text can be written and read back.
std::string unwritableCharacter(std::string_view text);
// The text with every such character shown as <U+XXXX> (or <0xXX>).
std::string printableText(std::string_view text);
// The refusal of a name or label of the node (or of the network, when node
// is empty) holding such a character.
std::string unwritableNameText(const std::string& owner, bool isNode, std::string_view text);
// The first character a network file cannot give back at all: a control
// character other than tab and line feed (XML refuses them; a carriage
// return reads back as a line feed), a noncharacter, or bytes that are not
// UTF-8.  The automation classes refuse the wider set above (tab and line
// feed too); the engine's own classes refuse these.
std::string unholdableCharacter(std::string_view text);
// The refusal of a name or label holding such a character.
std::string unholdableNameText(const std::string& owner, bool isNode, std::string_view text);
// Throws std::invalid_argument with unholdableNameText when the text holds
// such a character: the engine's setters of names and labels refuse it.
void requireWritable(const std::string& owner, bool isNode, std::string_view text);
// The refusal of the first name or label of the network a file cannot give
// back: its own name, then each node's name and its labels in network
// order; empty when there is none.
std::string nameFault(const BayesianNet& net);

// The refusal of a network whose links close a cycle through the node.
std::string cycleText(const std::string& nodeName);

// The first node found on a cycle of links; none when the links are acyclic.
const NetNode* nodeOnCycle(const BayesianNet& net);

}  // namespace bn
