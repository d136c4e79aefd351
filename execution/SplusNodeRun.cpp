/*
 * Runs the node kinds that work through S-PLUS and the summary command of statistics nodes. The
 * kind routines start from the result bound to input 1, turn it into an S object or a file, send S
 * commands through modSplus, and show the outcome in a window supplied by splusNodeHooks(). They
 * share one S-PLUS session and a few fixed object names, so a routine removes an old object before
 * it builds a new one under that name. Parent results are cleared only after the data has been
 * taken from them. install() enters the routines in the dispatch table and has to run before nodes
 * of these kinds do.
 */
#include "execution/SplusNodeRun.h"

#include <filesystem>

#include "execution/DataResultText.h"
#include "execution/RunServices.h"
#include "execution/modClient.h"
#include "execution/modSplus.h"
#include "model/CapType.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "system/Module1Outside.h"
#include "system/Module1Util.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace execution::splusNode {
namespace {

using nodeservice::prtMessage;
namespace nk = nodekind;

// The order matters: menuFunctionBody removes the first three before the function is called, while
// runSMenuFunction removes all four afterwards.
constexpr const char* kFunctionArgs[] = {"qelMenuFunctionArgs", "qelMenuFunctionBody", "qelMenuFunctionArgsL",
                                         "qelMenuFunctionArgsA"};

using platform::removeQuietly;

// Key 12 gives "<work folder>/qelNode12.sgr". The graph node and the statistics-menu node both use
// this form, and menuFunctionBody writes its dump under the same base name.
std::string graphFileOf(const qelNode& node) {
  return node.getSysWork() + "/qelNode" + std::to_string(node.key()) + ".sgr";
}

// "<folder>/<base name>.sgr" beside a file.
std::string sgrBeside(const std::string& path) {
  // Only the last extension is replaced: "/w/qelNode7.sdd" gives "/w/qelNode7.sgr". That is how
  // graphDataOf finds the graph that a statistics-menu parent saved next to its dump.
  fs::path p(path);
  return (p.parent_path() / p.stem()).string() + ".sgr";
}

// Parent 1 and the result bound to input 1.
struct Bound {
  // Null when the node has no input 1 or its parent is not valid; the result is then null too. A
  // valid parent may still have a null result, so both are tested separately.
  qelNode* parent = nullptr;
  int32_t output = 0;
  std::shared_ptr<NodeIOData> result;
};

Bound boundParent(qelNode& node) {
  Bound b;
  // The node must already have its match info, which is dereferenced without a test.
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  if (io.m_nInput < 1) return b;
  b.parent = io.getParent(1);
  if (!b.parent || !b.parent->isValid()) {
    // An invalid parent is reported as none, so callers need to test the pointer only.
    b.parent = nullptr;
    return b;
  }
  b.output = io.getParentOutputNumber(1);
  // As bound: a statistics-menu result is its dump file alone.
  b.result = b.parent->getMyResult(b.output);
  return b;
}

void forgetUnlessKept(qelNode* parent) {
  // A parent marked with saveResultToQdt keeps its result; other valid parents are told to drop
  // theirs.
  if (parent && parent->isValid() && !parent->saveResultToQdt) parent->funForgetMyResult(false);
}

// A data parent's data is first made its text file, the form S-PLUS reads.
void makeText(qelNode* parent) {
  if (parent && parent->isData()) dataNode::setDataResultToText(*parent, false);
}

// The result as the S object `target` (removed first); "" on failure.
std::string toSObject(qelNode& node, const std::shared_ptr<NodeIOData>& result, const std::string& target) {
  // Removing the target first means that a failed conversion cannot leave an older object to be
  // taken for the new one. The name returned may differ from the target, so callers go on with the
  // returned name.
  modSplus::removeSObject(target);
  if (!result) return "";
  return result->getDataAsSObjName(target, node.getPrjFlow());
}

void redrawResultMark(qelNode& node) {
  if (NodeFlowWindow* flow = node.getPrjFlow()) flow->HasResult(node.key(), node.HasResult(), node.memoN());
}

// ---------------------------------------------------------------- S graph (2)

// What the graph sheet shows: a graph file of its own (a system object) or
// an S object.
struct GraphData {
  // An empty name together with ok means that the graph comes from a file or a restored system
  // object. The name is then not checked, and the window gets it empty.
  std::string sName;
  bool systemObject = false;
  bool ok = true;
};

// The S-Script rule: a graph sheet saved for the output, else the output's
// S object (or its data as the dump object).
void fromScriptResult(qelNode& node, const Bound& b, std::string& graphFile, GraphData& d) {
  // A graph file wins over an object. saveSScriptOutputs stores either an .sgr or an .sdd path
  // here, so the ending tells a saved graph sheet from a dump.
  const std::string other = b.result ? b.result->getOtherPathName() : "";
  if (!other.empty() && platform::fileExists(other) && other.ends_with("sgr")) {
    graphFile = other;
    d.systemObject = true;
    return;
  }
  // Without a result the name stays empty and ok stays true; graphDataOf then goes on to its last
  // route, which tells the failure.
  if (!b.result) return;
  d.sName = b.result->getSObjNameX();
  if (d.sName.empty()) d.sName = toSObject(node, b.result, kDumpObject);
}

GraphData graphDataOf(qelNode& node, const Bound& b, std::string& graphFile) {
  GraphData d;
  // Without a parent the kind is 0 and the result is null, so the run ends in the failed
  // conversion at the bottom with ok set to false.
  const int32_t kind = b.parent ? b.parent->capType : 0;
  if (kind == nk::SMenuFunction) {
    // Both fixed objects are cleared before the restore, so what is found under these names
    // afterwards does not come from an earlier run.
    modSplus::removeSObject(kDumpObject);
    modSplus::removeSObject(kInputObject);
    // The dump path is tried first, then the text path. A path that is set but whose file is gone
    // counts as missing.
    std::string path = b.result ? b.result->getOtherPathName() : "";
    if (path.empty() || !platform::fileExists(path)) path = b.result ? b.result->getTxtPathName() : "";
    if (path.empty() || !platform::fileExists(path)) {
      prtMessage("グラフシートの対象データを開けません。");
      d.ok = false;
      return d;
    }
    const std::string slash = platform::localPath(path);
    modSplus::callSCommand("data.restore(" + modSplus::sStringLiteral(slash) + ")");
    // The graph saved beside the dump takes the place of the node's own file. Without one,
    // graphFile keeps the path the caller passed in.
    if (platform::fileExists(sgrBeside(slash))) graphFile = sgrBeside(slash);
    d.systemObject = true;
    return d;
  }
  if (kind == nk::SScript) {
    fromScriptResult(node, b, graphFile, d);
  } else if (nk::isAddOnKind(kind)) {
    const std::string qdt = b.result ? b.result->getQdtPathName() : "";
    // First choice is the .sgr beside the qdt file, second the qdt path itself, which is accepted
    // only if it ends in "sgr". Otherwise the add-on result is treated like a script result.
    std::string beside = qdt.empty() ? "" : sgrBeside(qdt);
    if (beside.empty() || !platform::fileExists(beside)) beside = qdt;
    if (!beside.empty() && platform::fileExists(beside) && beside.ends_with("sgr")) {
      graphFile = beside;
      d.systemObject = true;
      if (Module1::splusMajorVersion > 5) modSplus::callSCommand("kbxClearGS()");
      return d;
    }
    fromScriptResult(node, b, graphFile, d);
  }
  if (d.systemObject || !d.sName.empty()) return d;
  // Reached when no graph file and no object name was found: the data is converted afresh into the
  // fixed input object.
  makeText(b.parent);
  d.sName = toSObject(node, b.result, kInputObject);
  if (d.sName.empty()) {
    prtMessage("グラフシートの対象データを開けません。");
    d.ok = false;
  }
  return d;
}

}  // namespace

