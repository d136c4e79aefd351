#pragma once
// Flows on disk whose method nodes run through a recording kind routine.
#include <utility>
#include <vector>

#include "ResultTestSupport.h"
#include "execution/RunServices.h"

class RunFixture : public ResultFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A data node (kind 61) on a file of the work folder's parent.
  qelNode* dataNode(const std::string& fileName);
  // Gives output 1 of the node its qdt file as result.
  void giveResult(qelNode* n);
  static bool holds(const qelNode* n) { return n->getMyResult(1) != nullptr; }
  // Inputs in1..inN of the node, input i bound to output `output` of the
  // parent in slot `seqNo`; the matching counts as fixed.
  struct Binding {
    qelNode* parent;
    int32_t seqNo;
    int32_t output;
  };
  static void bindInputs(qelNode* n, const std::vector<Binding>& bindings);

  // The runs the method routine saw: node key and parameter flag.
  std::vector<std::pair<int, int>> runs;
  // What the method routine answers.
  bool methodSucceeds = true;
};
