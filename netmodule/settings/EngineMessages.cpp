/*
 * Translates English engine messages by matching them against regular expressions. The pattern
 * list is built on the first request, from the engine's message table and then from a fixed list.
 * japaneseEngineText walks it in order; the first pattern that fits the whole text picks the
 * string number, and the captured names and numbers go to formatMsg with that string. userText
 * falls back to the description when no pattern fits.
 */
#include "netmodule/settings/EngineMessages.h"

#include <regex>
#include <vector>

#include "bnengine/com/MessageTable.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

// The Japanese text of the engine's message n is the string n + 5000; the
// other texts the engine and the automation layer raise follow from 5900.
constexpr int kEngineTextBase = 5000;

// The capture groups of english, from left to right, become the arguments for the string numbered
// japanese, so a new entry must keep that order.
struct Pattern {
  std::regex english;
  int japanese;
};

// A text of the engine's message table as a pattern: its "%s" places match
// any text, the rest matches itself.
std::string patternOf(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  std::string out;
  size_t from = 0;
  // "Node %s (row %s)" becomes "Node (.+) \(row (.+)\)": the fixed pieces are escaped one by one,
  // so their brackets and dots stay literal. An empty name does not match, since (.+) needs at
  // least one character.
  for (size_t at = text.find("%s"); at != std::string::npos; from = at + 2, at = text.find("%s", from))
    out += std::regex_replace(text.substr(from, at - from), special, R"(\$&)") + "(.+)";
  return out + std::regex_replace(text.substr(from), special, R"(\$&)");
}

const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> list = [] {
    std::vector<Pattern> out;
    for (int id : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
                   119, 120, 121, 122, 123, 125, 130, 150, 701, 702, 703, 704, 705, 9990, 9991, 9992, 9993})
      if (auto text = cvapi::loadMessageText(id); text && hasResString(kEngineTextBase + id))
        out.push_back({std::regex(patternOf(*text)), kEngineTextBase + id});
    // A tail written as .* without brackets must match but is not captured, so that detail is not
    // passed on to formatMsg.
    const std::pair<const char*, int> others[] = {
        {R"re(Type mismatch(: .*)?)re", 5900},
        {R"re(cannot XML parse (.+)\.)re", 5901},
        {R"re(\[\w+\] network has cycle\. not DAG\.)re", 5902},
        {R"re(Node "(.+)"'s CPT table row (\d+) sums to (.+), not 1\.)re", 5903},
        {R"re(Node "(.+)"'s CPT table holds (.+), which is not a probability\.)re", 5904},
        {R"re(Couldn't find Node "(.+)"\. it appears for the first time\.)re", 5905},
        {R"re(Node "(.+)"'s CPT table size is invalid: it holds (\d+) numbers for (\d+) cells\.)re", 5906},
        {R"re(VARIABLE "(.+)" is defined twice\.)re", 5907},
        {R"re((.+) is empty document\.)re", 5908},
        {R"re(network has a cycle through node "(.+)"\.)re", 5909},
        {R"re(Node "(.+)" has no CPT table\.)re", 5910},
        {R"re(VARIABLE "(.+)" has the state "(.*)" twice\.)re", 5911},
        {R"re(Node "(.+)"'s CPT table would hold more than (\d+) cells, beyond the memory budget of a table\.)re", 5912},
        {R"re(Node "(.+)"'s CPT table of (\d+) cells does not fit in memory\.)re", 5913},
        // Notices on beliefs that were still given.
        {R"re(\[\w+\] the effective sample size is (.+) of (\d+) points, below (\d+): .*)re", 5914},
        {R"re(\[\w+\] the table of (.+) has cells of probability 0 or nearly 0: .*)re", 5915},
        {R"re(Node "(.+)"'s CPT table has cells that are not set \(row (\d+)\)\.)re", 5916},
        {R"re(network saved; Node "(.+)"'s CPT table has cells that are not set \(row (\d+)\)\.)re", 5917},
        {R"re(Node "(.*)": the text "(.*)" holds (U\+[0-9A-F]+|byte 0x[0-9A-F]+), which a network file cannot hold\.)re",
         5918},
        {R"re(Network "(.*)": the text "(.*)" holds (U\+[0-9A-F]+|byte 0x[0-9A-F]+), which a network file cannot hold\.)re",
         5919},
    };
    for (const auto& [english, id] : others) out.push_back({std::regex(english), id});
    return out;
  }();
  return list;
}

}  // namespace

std::optional<std::string> japaneseEngineText(const std::string& text) {
  std::smatch m;
  for (const Pattern& p : patterns()) {
    // The whole text must match, so the pattern for 5916 does not take a message that starts with
    // "network saved; ", which is left for 5917.
    if (!std::regex_match(text, m, p.english)) continue;
    std::vector<std::string> parts;
    // Group 0 is the whole message, so the parts start at 1. An optional group that took no part
    // gives "", so a bare "Type mismatch" still yields one part.
    for (size_t i = 1; i < m.size(); ++i) parts.push_back(m[i].str());
    return modUtility::formatMsg(loadResString(p.japanese), parts);
  }
  return std::nullopt;
}

std::string userText(const std::string& description) {
  return japaneseEngineText(description).value_or(description);
}

}  // namespace cvmodule