SplusNodeHooks& splusNodeHooks() {
  // One instance for the whole program, created at the first call. The reference is writable,
  // which is how the hooks get connected.
  static SplusNodeHooks hooks;
  return hooks;
}

bool runSGraphSheet(qelNode& node, int16_t& setParFlg) {
  if (!modSplus::splusIsAlive()) {
    prtMessage(kNoSplus);
    return false;
  }
  // The window is opened before the data is fetched, so each failure after this point has to
  // unload it.
  const Bound b = boundParent(node);
  auto& make = splusNodeHooks().newGraphSheetWindow;
  GraphSheetWindow* window = make ? make() : nullptr;
  if (!window) return false;
  window->setCaption(b.parent ? b.parent->memoN() : std::string());
  window->setMemoN(node.memoN());
  window->setDataSetName(node.getDataSetName());
  window->showTopmost();
  std::string graphFile = graphFileOf(node);
  const bool setPar = setParFlg > 0;
  // New parameters discard the node's own graph file. graphDataOf may afterwards point graphFile
  // at a parent's file, which is not removed.
  if (setPar) removeQuietly(graphFile);

  const GraphData d = graphDataOf(node, b, graphFile);
  // This has to follow graphDataOf, which still reads the parent's result; b.result holds its own
  // share until the routine returns.
  node.clearParentResultIfNeed();
  if (!d.ok) {
    window->unload();
    return false;
  }
  // The empty name of a system object passes; a real name must be checked before the window gets
  // it.
  if (!d.sName.empty() && !modSplus::checkSName(d.sName)) {
    window->unload();
    return false;
  }

  bool shown = false;
  // With setParFlg 0 and qelNode12.sgr on disk, the saved sheet is reopened by initGGS. With
  // setParFlg 1 the sheet is built by loadGS, even if graphFile now names an existing file of the
  // parent.
  if (!setPar && platform::fileExists(graphFile)) {
    shown = window->initGGS(graphFile, d.sName, false);
    if (!shown) window->unload();
  } else {
    if (setPar) modSplus::callSCommand("kbxClearGS()");
    shown = window->loadGS(d.sName, graphFile, d.systemObject);
    if (!shown) {
      prtMessage("S-PLUSデータ" + d.sName + "をロードできません。");
      window->unload();
    }
  }
  // The result of a statistics-menu parent stays; for other kinds it is dropped unless kept,
  // whether or not the sheet was shown.
  if (b.parent && b.parent->capType != nk::SMenuFunction) forgetUnlessKept(b.parent);
  if (!shown) return false;
  // The memo is read back from the window, and the path recorded, only once the sheet is shown.
  // The path may be the parent's file chosen by graphDataOf.
  node.setMemoN(window->memoN());
  node.pathName = graphFile;
  return true;
}

