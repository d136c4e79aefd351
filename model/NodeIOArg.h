#pragma once
// The named input and output arguments of a node as version-1.3 projects
// store them: NodeIOArg is one argument (with, for an input, the parent
// output that feeds it), NodeIOArgSet the inputs and outputs of one node.
// They live only while such a project is read.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class NodeIOArg {
 public:
  void init(const std::string& name, int32_t dataType);
  // Reads one "--- Begin of NodeIOArg" block at the stream's position.  A
  // failure shows the internal-error box and leaves the record as it was;
  // the lines read stay consumed.
  void initWithFile02(std::istream& in);
  void setParentOutput(int16_t parentNumber, std::shared_ptr<NodeIOArg> parentOutput);
  void getParentOutput(int16_t& parentNumber, std::shared_ptr<NodeIOArg>& parentOutput) const;
  const std::string& getName() const { return m_name; }
  int32_t getDataType() const { return m_dataType; }

 private:
  std::string m_name;
  int32_t m_dataType = 5;  // undefined
  int16_t m_parentNumber = 0;
  std::shared_ptr<NodeIOArg> m_parentOutput;
};

class NodeIOArgSet {
 public:
  using ArgList = std::vector<std::shared_ptr<NodeIOArg>>;  // 1-based, slot 0 unused

  // Reads one "--- Begin of NodeIOArgSet" block; a failure in the set's own
  // lines shows the internal-error box and keeps what was set.
  void initWithFile02(std::istream& in);
  // The count, and when it is above 0 the set's own records 1..count.
  void getInputArg(ArgList& inputArg, int16_t& nInputArg) const;
  void getOutputArg(ArgList& outputArg, int16_t& nOutputArg) const;

 private:
  ArgList m_input{nullptr}, m_output{nullptr};
  int16_t m_nInput = 0, m_nOutput = 0;
};
