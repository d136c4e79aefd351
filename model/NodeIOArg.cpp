/*
 * Rebuilds argument records from a line-oriented project text by reading lines in a fixed order;
 * label lines are consumed without being checked. A set reads its input count and records, then
 * its outputs, and each record may recurse into the block of the parent output feeding it. Both
 * levels catch their own exceptions, so a bad record shows a message and the set reads on from
 * wherever the stream then stands.
 */
#include "model/NodeIOArg.h"

#include <stdexcept>

#include "model/NodeIOCommon.h"
#include "model/NodeIOText.h"

namespace {

std::string readLine(std::istream& in) { return nodeiotext::requireLine(in); }

int16_t toInt16(const std::string& line) {
  const long long v = nodeiotext::parseNumberLine(line);
  // Tested before the cast, which would otherwise change the value: 32767 passes, 32768 throws.
  if (v < -32768 || v > 32767) throw std::runtime_error("数値(" + line + ")が範囲を超えています");
  return static_cast<int16_t>(v);
}

int16_t readInt16(std::istream& in) { return toInt16(readLine(in)); }

void readArgs(std::istream& in, NodeIOArgSet::ArgList& list, int16_t n) {
  list.assign(1, nullptr);
  for (int i = 1; i <= n; ++i) {
    auto arg = std::make_shared<NodeIOArg>();
    // Stored before it is read, so a failed read still leaves a non-null record and n = 2 always
    // gives size 3, slot 0 included.
    list.push_back(arg);
    // At the end of the file the remaining records stay new (one message).
    if (!in) continue;
    arg->initWithFile02(in);
  }
}

}  // namespace

void NodeIOArg::init(const std::string& name, int32_t dataType) {
  m_name = name;
  m_dataType = dataType;
  m_parentNumber = -1;
  m_parentOutput.reset();
}

void NodeIOArg::initWithFile02(std::istream& in) {
  try {
    readLine(in);
    readLine(in);
    const std::string name = readLine(in);
    readLine(in);
    // An unknown type name is no failure: it yields code 0, the text file type.
    const int32_t type = NodeIOCommon::NodeIOCommon_dataTypeFromName(readLine(in));
    std::shared_ptr<NodeIOArg> parent;
    if (readLine(in) != "parent NodeIOArg = nothing") {
      parent = std::make_shared<NodeIOArg>();
      parent->initWithFile02(in);
    }
    readLine(in);
    const std::string numberLine = readLine(in);
    // The end line is read before the number is converted, so that a bad
    // number leaves the stream at the next block.
    readLine(in);
    const int16_t number = toInt16(numberLine);
    init(name, type);
    // Must follow init(), which resets the parent to -1 and null.
    setParentOutput(number, parent);
  } catch (const std::exception&) {
    NodeIOCommon::NodeIOCommon_showMessage("internal error : NodeIOArg::initWithFile02()");
  }
}

void NodeIOArg::setParentOutput(int16_t parentNumber, std::shared_ptr<NodeIOArg> parentOutput) {
  m_parentNumber = parentNumber;
  m_parentOutput = std::move(parentOutput);
}

void NodeIOArg::getParentOutput(int16_t& parentNumber, std::shared_ptr<NodeIOArg>& parentOutput) const {
  parentNumber = m_parentNumber;
  parentOutput = m_parentOutput;
}

void NodeIOArgSet::initWithFile02(std::istream& in) {
  try {
    readLine(in);
    readLine(in);
    m_nInput = readInt16(in);
    readLine(in);
    if (m_nInput > 0) readArgs(in, m_input, m_nInput);
    readLine(in);
    m_nOutput = readInt16(in);
    readLine(in);
    if (m_nOutput > 0) readArgs(in, m_output, m_nOutput);
    readLine(in);
  } catch (const std::exception&) {
    NodeIOCommon::NodeIOCommon_showMessage("internal error : NodeIOArgSet::initWithFile02()");
  }
}

void NodeIOArgSet::getInputArg(ArgList& inputArg, int16_t& nInputArg) const {
  nInputArg = m_nInput;
  // The copied list shares its records with the set; at a count of 0 or less the caller's list
  // keeps its old content.
  if (m_nInput > 0) inputArg = m_input;
}

void NodeIOArgSet::getOutputArg(ArgList& outputArg, int16_t& nOutputArg) const {
  nOutputArg = m_nOutput;
  if (m_nOutput > 0) outputArg = m_output;
}