// ---------------------------------------------------------------- statistics menu (3)

namespace {

// Steps 2 to 6 of the statistics-menu run.
bool menuFunctionBody(qelNode& node, int16_t setParFlg, const std::string& function) {
  const Bound b = boundParent(node);
  makeText(b.parent);
  // An empty input ends the run here, before the old S objects are removed.
  if (node.resultSizeIsZero(b.result)) {
    prtMessage("統計関数の対象データのサイズはゼロです");
    return false;
  }
  const std::string sName = toSObject(node, b.result, kInputObject);
  if (sName.empty()) {
    prtMessage("統計関数の対象データを開けません。");
    return false;
  }
  // The function call below names the fixed input object, so a result living under another name is
  // copied to it: "myData" gives "aKbxInputDataToSPLUS <-myData". The name stands unquoted in the
  // command and must be checked first.
  if (sName != kInputObject) {
    if (!modSplus::checkSName(sName)) return false;
    modSplus::callSCommand(std::string(kInputObject) + " <-" + sName);
  }
  node.clearParentResultIfNeed();

  // Old sheets are closed first, so that saveGraphSheet finds only what this run has drawn.
  if (!modSplus::clearGraphSheets()) return false;
  // The dump object must be gone before the call, because its existence afterwards is the sign
  // that the function produced output.
  modSplus::removeSObject(kDumpObject);
  modSplus::removeSObject(function);
  for (int i = 0; i < 3; ++i) modSplus::removeSObject(kFunctionArgs[i]);
  modSplus::captureSError(function, true);

  const std::string sdf = node.myNodeSDefPathName();
  const std::string sdfText = modSplus::sStringLiteral(platform::localPath(sdf));
  const std::string dump = std::string("\"") + kDumpObject + "\"";
  // The dialog is used when parameters are to be set or no definition file exists yet. With
  // setParFlg 0 and the file present, kbxMenuFunCall repeats the function from that file without a
  // dialog.
  if (setParFlg > 0 || !platform::fileExists(sdf)) {
    auto& create = splusNodeHooks().createFunctionObject;
    std::shared_ptr<SplusFunctionObject> gui = create ? create(function) : nullptr;
    if (gui && function != "menuAcf")
      modSplus::callSCommand("kbxMakeMenuFun(" + modSplus::sStringLiteral(function) + "," + sdfText + "," + dump + ")");
    // A missing GUI object, a cancelled dialog and a failed one are all handled alike.
    if (!gui || !gui->ShowDialogInParent()) {
      prtMessage("関数(" + function + ")の実行に失敗しました。");
      return false;
    }
  } else {
    const std::string call = "kbxMenuFunCall(" + modSplus::sStringLiteral(function) + ",\"" + kInputObject + "\"," + sdfText +
                             "," + dump + ");";
    if (!modSplus::callSCommandWithWarning(call, "runSystemFun")) return false;
  }

  modSplus::captureSError(function, false);
  modSplus::removeSObject(function);
  if (modSplus::sObjectExists(kDumpObject)) {
    const std::string sdd = node.getSysWork() + "/qelNode" + std::to_string(node.key()) + ".sdd";
    removeQuietly(sdd);
    auto r = std::make_shared<NodeIOData>();
    r->setOtherPathName(sdd);
    // The result is bound before its file is written. If the dump then fails, the false return
    // makes runSMenuFunction set result 1 back to null.
    node.setMyResult(1, r);
    // A dump S-PLUS did not write leaves no result behind.
    if (modSplus::callSCommand("data.dump(\"" + std::string(kDumpObject) + "\"," +
                               modSplus::sStringLiteral(platform::localPath(sdd)) + ")") != 0 ||
        !platform::fileExists(sdd))
      return false;
  } else if (node.myIoMatchInfo->m_nOutput > 0) {
    // A missing dump object is an error only for a node with outputs; a function without outputs
    // goes on to its graph.
    prtMessage("[" + node.captionN() + "] の実行に失敗しました。");
    return false;
  }

  if (modSplus::sObjectExists("qelMenuFunctionArgsA"))
    modSplus::callSCommand("assign(\"qelMenuFunctionArgsA\",qelMenuFunctionArgsA,where=2)");
  const std::string graphFile = graphFileOf(node);
  // An old graph must not survive a run that draws none, since a graph node below would find it
  // beside the dump and show it.
  removeQuietly(graphFile);
  bool hasGraph = false;
  if (!modSplus::saveGraphSheet(platform::localPath(graphFile), hasGraph)) return false;
  // A function that draws nothing has succeeded and needs no window.
  if (!hasGraph) return true;
  modSplus::clearGraphSheets();
  auto& make = splusNodeHooks().newGraphSheetWindow;
  GraphSheetWindow* window = make ? make() : nullptr;
  if (!window) return false;
  window->setCaption(node.captionN());
  window->setMemoN(node.memoN());
  window->showTopmost();
  // From here the display decides the outcome: if it fails, runSMenuFunction drops result 1
  // although the dump was written.
  return window->initGGS(graphFile, kInputObject, true);
}

}  // namespace

