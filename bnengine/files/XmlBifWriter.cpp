/*
 * Lays a network out as XMLBIF text and puts it on disk. One generator, produce, hands the text
 * over as UTF-8 pieces; text joins them in memory, while write converts each to the code page and
 * passes it to a replacement file that takes the old one's place on commit. The constructor only
 * probes the path and remembers in created_ whether the file was new, so that a failed write can
 * remove it again.
 */
#include "bnengine/files/XmlBifWriter.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <fstream>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/PropertyText.h"
#include "bnengine/files/TextCode.h"
#include "platform/FileWrite.h"
#include "platform/RealText.h"

namespace bn {

namespace {

constexpr const char* kEol = "\r\n";

// The DTD declares elements and attributes but no entity, which matters because XmlBifReader
// refuses a file that declares one. The escapes from xmlEscape are predefined in XML and need no
// declaration.
const char* const kHeader[] = {
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>",
    "",
    "<!-- DTD for the XMLBIF 0.3 format -->",
    "<!DOCTYPE BIF [",
    "\t<!ELEMENT BIF ( NETWORK )*>",
    "\t\t<!ATTLIST BIF VERSION CDATA #REQUIRED>",
    "\t<!ELEMENT NETWORK ( NAME, ( PROPERTY | VARIABLE | DEFINITION )* )>",
    "\t<!ELEMENT NAME (#PCDATA)>",
    "\t<!ELEMENT VARIABLE ( NAME, ( OUTCOME |  PROPERTY )* ) >",
    "\t\t<!ATTLIST VARIABLE TYPE (nature|decision|utility) \"nature\">",
    "\t<!ELEMENT OUTCOME (#PCDATA)>",
    "\t<!ELEMENT DEFINITION ( FOR | GIVEN | TABLE | PROPERTY )* >",
    "\t<!ELEMENT FOR (#PCDATA)>",
    "\t<!ELEMENT GIVEN (#PCDATA)>",
    "\t<!ELEMENT TABLE (#PCDATA)>",
    "\t<!ELEMENT PROPERTY (#PCDATA)>",
    "]>",
    "",
    "<BIF VERSION=\"0.3\">",
    "<NETWORK>",
};

void line(std::string& out, const std::string& text) {
  out += text;
  out += kEol;
}

// Only text is escaped, so callers pass names and labels raw; indent and tag go out as they are.
void element(std::string& out, const char* indent, const char* tag, const std::string& text) {
  line(out, std::string(indent) + "<" + tag + ">" + xmlEscape(text) + "</" + tag + ">");
}

// The map iterates in key order, so equal attributes give the same lines whatever order they were
// set in.
void properties(std::string& out, const std::map<std::string, std::string>& attributes) {
  for (const auto& [key, value] : attributes)
    element(out, "\t", "PROPERTY", propertyText(key, value));
}

}  // namespace

// Going byte by byte is sound for UTF-8: the bytes of a multi-byte character are all 0x80 or above
// and cannot match one of these ASCII marks.
std::string xmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

XmlBifWriter::XmlBifWriter(const std::string& fileName) : fileName_(fileName) {
  std::error_code ec;
  // Asked before the probe, because opening in append mode creates a missing file. Append mode
  // also leaves the contents of an existing file alone, where a plain output open would empty it.
  const bool existed = !fileName.empty() && std::filesystem::exists(fileName, ec);
  std::ofstream probe;
  if (!fileName.empty()) probe.open(fileName, std::ios::binary | std::ios::app);
  if (!probe.is_open()) throw std::runtime_error("cannot open " + fileName);
  created_ = !existed;
}

namespace {

// A table of more values than this is written as several TABLE elements,
// which the reader reads in turn: each text node stays small enough for
// libxml2 however large the table.
constexpr std::size_t kTableElementValues = std::size_t{1} << 22;
// The text is handed on in pieces of about this size.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// A table value as the shortest text that reads back as the same double.
void appendNumber(std::string& out, double v) {
  // The blank separates the numbers. The one after the last number does no harm, since readTable
  // skips white space and counts only what lies between.
  platform::appendRealText(out, v);
  out += ' ';
}

// Hands the whole file text (UTF-8) to emit in pieces: whole lines, or the
// ASCII middle of a table line, so a piece never cuts a character.
void produce(const BayesianNet& net, const std::function<void(const std::string&)>& emit) {
  std::string out;
  const auto flush = [&] {
    emit(out);
    out.clear();
  };
  for (const char* h : kHeader) line(out, h);
  element(out, "", "NAME", net.name());
  line(out, "");
  line(out, "<!-- Properties -->");
  properties(out, net.attributes());
  line(out, "");
  line(out, "<!-- Variables -->");
  const std::vector<NetNode*> nodes = net.nodes();
  for (const NetNode* n : nodes) {
    line(out, "<VARIABLE TYPE=\"" + n->kindName() + "\">");
    element(out, "\t", "NAME", n->name());
    for (const std::string& label : n->states().labels()) element(out, "\t", "OUTCOME", label);
    properties(out, n->attributes());
    line(out, "</VARIABLE>");
    line(out, "");
  }
  line(out, "");
  line(out, "<!-- Probability distributions -->");
  for (const NetNode* n : nodes) {
    line(out, "<DEFINITION>");
    element(out, "\t", "FOR", n->name());
    // The cells follow as bare numbers, so the order of the GIVEN lines is what records the order
    // of the parents; the reader links them in this same order.
    for (const NetNode* p : n->parents()) element(out, "\t", "GIVEN", p->name());
    const std::span<const double> cells = n->table().data();
    std::size_t i = 0;
    // i runs on across the elements, each taking the next 4,194,304 values at most: 5,000,000
    // cells make one TABLE of 4,194,304 and one of 805,696. The test stands at the end, so an
    // empty table still gets one empty TABLE element.
    do {
      const std::size_t end = std::min(cells.size(), i + kTableElementValues);
      out += "\t<TABLE>";
      for (; i < end; ++i) {
        appendNumber(out, cells[i]);
        if (out.size() >= kPieceBytes) flush();
      }
      line(out, "</TABLE>");
    } while (i < cells.size());
    properties(out, n->table().attributes());
    line(out, "</DEFINITION>");
    line(out, "");
    if (out.size() >= kPieceBytes) flush();
  }
  line(out, "</NETWORK>");
  line(out, "</BIF>");
  // Hands on what has gathered since the last full piece; without it the closing tags would be
  // lost.
  flush();
}

}  // namespace

// Unlike write, this does not run networkFault first.
std::string XmlBifWriter::text(const BayesianNet& net) {
  std::string all;
  produce(net, [&](const std::string& piece) { all += piece; });
  return all;
}

void XmlBifWriter::write(const BayesianNet& net) {
  if (const std::string fault = networkFault(net); !fault.empty()) {
    if (created_) {
      // The error_code form of remove does not throw on a file system error, so the caller still
      // gets the network's fault.
      std::error_code ec;
      std::filesystem::remove(fileName_, ec);
    }
    throw std::runtime_error(fault);
  }
  // The old file is replaced only by a whole, flushed new one.
  platform::FileReplacement out(fileName_);
  // Each piece is converted on its own, which works only because produce never cuts a character
  // between two pieces.
  produce(net, [&](const std::string& piece) { out.write(TextCode::utf8ToMultibyteXml(piece)); });
  if (!out.commit()) {
    if (created_) {
      std::error_code ec;
      std::filesystem::remove(fileName_, ec);
    }
    throw std::runtime_error("cannot write " + fileName_ + " (" + out.errorText() + ")");
  }
}

}  // namespace bn
