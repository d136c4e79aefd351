/*
 * Writes nodes as "sys_proc(...)" call lines with their parameter blocks and puts the text on the
 * clipboard. For each ordinary node one line goes to calls and the lines of its definition file go
 * to block; the text has all calls first, then the blocks unless only headers are wanted. The menu
 * commands gather the nodes from the icons whose I/O boxes show, or take the current icon when the
 * boxes are hidden. Node lists start at index 1, with slot 0 unused.
 */
#include "flow/SysProcCallSpec.h"

#include <QApplication>
#include <QClipboard>
#include <filesystem>

#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/ScriptText.h"
#include "system/initGSUtil.h"

namespace sysproc {

std::string toSysProcArgName(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '_' || c == ' ') c = '.';
  return s;
}

namespace {
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
}  // namespace

std::string makeSysProcCallSpec(int count, const std::vector<qelNode*>& nodes, bool headerOnly,
                                const std::string& caption) {
  std::vector<std::string> calls, block;
  bool firstIsHandler = false;
  for (int j = 1; j <= count && j < static_cast<int>(nodes.size()); ++j) {
    qelNode* nd = nodes[j];
    if (!nd) continue;
    if (nd->isDataHandlerOrViewer()) {
      if (j == 1) firstIsHandler = true;
      // A data handler or viewer is only accepted alone: among several nodes the message replaces
      // the blocks gathered so far and the loop ends.
      if (count > 1) {
        block = {"データハンドリング、またはデータビューアを含む複数アイコン", "のパラメータ取得はできません"};
        break;
      }
      // Its definition lines are the whole result, without a call line; firstIsHandler lets them
      // through even when only headers are wanted.
      if (auto lines = platform::readTextLines(nd->getMyInfoFullPath())) block = *lines;
      continue;
    }
    std::string line = "sys_proc(";
    if (headerOnly)
      line += platform::scriptText(caption.empty() ? nd->captionN() : caption);
    else
      line += std::to_string(j);
    qelNodeIOMatchInfo& io = *nd->myIoMatchInfo;
    if (!nodekind::isDbFunction(nd->capType)) {
      if (nd->capType == nodekind::Prediction || nd->isEnsembleModel()) {
        line += ",table";
        // Two inputs give ",table,model"; four give ",table,model1,model2,model3"; one gives just
        // ",table".
        if (io.m_nInput == 2)
          line += ",model";
        else
          for (int i = 1; i < io.m_nInput; ++i) line += ",model" + std::to_string(i);
      } else {
        for (int i = 1; i <= io.m_nInput; ++i) line += "," + toSysProcArgName(io.getMyInputName(i));
      }
    }
    if (nd->isModel(1)) {
      const std::string t = nd->getActiveXModelType(1);
      if (t != "CrossValidation" && t != "Class Assiciation") line += ",?model";
    } else if (nd->isActiveXModel()) {
      line += ",?model";
    }
    for (int i = 1; i <= io.m_nOutput; ++i) line += ",?" + toSysProcArgName(io.getMyOutputName(i));
    std::string source;
    switch (nd->capType) {
      case nodekind::Script:
        line += "); //Script(" + nd->captionN() + ")";
        source = nd->myNodeExpressionDefPathName();
        break;
      case nodekind::SScript:
        line += "); //S-Script(" + nd->captionN() + ")";
        source = nd->myNodeSDefPathName();
        break;
      case nodekind::RScript:
        line += "); //R-Script(" + nd->captionN() + ")";
        source = nd->myNodeRDefPathName();
        break;
      default:
        line += "); //" + nd->captionN();
        source = nd->getMyInfoFullPath();
    }
    block.push_back("##======== Parameter for Process Icon ========");
    std::error_code ec;
    // With an error code exists() doesn't throw, so a file that is missing or can't be read ends
    // in the placeholder block below.
    auto lines = std::filesystem::exists(source, ec) ? platform::readTextLines(source) : std::nullopt;
    if (!lines) {
      block.push_back("##" + nd->name);
      block.push_back("function=" + nd->name);
      block.push_back("key=" + std::to_string(j));
      block.push_back("icon_name=" + nd->captionN());
      block.push_back("memo=" + nd->memoN());
      block.push_back("取得内容=設定されていません");
      line += "<<内容未設定>>";
    } else {
      bool keyDone = false;
      for (std::string l : *lines) {
        // substr(9) drops "function=" before the longer prefix goes on: "function=Foo" becomes
        // "function=AddOn:Foo", or "function=AddOn:Model:Foo" for an ActiveX model.
        if (startsWith(l, "function=") && nodekind::isAddOnKind(nd->capType))
          l = (nd->isActiveXModel() ? "function=AddOn:Model:" : "function=AddOn:") + l.substr(9);
        else if (!keyDone && startsWith(l, "key=")) {
          // Only the first "key=" line is renumbered; later ones are copied unchanged.
          l = "key=" + std::to_string(j);
          keyDone = true;
        }
        block.push_back(l);
      }
    }
    calls.push_back(line);
  }
  std::string text;
  for (const auto& c : calls) text += c + "\r\n";
  if (!headerOnly || firstIsHandler)
    for (const auto& b : block) text += b + "\r\n";
  // Without an application object there is no clipboard, and the caller still gets the text.
  if (qApp) QApplication::clipboard()->setText(QString::fromStdString(text));
  return text;
}

void mnuPrjIconParamCopy(PrjFlow& f, bool headerOnly) {
  // The leading null fills slot 0, so the count passed below is the size less one.
  std::vector<qelNode*> nodes{nullptr};
  if (f.ioBoxesHidden()) {
    nodes.push_back(f.getQelNode(f.curIcon()));
  } else if (qelProject* pj = f.getProject()) {
    for (int k = 1; k <= pj->nNode(); ++k)
      if (UsrIcon* ic = f.icon(k); ic && ic->nodeIOInfoIsVisiable()) nodes.push_back(pj->getNode(k));
  }
  makeSysProcCallSpec(static_cast<int>(nodes.size()) - 1, nodes, headerOnly, "");
}

void mnuPrjIconParamFunCopy(PrjFlow& f) { mnuPrjIconParamCopy(f, true); }

}  // namespace sysproc
