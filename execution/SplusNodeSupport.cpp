// The S-Script run and its saved outputs, the S-object data node's
// conversion and the S-PLUS ancestry test.
#include <filesystem>
#include <set>

#include "execution/SplusNodeRun.h"
#include "execution/modSplus.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/Paths.h"

namespace execution::splusNode {
namespace {

using nodeservice::prtMessage;

// Searches depth first through the parents. The set is shared by the branches, so a node reached
// along two paths is searched once. The second visit returns false and loses nothing, because the
// first one already covers that node's ancestors.
bool includedFrom(qelNode& node, std::set<const qelNode*>& seen) {
  if (nodekind::makesSObjects(node.capType)) return true;
  if (!seen.insert(&node).second) return false;  // a loop in a damaged flow
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* p = io.getParent(i);
    if (p && p->isValid() && includedFrom(*p, seen)) return true;
  }
  return false;
}

}  // namespace

bool splusIsIncluded(qelNode& node) {
  try {
    std::set<const qelNode*> seen;
    return includedFrom(node, seen);
  } catch (...) {
    // If the search itself fails, the answer is that S-PLUS is needed.
    return true;
  }
}

void transSObjToQdt(qelNode& node) {
  if (node.capType != nodekind::NotSet && node.capType != nodekind::BinaryData) return;
  // An existing result is never replaced. The node's name is also the name of the S object, so it
  // must be a valid one.
  if (node.getMyResult(1) || !modSplus::isSyntacticSName(node.name)) return;
  // A result only when the object became a file: an empty one would stand
  // in the way of the node's own data file.
  auto r = std::make_shared<NodeIOData>();
  if (!r->getDataAsQdtPathFromSObj(node.myNodeQdtPathName1(), node.getPrjFlow(), node.name).empty())
    node.setMyResult(1, r);
}

bool runSScript(const std::string& name, const std::string& body, const std::vector<std::string>& inputs,
                const std::vector<std::string>& inS, const std::vector<std::string>& outputs,
                std::vector<std::shared_ptr<NodeIOData>>& results) {
  // inS runs parallel to inputs. With inputs {"x", "y"} and inS {"a"}, "y" has no object and the
  // run stops before the body is sent, leaving results untouched.
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (i >= inS.size() || inS[i].empty()) {
      prtMessage(inputs[i] + " に、値設定が失敗しました。");
      return false;
    }
  }
  modSplus::captureSError(name, true);
  const int16_t code = modSplus::callSCommand(body);
  modSplus::captureSError(name, false);
  // Results count from 1, so two outputs give four slots, of which 1 and 2 are filled. Assigning
  // before the test of the code clears old results after a failed run too.
  results.assign(outputs.size() + 2, nullptr);
  if (code > 0) {
    prtMessage(name + "の実行が、失敗しました。");
    return false;
  }
  for (size_t j = 0; j < outputs.size(); ++j) {
    if (!modSplus::isSyntacticSName(outputs[j]) || !modSplus::sObjectExists(outputs[j])) {
      prtMessage("結果(" + outputs[j] + ")が作成されていません。");
      return false;
    }
    auto r = std::make_shared<NodeIOData>();
    // The result holds just the object's name for now; saveSScriptOutputs later turns it into a
    // file.
    r->setSObjNameX(outputs[j]);
    results[j + 1] = r;
  }
  return true;
}

bool saveSScriptOutputs(qelNode& node) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  // The stem ends in a dot: for key 12 and output "fit" the files are "qelNode12.fit.sgr" and
  // "qelNode12.fit.sdd".
  const std::string stem = platform::localPath(node.getSysWork()) + "/qelNode" + std::to_string(node.key()) + ".";
  std::vector<std::string> names;
  for (int j = 1; j <= io.m_nOutput; ++j) {
    std::shared_ptr<NodeIOData> r = node.getMyResult(j);
    names.push_back(r && !r->getSObjNameX().empty() ? r->getSObjNameX() : io.getMyOutputName(j));
  }
  std::string vector;
  // Builds the arguments of c(): the names fit and res give "fit","res", each as an escaped
  // literal.
  for (size_t i = 0; i < names.size(); ++i) vector += (i ? "," : "") + modSplus::sStringLiteral(names[i]);
  bool named = true;
  // The first bad name stops further checks, and the save command is then not sent.
  for (const std::string& n : names) named = named && modSplus::checkSName(n);
  if (!named || modSplus::callSCommand("kbxSaveSScriptGS(" + modSplus::sStringLiteral(stem) + ",c(" + vector + "));") != 0) {
    node.clearResultData();
    for (int i = 1; i <= io.m_nInput; ++i)
      if (qelNode* p = io.getParent(i); p && p->isValid()) p->clearResultDataSheetPointer();
    return false;
  }
  for (int j = 1; j <= io.m_nOutput; ++j) {
    const std::string& sName = names[j - 1];
    // The sheet's name is the file name without its extension, such as "qelNode12.fit".
    modSplus::callSCommand("guiClose(\"GraphSheet\", " + modSplus::sStringLiteral("qelNode" + std::to_string(node.key()) + "." + sName) +
                           ")");
    std::shared_ptr<NodeIOData> r = node.getMyResult(j);
    if (!r) {
      r = std::make_shared<NodeIOData>();
      node.setMyResult(j, r);
    }
    const std::string sgr = stem + sName + ".sgr";
    const std::string sdd = stem + sName + ".sdd";
    // A graph sheet is preferred to a dump. With neither, the object is converted to a qdt file,
    // which must happen before the object is removed below.
    if (platform::fileExists(sgr))
      r->setOtherPathName(sgr);
    else if (platform::fileExists(sdd))
      r->setOtherPathName(sdd);
    else
      r->getDataAsQdtPathFromSObj(node.myNodeQdtPathName(io.getMyOutputName(j)), node.getPrjFlow(), sName);
    // The object is gone: the result is its file from now on.
    modSplus::removeSObject(sName);
    // fromScriptResult prefers an object name to the data, so a name left here would lead it to an
    // object that has been removed.
    r->setSObjNameX("");
  }
  return true;
}

}  // namespace execution::splusNode
