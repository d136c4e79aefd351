#include "bnengine/files/XmlBifReader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/entities.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/PropertyText.h"
#include "platform/Encoding.h"
#include "platform/TextCase.h"

namespace bn {

namespace {

bool named(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The element's own text: its text and CDATA children in turn.  A file the
// reader parsed keeps each element's text beside the tree (see keepText); a
// document built elsewhere holds it in text nodes.
std::string_view textOf(const xmlNode* element, std::string& scratch) {
  if (element->_private) return *static_cast<const std::string*>(element->_private);
  scratch.clear();
  for (const xmlNode* n = element->children; n; n = n->next)
    if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
      scratch += reinterpret_cast<const char*>(n->content);
  return scratch;
}

std::string textOf(const xmlNode* element) {
  std::string scratch;
  return std::string(textOf(element, scratch));
}

bool isShiftJis(const std::string& encoding) {
  static const char* const names[] = {"shift_jis", "shift-jis", "sjis", "ms_kanji", "csshiftjis",
                                      "x-sjis", "windows-31j", "cp932", "ms932"};
  const std::string e = platform::lowerAscii(encoding);
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return e == n; });
}

// Numbers of the TABLE elements, in turn, into cells: each text is cut at any
// white space (so tables laid over several lines read whole), each piece
// trimmed by the engine's rule and converted as a decimal number.  Gives how
// many numbers the elements hold; those beyond cells are counted only.
std::size_t readTable(const std::vector<xmlNode*>& tables, std::span<double> cells) {
  std::size_t count = 0;
  std::string piece;
  std::string scratch;
  for (const xmlNode* element : tables) {
    const std::string_view text = textOf(element, scratch);
    std::size_t p = 0;
    while (p < text.size()) {
      const std::size_t start = text.find_first_not_of(" \t\r\n", p);
      if (start == std::string_view::npos) break;
      std::size_t end = text.find_first_of(" \t\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      if (count < cells.size()) {
        // A plain number (the usual piece) is read in place; anything else
        // (quotes, a leading '+', hexadecimal, trailing letters, a value
        // out of range) goes the engine's way: trimmed, then strtod.
        const std::string_view token = text.substr(start, end - start);
        double value = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
        if (r.ec == std::errc() && r.ptr == token.data() + token.size()) {
          cells[count] = value;
        } else {
          piece.assign(token);
          cells[count] = std::strtod(trim(piece).c_str(), nullptr);
        }
      }
      ++count;
      p = end;
    }
  }
  return count;
}

std::string missingNode(const std::string& name) {
  return "Couldn't find Node \"" + platform::inputExcerpt(name) + "\". it appears for the first time.";
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// What the parse of one file keeps beside the tree.
struct ParseState {
  // Each element's text, reached from the element's _private.  libxml2 caps
  // a text node at 10 MB unless XML_PARSE_HUGE lifts every guard (entity
  // expansion among them); a large table is longer, so text is kept here.
  std::deque<std::string> texts;
  // The first entity the file declares; the reader expands none.
  std::string entity;
  // The first error libxml2 met (0: none): what stopped the parse.  Its
  // entity guard counts only as the first (after a broken declaration
  // libxml2 reads on and may report a "loop" of entities nobody declared).
  int firstError = 0;
};

ParseState& stateOf(void* ctx) {
  return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void keepText(void* ctx, const xmlChar* ch, int len) {
  xmlNode* element = static_cast<xmlParserCtxtPtr>(ctx)->node;
  if (!element || len <= 0) return;
  if (!element->_private) element->_private = &stateOf(ctx).texts.emplace_back();
  static_cast<std::string*>(element->_private)->append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
}

// An entity declaration ends the parse: nothing the file declares is expanded.
void refuseEntity(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  ParseState& state = stateOf(ctx);
  if (state.entity.empty()) state.entity = name ? reinterpret_cast<const char*>(name) : "?";
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void noteError(void* ctx, xmlErrorPtr error) {
  ParseState& state = stateOf(ctx);
  if (error && error->level >= XML_ERR_ERROR && state.firstError == 0) state.firstError = error->code;
}

bool stoppedByEntityGuard(const ParseState& state) {
  return state.firstError == XML_ERR_ENTITY_LOOP || state.firstError == XML_ERR_ENTITY_PE_INTERNAL;
}

// The file as a document, or null; the state tells what stopped it.  The
// parse keeps libxml2's limits (no XML_PARSE_HUGE): whatever the file
// declares, it costs a small multiple of its size before it is read or
// refused.
xmlDoc* parseFile(const std::string& fileName, const char* encoding, ParseState& state) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw std::bad_alloc();
  ctxt->_private = &state;
  ctxt->sax->characters = keepText;
  ctxt->sax->ignorableWhitespace = keepText;  // libxml2 then takes no white space for ignorable
  ctxt->sax->cdataBlock = keepText;
  ctxt->sax->entityDecl = refuseEntity;
  ctxt->sax->serror = noteError;
  xmlDoc* doc = xmlCtxtReadFile(ctxt, fileName.c_str(), encoding, 0);
  xmlFreeParserCtxt(ctxt);
  return doc;
}

}  // namespace

std::string declaredEncoding(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.rfind("<?xml", 0) != 0) return {};
  std::size_t end = head.find("?>");
  std::size_t at = head.find("encoding", 0);
  if (end == std::string::npos || at == std::string::npos || at > end) return {};
  std::size_t q = head.find_first_of("\"'", at);
  if (q == std::string::npos || q > end) return {};
  std::size_t q2 = head.find(head[q], q + 1);
  if (q2 == std::string::npos || q2 > end) return {};
  return head.substr(q + 1, q2 - q - 1);
}

void XmlBifReader::clear() {
  name_.clear();
  properties_.clear();
  variables_.clear();
  definitions_.clear();
}

std::unique_ptr<BayesianNet> XmlBifReader::read(int format, const std::string& fileName) {
  if (format != kFormatXmlBif03) return nullptr;
  // Shift_JIS as Windows writes it is code page 932, a superset that iconv's
  // plain Shift_JIS does not read whole; other declarations are libxml2's own.
  const char* encoding = isShiftJis(declaredEncoding(fileName)) ? "CP932" : nullptr;
  ParseState state;
  std::unique_ptr<xmlDoc, DocFree> doc(parseFile(fileName, encoding, state));
  if (!state.entity.empty())
    throw std::invalid_argument(fileName + " declares the entity \"" + state.entity +
                                "\"; a network file is read without entities.");
  if (!doc && stoppedByEntityGuard(state)) throw std::invalid_argument("entities expand too far in " + fileName + ".");
  if (!doc) throw std::invalid_argument("cannot XML parse " + fileName + ".");
  return build(doc.get(), fileName);
}

std::unique_ptr<BayesianNet> XmlBifReader::build(xmlDoc* doc, const std::string& fileName) {
  clear();
  collect(doc, fileName);
  return makeNetwork();
}

void XmlBifReader::collect(xmlDoc* doc, const std::string& fileName) {
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) throw std::invalid_argument(fileName + " is empty document.");
  if (!named(root, "BIF"))
    throw std::invalid_argument("<" + platform::inputExcerpt(reinterpret_cast<const char*>(root->name)) +
                                "> is unexpected tag.");
  for (xmlNode* n = root->children; n; n = n->next) {
    if (named(n, "NETWORK")) {
      // The walk goes on inside NETWORK; the root's later children are not visited.
      n = n->children;
      if (!n) break;
    }
    if (named(n, "NAME")) {
      name_ = textOf(n);
    } else if (named(n, "PROPERTY")) {
      properties_.push_back(textOf(n));
    } else if (named(n, "VARIABLE")) {
      readVariable(n);
    } else if (named(n, "DEFINITION")) {
      readDefinition(n);
    }
  }
}