std::string menuFunctionName(const std::string& nodeName) {
  const auto& table = initGS::sSysFunTable();
  // The table is a flat list of pairs. With {"A", "menuA", "B", ""}, "A" gives "menuA", while "B"
  // has an empty entry and stays "B". The bound i + 1 keeps a lone last entry from being read as a
  // pair.
  for (size_t i = 0; i + 1 < table.size(); i += 2)
    if (table[i] == nodeName && !table[i + 1].empty()) return table[i + 1];
  return nodeName;
}

bool runSMenuFunction(qelNode& node, int16_t& setParFlg) {
  if (!modSplus::splusIsAlive()) {
    prtMessage(kNoSplus);
    return false;
  }
  const std::string function = menuFunctionName(node.name);
  // The function's name is also the name of its S objects.
  if (!modSplus::checkSName(function)) return false;
  bool ok = false;
  // An exception becomes an ordinary failure, so that the clean-up below still runs.
  try {
    ok = menuFunctionBody(node, setParFlg, function);
  } catch (...) {
    ok = false;
  }
  // Whatever went wrong, no working object of the run stays in S-PLUS.
  if (!ok) node.setMyResult(1, nullptr);
  // Redrawn after result 1 is settled, so the mark agrees with what the node holds.
  redrawResultMark(node);
  try {
    // Only the mapped function name was checked above. The node's own name may be a different one
    // that is not a valid S name, and is then skipped.
    for (const std::string& obj : {std::string("qelTempTempVectorRSF"), node.name})
      if (modSplus::isSyntacticSName(obj)) modSplus::removeSObject(obj);
    for (const char* obj : kFunctionArgs) modSplus::removeSObject(obj);
    modSplus::removeSObject(kInputObject);
    modSplus::removeSObject(kDumpObject);
  } catch (...) {
    // A failed clean-up is logged but leaves the outcome of the run as it is.
    platform::logCaught("removing the S objects of a menu function");
  }
  return ok;
}

