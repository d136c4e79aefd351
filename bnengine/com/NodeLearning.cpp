// Learning a node's table from a data file (the Node class's LearnCPT and the
// members that follow the run).
#include <cstdio>

#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/learning/CptLearningJob.h"
#include "bnengine/learning/LearningJob.h"
#include "platform/ScopeGuard.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

namespace {

// 0, 1, 2 for "aic", "bic", "chm"; -1 for any other text.
int32_t criterionCodeOf(const std::string& text) {
  if (text == "aic") return 0;
  if (text == "bic") return 1;
  if (text == "chm") return 2;
  return -1;
}

}  // namespace

int32_t CNode::tableCriterion() const {
  for (const auto& [key, value] : node_->table().attributeMap()) {
    if (key.rfind("info_", 0) != 0) continue;
    if (int32_t code = criterionCodeOf(key.substr(5)); code >= 0) return code;
    break;
  }
  const auto& networkAttributes = owner_->engine().attributeMap();
  if (auto it = networkAttributes.find("info_type"); it != networkAttributes.end())
    if (int32_t code = criterionCodeOf(it->second); code >= 0) return code;
  return 2;
}

HRESULT CNode::LearnCPT(std::string_view fileName) {
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  const std::string name = node_->name();
  std::vector<std::string> parents;
  for (const bn::NetNode* p : node_->parents()) parents.push_back(p->name());
  criterionCode_ = tableCriterion();

  // The job lives for this call only; the result file goes whatever happens.
  bn::LearningJob job;
  Following following(*this, job);
  std::string outFile;
  const auto removeOutFile = platform::onScopeExit([&] {
    if (!outFile.empty()) std::remove(outFile.c_str());
  });
  if (HRESULT hr = job.prepare(); failed(hr)) return failWithText(hr, job.errorText());
  outFile = bn::LearningJob::createRunFile(job.tempFolder(), "-cpt.tmp");
  if (outFile.empty())
    return failWithText(E_FAIL, formatMessage(kMsgCannotOpenFile, {job.tempFolder() + "/lrng-cpt.tmp"}));
  if (HRESULT hr = job.runTable(std::string(fileName), outFile, name, parents, std::to_string(criterionCode_));
      failed(hr))
    return failWithText(hr, job.errorText());

  bn::CptLearningJob result;
  double info = 0.0;
  if (HRESULT hr = result.readResult(outFile, static_cast<int>(parents.size()), &info); failed(hr))
    return failWithText(hr, result.errorText());
  // A client call taken in during the run may have removed the node.
  if (HRESULT hr = checkChangeable(kNodeClass); failed(hr)) return hr;
  result.apply(*node_, info);
  infoValue_ = info;
  return S_OK;
}

void CNode::addLearningMembers() {
  method("LearnCPT", [this](Args& a) {
    check(LearnCPT(a[0].toString()));
    return Variant();
  }, {"FileName"});
  addFollowMembers(*this);
}

}  // namespace cvapi