void XmlBifReader::readVariable(xmlNode* element) {
  Variable v;
  if (xmlChar* type = xmlGetProp(element, reinterpret_cast<const xmlChar*>("TYPE"))) {
    v.type = reinterpret_cast<const char*>(type);
    xmlFree(type);
  }
  for (xmlNode* c = element->children; c; c = c->next) {
    if (named(c, "NAME"))
      v.name = textOf(c);
    else if (named(c, "OUTCOME"))
      v.outcomes.push_back(textOf(c));
    else if (named(c, "PROPERTY"))
      v.properties.push_back(textOf(c));
  }
  variables_.push_back(std::move(v));
}

void XmlBifReader::readDefinition(xmlNode* element) {
  Definition d;
  for (xmlNode* c = element->children; c; c = c->next) {
    if (named(c, "FOR")) {
      d.forName = textOf(c);
    } else if (named(c, "GIVEN")) {
      d.given.push_back(textOf(c));
    } else if (named(c, "PROPERTY")) {
      d.properties.push_back(textOf(c));
    } else if (named(c, "TABLE")) {
      // Read when the node's table is laid out, straight into it.
      d.tables.push_back(c);
    }
  }
  definitions_.push_back(std::move(d));
}

std::unique_ptr<BayesianNet> XmlBifReader::makeNetwork() const {
  auto net = std::make_unique<BayesianNet>(name_);
  for (const std::string& text : properties_) {
    auto [key, value] = parseProperty(text);
    net->setAttribute(key, value);
  }
  // The nodes by name, so that each definition finds its node and parents
  // without a search through the network.
  std::unordered_map<std::string_view, NetNode*> byName;
  byName.reserve(variables_.size());
  auto find = [&](const std::string& name) {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  };
  for (const Variable& v : variables_) {
    int kind = NetNode::Nature;
    if (v.type == "decision") kind = NetNode::Decision;
    else if (v.type == "utility") kind = NetNode::Utility;
    NetNode* node = net->addNode(v.name, 1, kind);
    if (!node)
      throw std::invalid_argument("VARIABLE \"" + platform::inputExcerpt(v.name) + "\" is defined twice.");
    byName.emplace(v.name, node);
    std::set<std::string_view> outcomes;
    for (const std::string& label : v.outcomes)
      if (!outcomes.insert(label).second)
        throw std::invalid_argument("VARIABLE \"" + platform::inputExcerpt(v.name) + "\" has the state \"" +
                                    platform::inputExcerpt(label) + "\" twice.");
    for (std::size_t i = 0; i < v.outcomes.size(); ++i) {
      if (static_cast<int>(i) < node->states().stateCount())
        node->states().renameState(static_cast<int>(i), v.outcomes[i]);
      else
        node->states().addState(v.outcomes[i]);
    }
    for (const std::string& text : v.properties) {
      auto [key, value] = parseProperty(text);
      node->setAttribute(key, value);
    }
  }
  std::set<const NetNode*> defined;
  for (const Definition& d : definitions_) {
    NetNode* node = find(d.forName);
    if (!node) throw std::invalid_argument(missingNode(d.forName));
    for (const std::string& g : d.given) {
      NetNode* parent = find(g);
      if (!parent) throw std::invalid_argument(missingNode(g));
      // A node given itself, or given its own child, closes a cycle the
      // network cannot hold; a parent given twice is linked once.
      if (parent == node || net->graph().findEdge(node, parent)) throw std::invalid_argument(cycleText(node->name()));
      if (net->graph().findEdge(parent, node)) continue;
      if (!linkFits(*parent, *node)) throw std::invalid_argument(tableTooLargeText(node->name()));
      net->connect(parent, node);
    }
    // The numbers are counted against the table's dimensions before its
    // cells are laid out, so a file can never make a table it does not fill.
    std::vector<int> counts;
    for (const NetNode* p : node->parents()) counts.push_back(p->states().stateCount());
    const std::optional<std::uint64_t> expected =
        tableCells(static_cast<std::uint64_t>(std::max(node->states().stateCount(), 0)), counts);
    if (!expected) throw std::invalid_argument(tableTooLargeText(node->name()));
    const std::size_t given = readTable(d.tables, {});
    if (given != *expected)
      throw std::invalid_argument("Node \"" + platform::inputExcerpt(node->name()) + "\"'s CPT table size is invalid: it holds " +
                                  std::to_string(given) + " numbers for " + std::to_string(*expected) + " cells.");
    std::span<double> cells;
    try {
      const std::span<const double> layout = node->table().data();
      cells = std::span<double>(node->table().row(0), layout.size());
    } catch (const std::bad_alloc&) {
      throw std::invalid_argument("Node \"" + platform::inputExcerpt(node->name()) + "\"'s CPT table of " + std::to_string(*expected) +
                                  " cells does not fit in memory.");
    }
    readTable(d.tables, cells);
    if (std::string fault = tableFault(*node); !fault.empty()) throw std::invalid_argument(fault);
    for (const std::string& text : d.properties) {
      auto [key, value] = parseProperty(text);
      node->table().setAttribute(key, value);
    }
    defined.insert(node);
  }
  for (const NetNode* node : net->nodes())
    if (!defined.count(node)) throw std::invalid_argument("Node \"" + platform::inputExcerpt(node->name()) + "\" has no CPT table.");
  if (std::string fault = networkFault(*net); !fault.empty()) throw std::invalid_argument(fault);
  return net;
}

}  // namespace bn
