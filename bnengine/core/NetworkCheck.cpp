/*
 * Decides whether a network's names, structure and tables are acceptable, and words the reason
 * when they are not. Most checks return an empty text or no value when all is well and stop at the
 * first fault; requireWritable throws instead. The text checks share one UTF-8 decoder, and
 * networkFault chains the separate checks from names to tables.
 */
#include "bnengine/core/NetworkCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/TextUtil.h"

namespace bn {

namespace {

std::string quoted(const NetNode& node) { return "Node \"" + node.name() + "\""; }

}  // namespace

// Multiplies the states by each parent's count: 3 states with parents of 2 and 4 give 3, 6, then
// 24 cells. No value means the budget is exceeded.
std::optional<std::uint64_t> tableCells(std::uint64_t states, std::span<const int> parentStateCounts) {
  std::uint64_t cells = states;
  if (cells > kMostTableCells) return std::nullopt;
  for (int count : parentStateCounts) {
    // A parent without states leaves the size as it is; multiplying by it would give 0 cells and
    // hide an oversized table.
    if (count <= 0) continue;
    // Both factors are within the budget (2^29), so the product cannot wrap.
    cells *= static_cast<std::uint64_t>(count);
    if (cells > kMostTableCells) return std::nullopt;
  }
  return cells;
}

std::string tableTooLargeText(const std::string& nodeName) {
  return "Node \"" + nodeName + "\"'s CPT table would hold more than " + std::to_string(kMostTableCells) +
         " cells, beyond the memory budget of a table.";
}

// Sizes the table as if the link were already made, so connect can refuse before any layout takes
// place.
bool linkFits(const NetNode& from, const NetNode& to) {
  std::vector<int> counts;
  for (const NetNode* p : to.parents()) counts.push_back(p->states().stateCount());
  counts.push_back(from.states().stateCount());
  // The clamp matters because a negative count cast to unsigned would become huge.
  return tableCells(static_cast<std::uint64_t>(std::max(to.states().stateCount(), 0)), counts).has_value();
}

// NaN fails both comparisons and so is not a probability.
bool isProbability(double value) { return value >= 0.0 && value <= 1.0; }

// Returns the zero-based row and its sum. A row with an unset cell is skipped, as its sum means
// nothing yet.
std::optional<std::pair<int, double>> unnormalisedRow(const NetNode& node) {
  const std::span<const double> values = node.table().data();
  // At least 1, or a table with no states would keep the row loop at offset 0 forever.
  const std::size_t states = static_cast<std::size_t>(std::max(node.table().stateCount(), 1));
  for (std::size_t row = 0; row * states < values.size(); ++row) {
    double sum = 0.0;
    bool complete = true;
    for (std::size_t s = 0; s < states && row * states + s < values.size(); ++s) {
      const double v = values[row * states + s];
      if (v == ProbTable::kUnset) complete = false;
      else sum += v;
    }
    // Written as a negated comparison so that a NaN sum is reported too.
    if (complete && !(std::fabs(sum - 1.0) <= kRowSumTolerance)) return std::pair{static_cast<int>(row), sum};
  }
  return std::nullopt;
}


std::optional<UnnormalisedRow> firstUnnormalisedRow(const BayesianNet& net) {
  for (const NetNode* node : net.nodes())
    if (auto bad = unnormalisedRow(*node)) return UnnormalisedRow{node, bad->first, bad->second};
  return std::nullopt;
}

// Cells are tested before rows because a row can sum to 1 with bad cells, such as 1.5 and -0.5.
// The row number in the text counts from 1.
std::string tableFault(const NetNode& node) {
  const ProbTable& table = node.table();
  if (table.oversize()) return tableTooLargeText(node.name());
  // The engine's unset mark (-1, the cells of a table not filled yet) is
  // written as it is and read back; a row holding it is not summed.
  for (double v : table.data())
    if (v != ProbTable::kUnset && !isProbability(v))
      return quoted(node) + "'s CPT table holds " + doubleToString(v) + ", which is not a probability.";
  if (auto bad = unnormalisedRow(node))
    return quoted(node) + "'s CPT table row " + std::to_string(bad->first + 1) + " sums to " + doubleToString(bad->second) +
           ", not 1.";
  return {};
}

namespace {

// The code point at text[at] and its length in bytes; length 0 for bytes that
// are not UTF-8 (overlong forms and surrogates included).
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t at) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0, least = 0;
  // The lead byte gives the length and the smallest code that needs it. A continuation byte in
  // lead position matches none of the three patterns and ends as length 0.
  if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, least = 0x10000;
  else return {0, 0};
  // Keeps the loop below from reading past the end of a truncated sequence.
  if (at + length > text.size()) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
    // Each byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives 0xE9.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // C0 80 decodes to 0, below the least value 0x80, and is refused as overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

// Wider than unholdable: it also picks tab, line feed, 0x7F and the range 0x80 to 0x9F, so
// printableText makes those visible.
bool unwritable(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

// What a network file cannot give back: a control character other than tab
// and line feed (XML refuses them, and a carriage return reads back as a
// line feed) or a noncharacter.
bool unholdable(char32_t c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF; }

std::string codeText(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// printableText cuts off the first five characters, the word and its space, so that prefix must
// keep its length.
std::string byteText(unsigned char b) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "byte 0x%02X", b);
  return buf;
}

// The first character of the text that `bad` picks, or bytes that are not
// UTF-8, described; empty when there is none.
std::string firstOf(std::string_view text, bool (*bad)(char32_t)) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [code, length] = decodeUtf8(text, at);
    if (length == 0) return byteText(static_cast<unsigned char>(text[at]));
    if (bad(code)) return codeText(code);
    at += length;
  }
  return {};
}

}  // namespace

