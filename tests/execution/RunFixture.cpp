/*
 * Builds small flows on disk and replaces the routines of kinds 10, 11, 18 and 29 with one that
 * records each run. SetUp clears the run services, installs the execution module and then
 * overrides these four entries, in that order. The routine answers methodSucceeds and, when that
 * is true, gives the node a result through giveResult. It captures the fixture, so TearDown
 * empties the service tables.
 */
#include "RunFixture.h"

#include "model/NodeIOData.h"
#include "execution/Install.h"
#include "framework/modDLL.h"
#include "system/StartUpState.h"

void RunFixture::SetUp() {
  ResultFixture::SetUp();
  flow.prjPath = project;
  Module1::automationMode = false;
  execution::runServices() = execution::RunServices{};
  execution::install();
  auto method = [this](qelNode& n, int16_t& flag) {
    runs.emplace_back(n.key(), flag);
    if (methodSucceeds) giveResult(&n);
    return methodSucceeds;
  };
  for (int32_t kind : {10, 11, 18, 29}) execution::runServices().kindRoutines[kind] = method;
}

void RunFixture::TearDown() {
  modDLL::dllRunNode.reset();
  modDLL::routines() = {};
  nodeServices().findRootPrjFlow = nullptr;
  execution::runServices() = execution::RunServices{};
  Module1::automationMode = false;
  ResultFixture::TearDown();
}

qelNode* RunFixture::dataNode(const std::string& fileName) {
  qelNode* d = make(61, fileName);
  d->pathName = root + "/" + fileName;
  writeFile(d->pathName, "a,b\r\n1,2\r\n");
  return d;
}

void RunFixture::giveResult(qelNode* n) {
  const std::string qdt = n->myNodeQdtPathName1();
  writeFile(qdt, "sheet");
  auto r = std::make_shared<NodeIOData>();
  r->setQdtPathName(qdt);
  n->setMyResult(1, r);
}

void RunFixture::bindInputs(qelNode* n, const std::vector<Binding>& bindings) {
  std::vector<std::string> names;
  // Inputs count from 1, so bindings[0] becomes in1 and is bound under number 1.
  for (size_t i = 0; i < bindings.size(); ++i) names.push_back("in" + std::to_string(i + 1));
  auto& io = *n->myIoMatchInfo;
  io.setIOInfoInput(names);
  for (size_t i = 0; i < bindings.size(); ++i)
    io.bindInput(static_cast<int>(i) + 1, bindings[i].parent, bindings[i].seqNo, bindings[i].output);
  io.set_machingFixedFlg(true);
}
