/*
 * Loads reference posteriors from JSON into Network and Case values. The whole file is read into a
 * string, a recursive descent parser builds a tree of Value nodes from it, and load copies the
 * wanted keys out of that tree, so nothing returned refers to the text or the tree. Syntax errors
 * and missing keys throw std::runtime_error, whereas listing a folder that cannot be opened gives
 * an empty list.
 */
#include "tests/bnengine/ExactCases.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace exactcases {
namespace {

// One struct holds every JSON kind, and kind tells which field is filled. The others keep their
// defaults, so reading the number of a string gives 0 and the text of a number gives an empty
// string, without an error.
struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  double number = 0.0;
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  // Members stay in file order and repeated keys are kept, so the first match wins. The pointer
  // refers into this Value and is good only while it lives unchanged.
  const Value* find(const std::string& key) const {
    for (const auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
  const Value& at(const std::string& key) const {
    const Value* v = find(key);
    if (!v) throw std::runtime_error("missing key " + key);
    return *v;
  }
};

// Keeps a reference to the text, not a copy, so the string has to outlive the parser. p_ is the
// next unread character and only moves forward.
class Parser {
 public:
  explicit Parser(const std::string& s) : s_(s) {}
  Value parseDocument() {
    Value v = parseValue();
    skip();
    if (p_ != s_.size()) fail("trailing text");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("json: ") + what + " at " + std::to_string(p_));
  }
  void skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
      ++p_;
  }
  // Skips blanks even when c does not follow, but consumes c only on a match. That lets callers
  // use it as a test for an optional comma or closing bracket.
  bool take(char c) {
    skip();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail("unexpected character");
  }
  Value parseValue() {
    skip();
    if (p_ >= s_.size()) fail("unexpected end");
    Value v;
    const char c = s_[p_];
    if (c == '{') {
      ++p_;
      v.kind = Value::Object;
      if (take('}')) return v;
      do {
        // parseString does not skip blanks itself, so those before a key have to go first.
        skip();
        std::string key = parseString();
        expect(':');
        v.members.emplace_back(std::move(key), parseValue());
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++p_;
      v.kind = Value::Array;
      if (take(']')) return v;
      // A comma commits the loop to another item, so "[1,]" fails: parseValue meets the bracket
      // and reports a bad value.
      do v.items.push_back(parseValue());
      while (take(','));
      expect(']');
    } else if (c == '"') {
      v.kind = Value::String;
      v.text = parseString();
    } else if (s_.compare(p_, 4, "true") == 0) {
      v.kind = Value::Bool, v.number = 1, p_ += 4;
    } else if (s_.compare(p_, 5, "false") == 0) {
      v.kind = Value::Bool, p_ += 5;
    } else if (s_.compare(p_, 4, "null") == 0) {
      p_ += 4;
    } else {
      const char* begin = s_.c_str() + p_;
      char* end = nullptr;
      v.kind = Value::Number;
      // strtod stops at the first character that cannot continue a number, and end then gives the
      // length to skip. If it consumed nothing, the text is no JSON value at all.
      v.number = std::strtod(begin, &end);
      if (end == begin) fail("bad value");
      p_ += static_cast<size_t>(end - begin);
    }
    return v;
  }
  std::string parseString() {
    if (p_ >= s_.size() || s_[p_] != '"') fail("string expected");
    ++p_;
    std::string out;
    while (p_ < s_.size() && s_[p_] != '"') {
      char c = s_[p_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= s_.size()) fail("bad escape");
      c = s_[p_++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (p_ + 4 > s_.size()) fail("bad escape");
          const unsigned cp = static_cast<unsigned>(std::stoul(s_.substr(p_, 4), nullptr, 16));
          p_ += 4;
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        default: out += c;  // \" \\ \/
      }
    }
    if (p_ >= s_.size()) fail("unterminated string");
    ++p_;
    return out;
  }

  const std::string& s_;
  size_t p_ = 0;
};

}  // namespace

Network load(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + ".exact.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  // text is a named local because the parser refers to it throughout the parse.
  const Value doc = Parser(text).parseDocument();

  Network net;
  net.name = doc.at("network").text;
  net.xmlPath = folder + "/" + doc.at("xmlbif").text;
  for (const Value& c : doc.at("cases").items) {
    Case ec;
    ec.name = c.at("name").text;
    ec.pEvidence = c.at("p_evidence").number;
    for (const auto& [node, state] : c.at("evidence").members) ec.evidence.emplace_back(node, state.text);
    for (const auto& [node, probs] : c.at("posteriors").members) {
      // Indexing creates the node's entry even when its array is empty.
      std::vector<double>& v = ec.posteriors[node];
      for (const Value& p : probs.items) v.push_back(p.number);
    }
    net.cases.push_back(std::move(ec));
  }
  return net;
}

std::vector<std::string> networkNames(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // The error code overload keeps a missing folder from throwing; the loop then simply has no
  // entries.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    const std::string suffix = ".exact.json";
    // The strict size test refuses a file called just ".exact.json", which would give an empty
    // name.
    if (file.size() > suffix.size() && file.ends_with(suffix)) {
      const std::string name = file.substr(0, file.size() - suffix.size());
      if (fs::exists(folder + "/" + name + ".xml")) names.push_back(name);
    }
  }
  // Directory order is unspecified, so sorting gives the same list on each run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace exactcases