// ---------------------------------------------------------------- S report (4)

namespace {

// Prints the S object into the rtf file through the system's sink function;
// false when the clean-up command failed.
bool printSObject(const std::string& sName, const std::string& rtf) {
  // The on.exit call restores the sink level even if print stops with an error; otherwise later S
  // output would keep going into the report file.
  modSplus::callSCommand(
      "kbxSinkKanSuu <- function(file,obj) {old.sink.level <- sink(file);"
      "on.exit(sink(unsink.to=old.sink.level));print(obj);}");
  // The path goes in as an escaped literal, but the object name is unquoted, so callers must have
  // checked it.
  modSplus::callSCommand("kbxSinkKanSuu(" + modSplus::sStringLiteral(rtf) + "," + sName + "); ");
  return modSplus::callSCommand("rm(kbxSinkKanSuu);") == 0;
}

void showReport(const std::string& path, const std::string& caption) {
  if (auto& show = splusNodeHooks().showReport) show(path, caption);
}

// The name is fixed, so one report overwrites another. Callers remove the file right after
// showReport, which means the hook must have finished reading it when it returns.
std::string reportRtf() { return platform::localPath(initGS::systemTemp) + "/qelReportTemp.rtf"; }

// A zero-size file of the client/server package stands for its server copy.
bool fetchServerCopy(std::string& path) {
  if (!modClient::clientServerMode() || path.empty()) return true;
  std::error_code ec;
  // A size that cannot be read comes back as the largest value, not 0, so such a file is taken as
  // it is. Only a real zero size leads to the server.
  if (!platform::fileExists(path) || fs::file_size(path, ec) != 0) return true;
  const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "txt");
  if (!modClient::getFilesFromServer(1, {modClient::toServerPath(path)}, {temp})) return false;
  path = temp;
  return true;
}

}  // namespace

