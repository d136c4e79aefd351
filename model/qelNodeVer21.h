#pragma once
// The staging record of one node block of a version-1.3 project: read from
// the old block layout, linked to the other records by the parent numbers it
// lists, and then handed to the current node (Ver21NodeContents).  Records
// live only while such a project is read.
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "model/NodeIOArg.h"

class NodeFlowWindow;
class NodeIOData;
class qelNode;
struct Ver21NodeContents;

class qelNodeVer21 {
 public:
  static constexpr int kMaxParents = 30;
  using ArgList = NodeIOArgSet::ArgList;

  qelNodeVer21() { clearInfo(); }

  void clearInfo();
  int16_t key() const { return m_key; }
  // The key can be set once (while it is 0).
  void setKey(int16_t key);
  bool isValid() const { return m_key > 0; }
  void setPrjFlow(NodeFlowWindow* flow) { m_flow = flow; }

  // Reads the old block at the stream's position; results point into the
  // work folder of nd.  A malformed node line, result line or loop block
  // throws (std::runtime_error); the argument and result readers report
  // their own errors and the reading goes on.
  void readFromFile(std::istream& in, const qelNode& nd);
  // Turns the loop positions into records of list (1-based, 1..n).
  void restoreQelNodeMember(const std::vector<qelNodeVer21*>& list, int n);

  // Links.
  int16_t getMyParentNo(int i) const { return getParentNo(i); }
  int16_t getParentNo(int i) const;
  int listedParentCount() const { return static_cast<int>(m_parentNo.size()); }
  qelNodeVer21* getParent(int i) const;
  int nChild() const { return static_cast<int>(m_children.size()); }
  int maxchild() const { return m_maxChild; }
  qelNodeVer21* getChild(int i) const;  // 1-based
  // Links this record under afterV (beforeV takes no part); false when the
  // link was refused or already there.
  bool putMe(qelNodeVer21* afterV, qelNodeVer21* beforeV);

  // Arguments and results (1-based; none outside the range).
  std::shared_ptr<NodeIOArg> getInputArg(int i) const;
  std::shared_ptr<NodeIOArg> getOutputArg(int i) const;
  void getOutputArgInfo(ArgList& outputArg, int16_t& nOutputArg) const;
  std::shared_ptr<NodeIOData> getmyResultByIndex(int i) const;
  int inputCount() const { return static_cast<int>(m_input.size()) - 1; }
  int outputCount() const { return static_cast<int>(m_output.size()) - 1; }

  // The kind: capType, or the kind of objAttr when capType is 0.
  int32_t getCaptype() const;
  // Whether every input is bound to an output its linked parent has; two
  // inputs bound to one output of one parent unbind every input.
  bool ioMatchingIsFixed();
  // What the current node takes over (the matching test runs here).
  Ver21NodeContents contents();

  // ---- fields of the block
  std::string name;
  int16_t nParent = 0;
  int16_t x = 0, y = 0;
  std::string captionN;
  int32_t capType = 0;
  std::string memo;
  int16_t sgrFileNum = 0;
  std::string pathName;
  std::string upTime;
  int16_t objAttr = 100;
  int16_t isFolder = 0;
  int16_t sizeFolder = 0;
  std::vector<std::string> folderElmsName, folderElmsPath;  // 1-based
  bool saveResultToQdt = true;
  // Loop block: the positions read and the records they name.
  std::vector<int16_t> loopNodePositions;
  int16_t loopEndPosition = 0;  // 0 after "is nothing"
  std::vector<qelNodeVer21*> loopNodes;
  qelNodeVer21* loopEndNode = nullptr;

 private:
  void readNodeLine(std::istream& in);
  void readResults(std::istream& in, const qelNode& nd);
  void readLoopInfo(std::istream& in, const qelNode& nd);
  void unlinkFirstParent();

  int16_t m_key = 0;
  std::vector<int16_t> m_parentNo;  // as listed, 0-based
  std::array<qelNodeVer21*, kMaxParents + 1> m_parents{};
  std::vector<qelNodeVer21*> m_children;
  int m_maxChild = 0;
  ArgList m_input{nullptr}, m_output{nullptr};
  std::vector<std::shared_ptr<NodeIOData>> m_result{nullptr};  // 1-based
  NodeFlowWindow* m_flow = nullptr;
};
