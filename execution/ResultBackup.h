#pragma once
// The node's eight result files ("<work>/qelNode<key>" + ".qdt", ".adt",
// ".ans", ".ifo", ".pre", ".atr", ".sta", ".sgr") and its results, kept
// before a run so that a failed run can put them back.  A file of the set
// that did not exist before the run is left as the run left it.  The
// temporary copies go with the object.
#include <memory>
#include <vector>

#include "system/Module2.h"

class qelNode;
class NodeIOData;

namespace execution {

class ResultBackup {
 public:
  explicit ResultBackup(qelNode& node);
  ~ResultBackup();
  ResultBackup(const ResultBackup&) = delete;
  ResultBackup& operator=(const ResultBackup&) = delete;

  // The kept files copied back and the kept results given back.
  void putBack(qelNode& node);

 private:
  std::string base_;
  Module2::ResultFileSet files_;
  std::vector<std::shared_ptr<NodeIOData>> results_;
};

}  // namespace execution