bool runSReport(qelNode& node, int16_t& /*setParFlg*/) {
  try {
    const Bound b = boundParent(node);
    if (!b.parent) return false;
    qelNode& p = *b.parent;
    const std::string caption = "Report  " + p.captionN();
    // An S object data node, or a statistics node whose result lives in S.
    const bool sParent = (p.isData() && p.pathName.empty()) ||
                         (!p.isData() && (p.capType == nk::SScript || p.capType == nk::SMenuFunction));
    // Other parents are shown from a text file and need no S-PLUS.
    if (sParent && !modSplus::splusIsAlive()) {
      prtMessage(kNoSplus);
      return false;
    }
    // A name set here selects the S route. A data node whose object does not exist leaves it empty
    // and falls through to the text route.
    std::string sName;
    if (p.isData() && p.pathName.empty() && modSplus::isSyntacticSName(p.name) && modSplus::sObjectExists(p.name))
      sName = p.name;
    else if (!p.isData() && (p.capType == nk::SScript || p.capType == nk::SMenuFunction))
      sName = p.mySResultName();
    if (!sName.empty()) {
      if (!modSplus::checkSName(sName)) return false;
      const std::string rtf = reportRtf();
      const bool printed = printSObject(sName, rtf);
      modSplus::callSCommand(";");
      showReport(rtf, caption);
      removeQuietly(rtf);
      // The report is shown before this point even if printSObject returned false; only the return
      // value tells the difference.
      return printed;
    }
    const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "txt");
    std::string path;
    if (p.isData())
      path = dataNode::setDataResultToTextForTemporary(p, false, temp);
    else if (b.result)
      path = b.result->getDataAsTextPath(temp, p.getPrjFlow(), "", "", false, true);
    if (path.empty() || !platform::fileExists(path) || !fetchServerCopy(path)) return false;
    showReport(path, caption);
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------- brush and spin (20)

bool runBrushSpin(qelNode& node, int16_t& /*setParFlg*/) {
  // The brush view works on an S object: nothing to show without S-PLUS.
  if (!modSplus::splusIsAlive()) {
    prtMessage(kNoSplus);
    return false;
  }
  const Bound b = boundParent(node);
  makeText(b.parent);
  if (node.resultSizeIsZero(b.result)) {
    prtMessage("グラフシートの対象データのサイズはゼロです");
    return false;
  }
  // The object is named after the parent's output, not after the fixed input object. Without a
  // parent the name is empty and the conversion is skipped.
  const std::string target = b.parent ? b.parent->myNodeSObjName(b.output) : std::string();
  const std::string sName = target.empty() ? "" : toSObject(node, b.result, target);
  node.clearParentResultIfNeed();
  if (sName.empty()) {
    prtMessage("グラフシートの対象データを開けません。");
    return false;
  }
  if (!modSplus::checkSName(sName)) return false;
  modSplus::captureSError("BrushSpin", true);
  if (modSplus::callSCommand("brush(" + sName + ",hist=T,spin=T)") == 0) {
    modSplus::captureSError("BrushSpin", false);
    modSplus::clearGraphSheets();
    return true;
  }
  prtMessage(sName + "を表示できません。");
  return false;
}

// ---------------------------------------------------------------- summary

bool runSysFunSummary(qelNode& node) {
  qelNode* first = node.getParent(1);
  const std::string parentCaption = first && first->isValid() ? first->captionN() : std::string();
  if (node.capType == nk::DecisionTree) {
    // The last "par" is replaced, so "/w/par1/qelNode5.par" gives "/w/par1/qelNode5.smy" and the
    // folder stays untouched. A path without "par" is used unchanged.
    std::string par = node.myNodeParPathName();
    const auto at = par.rfind("par");
    const std::string smy = at == std::string::npos ? par : par.replace(at, 3, "smy");
    if (!platform::fileExists(smy)) {
      prtMessage("サマリ情報がありませんでした。");
      return false;
    }
    showReport(smy, "Report  " + parentCaption);
    return true;
  }
  if (!node.HasResult()) {
    prtMessage("S-PLUS統計関数の結果がないので、サマリの取得が失敗しました。");
    return false;
  }
  // From here on the function returns true on every path, so the caller cannot tell from it
  // whether a summary was shown.
  try {
    const std::string output = node.myIoMatchInfo->getMyOutputName(1);
    if (!modSplus::checkSName(output)) return true;
    // The old object goes first, so that the conversion below rebuilds it from the node's result.
    modSplus::callSCommand("rm(" + output + ")");
    std::shared_ptr<NodeIOData> r = node.getMyResult(1);
    const std::string sName = r ? r->getDataAsSObjName(output, node.getPrjFlow()) : std::string();
    if (sName.empty() || !modSplus::isSyntacticSName(sName)) {
      // Without a usable object the report window opens empty.
      showReport("", "Report  " + parentCaption);
      return true;
    }
    const std::string rtf = reportRtf();
    printSObject(sName, rtf);
    showReport(rtf, "Report  " + node.name + "'s Summary");
    removeQuietly(rtf);
  } catch (...) {
    nodeservice::prtMessage("「" + node.name + "」のサマリーを表示できませんでした。");
    platform::logCaught("showing the summary");
  }
  return true;
}

void install() {
  auto& routines = runServices().kindRoutines;
  routines[nk::SGraphSheet] = runSGraphSheet;
  routines[nk::SMenuFunction] = runSMenuFunction;
  routines[nk::STextReport] = runSReport;
  routines[nk::SBrushSpin] = runBrushSpin;
  // Lets the model convert an S-object data node through the node services without depending on
  // this module.
  nodeServices().transSObjToQdt = transSObjToQdt;
}

}  // namespace execution::splusNode