std::string unwritableCharacter(std::string_view text) { return firstOf(text, unwritable); }

std::string unholdableCharacter(std::string_view text) { return firstOf(text, unholdable); }

std::string printableText(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto [code, length] = decodeUtf8(text, at);
    if (length == 0) {
      out += "<" + byteText(static_cast<unsigned char>(text[at])).substr(5) + ">";
      // Only one byte is skipped, so decoding resumes at the next: C3 41 comes out as a bracketed
      // 0xC3 followed by A.
      ++at;
      continue;
    }
    if (unwritable(code)) out += "<" + codeText(code) + ">";
    else out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

namespace {

// The owner is escaped as well, since it may be the very text being refused, as in the
// constructors.
std::string nameText(const std::string& owner, bool isNode, std::string_view text, const std::string& character) {
  return std::string(isNode ? "Node" : "Network") + " \"" + printableText(owner) + "\": the text \"" +
         printableText(text) + "\" holds " + character + ", which a network file cannot hold.";
}

}  // namespace

std::string unwritableNameText(const std::string& owner, bool isNode, std::string_view text) {
  return nameText(owner, isNode, text, unwritableCharacter(text));
}

std::string unholdableNameText(const std::string& owner, bool isNode, std::string_view text) {
  return nameText(owner, isNode, text, unholdableCharacter(text));
}

// Uses the narrower test, so a tab or line feed in a name is accepted.
void requireWritable(const std::string& owner, bool isNode, std::string_view text) {
  if (!unholdableCharacter(text).empty()) throw std::invalid_argument(unholdableNameText(owner, isNode, text));
}

// A bad label is reported under its node's name, a bad network name under itself.
std::string nameFault(const BayesianNet& net) {
  if (!unholdableCharacter(net.name()).empty()) return unholdableNameText(net.name(), false, net.name());
  for (const NetNode* node : net.nodes()) {
    if (!unholdableCharacter(node->name()).empty()) return unholdableNameText(node->name(), true, node->name());
    for (const std::string& label : node->states().labels())
      if (!unholdableCharacter(label).empty()) return unholdableNameText(node->name(), true, label);
  }
  return {};
}

std::string unsetTableText(const BayesianNet& net) {
  for (const NetNode* node : net.nodes()) {
    const ProbTable& table = node->table();
    if (table.oversize()) return tableTooLargeText(node->name());
    const std::span<const double> cells = table.data();
    const std::size_t states = static_cast<std::size_t>(std::max(table.stateCount(), 1));
    // Cells are stored row by row, so with 2 states cell 5 is reported as row 5 / 2 + 1 = 3.
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i] == ProbTable::kUnset)
        return quoted(*node) + "'s CPT table has cells that are not set (row " + std::to_string(i / states + 1) + ").";
  }
  return {};
}

std::string cycleText(const std::string& nodeName) {
  return "network has a cycle through node \"" + nodeName + "\".";
}

const NetNode* nodeOnCycle(const BayesianNet& net) {
  // Nodes whose parents are all placed are placed in turn; what is left
  // lies on a cycle or below one.  The first node left whose parents are all
  // left too lies on the cycle itself.
  const std::vector<NetNode*> nodes = net.nodes();
  std::map<const NetNode*, int> waiting;
  std::vector<const NetNode*> ready;
  for (const NetNode* n : nodes) {
    const int parents = static_cast<int>(n->parents().size());
    waiting[n] = parents;
    if (parents == 0) ready.push_back(n);
  }
  while (!ready.empty()) {
    const NetNode* n = ready.back();
    ready.pop_back();
    // A child becomes ready when its last waiting parent is placed; nodes on a cycle never reach
    // 0.
    for (const NetNode* c : n->children())
      if (--waiting[c] == 0) ready.push_back(c);
  }
  // Walking up from a node left always reaches a cycle: follow parents left.
  for (const NetNode* n : nodes) {
    if (waiting[n] == 0) continue;
    std::set<const NetNode*> seen;
    const NetNode* at = n;
    // Stops at the first node met twice, which must be on the cycle. With B and C linked both ways
    // and D below C, starting at D visits D, C, B, then C again, and C is returned.
    while (seen.insert(at).second) {
      for (const NetNode* p : at->parents())
        if (waiting[p] > 0) {
          at = p;
          break;
        }
    }
    return at;
  }
  return nullptr;
}

std::string stateLabelFault(const NetNode& node) {
  std::set<std::string> labels;
  for (int i = 0; i < node.states().stateCount(); ++i)
    if (!labels.insert(node.states().stateLabel(i)).second)
      return "VARIABLE \"" + node.name() + "\" has the state \"" + node.states().stateLabel(i) + "\" twice.";
  return {};
}

// Names come first because the later messages quote them unescaped. The tables, whose every cell
// may be read, come last.
std::string networkFault(const BayesianNet& net) {
  if (std::string fault = nameFault(net); !fault.empty()) return fault;
  // addNode refuses a duplicate name but renaming a node does not, so uniqueness is checked again
  // here.
  std::set<std::string> names;
  for (const NetNode* node : net.nodes())
    if (!names.insert(node->name()).second) return "VARIABLE \"" + node->name() + "\" is defined twice.";
  for (const NetNode* node : net.nodes())
    if (std::string fault = stateLabelFault(*node); !fault.empty()) return fault;
  if (const NetNode* n = nodeOnCycle(net)) return cycleText(n->name());
  for (const NetNode* node : net.nodes())
    if (std::string fault = tableFault(*node); !fault.empty()) return fault;
  return {};
}

}  // namespace bn
