#include "execution/DataViews.h"

#include "execution/DataResultText.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "execution/DataNodeSetUp.h"
#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "execution/modClient.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/SavedTables.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace execution::dataView {

namespace {

using nodeservice::prtMessage;

// The sheets handed to a viewer, 0-based here (the viewer receives 1-based
// arrays).
struct Sheets {
  // named: the file a message names, the user's own where a sheet is a copy
  // of it.
  std::vector<std::string> paths, titles, named;
  std::vector<bool> protect;
  void add(const std::string& path, const std::string& title, bool isProtected, const std::string& source = "") {
    paths.push_back(path);
    titles.push_back(title);
    named.push_back(source.empty() ? path : source);
    protect.push_back(isProtected);
  }
  size_t size() const { return paths.size(); }
};

bool isZeltoEdition() {
  auto& hook = runServices().isZeltoGui;
  return hook ? hook() : Module2::getAppTitle() == "ZELTO";
}

bool clientMode() { return modClient::clientServerMode(); }

long long sizeOf(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(n);
}

std::string outputName(const qelNode& node, int i) { return node.myIoMatchInfo->getMyOutputName(i); }

ObjectPtr newViewer(NodeFlowWindow* flow) {
  if (auto& add = dataViewServices().addDataSheetView) return add(flow);
  return automation::createObject(isZeltoEdition() ? kZeltoViewerProgId : kViewerProgId);
}

Variant oneBased(const std::vector<std::string>& values) { return Variant(automation::makeArray(values, 1)); }

Variant oneBasedFlags(const std::vector<bool>& values) {
  automation::SafeArray a(values.size(), 1);
  for (size_t i = 0; i < values.size(); ++i) a.items[i] = Variant(static_cast<bool>(values[i]));
  return Variant(std::move(a));
}

// The six-argument loadObject of the main edition's viewer.
bool loadSix(const ObjectPtr& viewer, const Sheets& s, bool onFront, const std::string& caption) {
  const auto answer = automation::tryCall(
      viewer, "loadObject",
      Args{Variant(static_cast<int16_t>(s.size())), oneBased(s.paths), oneBased(s.titles),
           Variant(initGS::systemUserRoot + "/systemInformationsForActiveX.txt"), Variant(onFront),
           Variant(caption)});
  try {
    return answer && answer->toBool();
  } catch (...) {
    return false;
  }
}

// The five-argument loadObject of the optimisation edition's viewer.
bool loadFive(const ObjectPtr& viewer, const Sheets& s, const std::string& caption) {
  const auto answer = automation::tryCall(viewer, "loadObject",
                                          Args{Variant(static_cast<int16_t>(s.size())), oneBased(s.paths),
                                               oneBased(s.titles), oneBasedFlags(s.protect), Variant(caption)});
  try {
    return answer && answer->toBool();
  } catch (...) {
    return false;
  }
}

// Title of the sheet of input i of a table-display node.
std::string inputTitle(qelNode& node, int i, qelNode& parent) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  const std::string bound = outputName(parent, io.getParentOutputNumber(i));
  if (parent.capType == nodekind::DataFolder) {
    const int n = parent.folderElmsRunIter;
    return n >= 1 && n < static_cast<int>(parent.folderElmsName.size()) ? parent.folderElmsName[n] : bound;
  }
  if (nodekind::isScriptKind(parent.capType)) return bound;
  if (!parent.isVariableNOutput() && (parent.isData() || io.m_nInput == 1)) return parent.captionN();
  return bound;
}

// The file of a data parent as a sheet: stand-alone, a non-empty file is
// used as it is and a placeholder is resolved against the parent's flow;
// client/server, against the node's own flow.
std::string dataParentSheet(qelNode& node, qelNode& parent) {
  const std::string path = dataNode::setDataResultToBinary(parent, false);
  if (path.empty()) return path;
  if (clientMode()) return modTransDataFormat::resolveDataFilePath(path, node.getPrjFlow());
  if (sizeOf(path) > 0) return path;
  return modTransDataFormat::resolveDataFilePath(path, parent.getPrjFlow());
}

// Checks of the sheets before a show: none, or one of size 0.
bool sheetsCanBeShown(const Sheets& s) {
  if (s.size() == 0) {
    prtMessage("表示されるデータが存在しません。");
    return false;
  }
  // A file that is not there counts as empty: the viewer could not open it.
  for (size_t i = 0; i < s.size(); ++i)
    if (sizeOf(s.paths[i]) <= 0) {
      platform::msgBox("開こうとしているデータ \"" + s.titles[i] + " \"のサイズが 0 です。");
      return false;
    }
  return true;
}

// "基本情報" of every sheet through the script engine, each written to a
// new temporary qdt file; the list then alternates sheet and summary.
bool addSummarySheets(Sheets& s, NodeFlowWindow* flow) {
  const std::string script = Module2::getTempFileName();
  if (script.empty() || !platform::writeFileBytes(script, "基本情報=baseInfos(a);")) return false;
  Sheets out;
  bool ok = true;
  for (size_t i = 0; ok && i < s.size(); ++i) {
    const int32_t in = modTransDataFormat::readQdtFileToDs(s.paths[i], flow);
    std::vector<int32_t> handles;
    ok = in != 0 && scriptRun::runExprEvalOnSheets(script, "a,基本情報", "基本情報 - DataView", {in}, 1, handles) &&
         !handles.empty() && handles[0] != 0;
    std::string summary;
    if (ok) {
      summary = Module1::makeUniqTempPath(initGS::systemTemp, "qdt");
      ok = !summary.empty() && modTransDataFormat::writeDsToQdtFile(handles[0], summary);
    }
    if (in != 0) modTransDataFormat::deleteDataSheet(in);
    if (!handles.empty() && handles[0] != 0) modTransDataFormat::deleteDataSheet(handles[0]);
    if (!ok) break;
    out.add(s.paths[i], s.titles[i], s.protect[i], s.named[i]);
    out.add(summary, s.titles[i] + "_基本情報", false);
  }
  std::error_code ec;
  fs::remove(script, ec);
  if (ok) s = std::move(out);
  return ok;
}

// Client/server: every sheet fetched from the server into a new file of the
// local data-view folder; fetched sheets are not protected.
bool fetchSheets(Sheets& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const std::string local = Module1::makeUniqTempPath(initGS::systemDataSheetView, "qdt");
    if (local.empty() || !modClient::getFilesFromServer(1, {modClient::toServerPath(s.paths[i])}, {local})) {
      platform::msgBox("結果がありません。");
      return false;
    }
    s.paths[i] = local;
    s.protect[i] = false;
  }
  return true;
}

// Copies through a temporary file, so that source and target may be the same
// file; the copy is made writable.
bool copyThroughTemp(const std::string& src, const std::string& dst) {
  const std::string temp = Module2::getTempFileName();
  if (temp.empty()) return false;
  bool ok = initGS::myCopyFile(src, temp) && initGS::myCopyFile(temp, dst);
  std::error_code ec;
  fs::remove(temp, ec);
  if (ok) fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return ok;
}

// The node's data-sheet and info files of its work folder
// ("qelNode<key>.*.qdt", "qelNode<key>.*.ifo").
std::vector<fs::path> sheetAndInfoFiles(qelNode& node) {
  std::vector<fs::path> found;
  NodeFlowWindow* flow = node.getPrjFlow();
  if (!flow) return found;
  const std::string head = "qelNode" + std::to_string(node.key()) + ".";
  std::error_code ec;
  for (fs::directory_iterator it(flow->getWorkPath(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    if (name.rfind(head, 0) == 0 && (ext == ".qdt" || ext == ".ifo") && name.size() > head.size() + ext.size())
      found.push_back(it->path());
  }
  return found;
}

// The files moved aside while the data sheet loads, put back when it does not.
class KeptAside {
 public:
  explicit KeptAside(const std::vector<fs::path>& files) {
    folder_ = Module1::makeUniqTempPath(initGS::systemTemp, "tmp");
    std::error_code ec;
    if (folder_.empty() || !fs::create_directories(folder_, ec)) return;
    for (const fs::path& f : files) {
      const fs::path kept = fs::path(folder_) / f.filename();
      fs::rename(f, kept, ec);
      if (ec) {
        ec.clear();
        if (fs::copy_file(f, kept, fs::copy_options::overwrite_existing, ec)) fs::remove(f, ec);
      }
      if (!ec) moved_.push_back(f);
    }
  }
  ~KeptAside() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  void putBack() {
    std::error_code ec;
    for (const fs::path& f : moved_) {
      const fs::path kept = fs::path(folder_) / f.filename();
      fs::rename(kept, f, ec);
      if (ec) {
        ec.clear();
        fs::copy_file(kept, f, fs::copy_options::overwrite_existing, ec);
      }
    }
    moved_.clear();
  }
  KeptAside(const KeptAside&) = delete;
  KeptAside& operator=(const KeptAside&) = delete;

 private:
  std::string folder_;
  std::vector<fs::path> moved_;
};

}  // namespace

DataViewServices& dataViewServices() {
  static DataViewServices s;
  return s;
}

// ---------------------------------------------------------------- table-display node

bool runDataSheet(qelNode& node) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  NodeFlowWindow* flow = node.getPrjFlow();
  qelNode* p1 = io.m_nInput >= 1 ? io.getParent(1) : nullptr;
  if (node.nParent == 1 && node.getParent(1) && node.getParent(1)->capType == nodekind::Prediction) {
    // The prediction node's outputs vary: match again before every show.
    node.clearInputMatching();
    node.tryAutoNodeIOMatch();
    p1 = io.m_nInput >= 1 ? io.getParent(1) : nullptr;
  } else if (io.m_nInput == 1 && p1 && p1->capType == nodekind::SMenuFunction) {
    prtMessage("関数" + node.name + "の結果をテーブル表示で開けません。");
    return false;
  }

  Sheets sheets;
  if (p1 && p1->capType == nodekind::ModuleInput) {
    if (io.m_nInput == 0) return false;
    std::vector<std::shared_ptr<NodeIOData>> results;
    if (!nodeRun::collectParentResult(node, results, "kbx", true)) return false;
    for (int i = 1; i <= io.m_nInput; ++i) {
      const auto& r = results[i - 1];
      const std::string output = outputName(*p1, io.getParentOutputNumber(i));
      // A table held as a sheet is written to the module input's own file;
      // one the disk refused is told by the node and the reason.
      int refusal = 0;
      const std::string qdt = r ? r->getDataAsQdtPath(p1->myNodeQdtPathName(output), flow, &refusal) : std::string();
      if (refusal != 0) return runRefusal::tellRefusedRun(node, refusal);
      sheets.add(modTransDataFormat::resolveDataFilePath(qdt, flow), output, true);
    }
  } else if (p1 && p1->capType == nodekind::DataFolder) {
    std::vector<std::string> paths;
    p1->getFolderElmPathList(paths);
    for (int n = 1; n <= p1->sizeFolder; ++n)
      sheets.add(paths[n], outputName(*p1, 1) + ".elm" + std::to_string(n), true);
  } else {
    if (!node.parentResultFormatCheck()) return false;
    for (int i = 1; i <= io.m_nInput; ++i) {
      qelNode* p = io.getParent(i);
      if (!p || !p->isValid()) continue;
      const std::string title = inputTitle(node, i, *p);
      std::string path;
      if (p->isData()) {
        path = dataParentSheet(node, *p);
      } else {
        const int k = io.getParentOutputNumber(i);
        auto r = p->getMyResult(k);
        if (!r) {
          prtMessage("[" + p->captionN() + "] の結果を開けません。");
          return false;
        }
        int refusal = 0;
        path = modTransDataFormat::resolveDataFilePath(
            r->getDataAsQdtPath(p->myNodeQdtPathName(outputName(*p, k)), p->getPrjFlow(), &refusal), flow);
        // A table the disk refused is told by the node and the reason.
        if (refusal != 0) return runRefusal::tellRefusedRun(node, refusal);
      }
      if (path.empty()) {
        prtMessage("関数" + node.name + "の結果を開けません。");
        return false;
      }
      sheets.add(path, title, true);
    }
  }

  node.clearParentResultIfNeed();
  if (!sheetsCanBeShown(sheets)) return false;

  ObjectPtr viewer = newViewer(flow);
  const std::string caption = p1 ? p1->captionN() : node.captionN();
  if (!loadSix(viewer, sheets, Module1::dataViewOnTop != 0, caption)) {
    prtMessage("関数" + node.name + "の結果を開けません。");
    automation::tryCall(viewer, "disconnect");
    return false;
  }
  automation::tryCall(viewer, "Show");
  if (p1 && !p1->saveResultToQdt) p1->funForgetMyResult(false);
  return true;
}

// ---------------------------------------------------------------- data view of a node

bool dataTableView(qelNode& node, bool& onFront) {
  if (!node.myAllResultFormatCheck()) return false;
  connection::disconnectDllRunNode();
  NodeFlowWindow* flow = node.getPrjFlow();
  if (!node.isData() && !node.HasResult()) {
    platform::msgBox("結果がありません。");
    return false;
  }
  // A saved table that is gone or empty is named by the project's file.
  if (const auto lost = savedtables::lostTablesOf(node); !lost.empty()) {
    prtMessage(savedtables::lostLine(node, lost));
    return false;
  }

  Sheets sheets;
  if (node.capType == nodekind::DataFolder) {
    if (node.sizeFolder < 1) {
      platform::msgBox("フォルダが空です。");
      return false;
    }
    std::vector<std::string> paths;
    node.getFolderElmPathList(paths);
    for (int n = 1; n <= node.sizeFolder; ++n)
      sheets.add(paths[n], outputName(node, 1) + ".elm" + std::to_string(n), true);
  } else {
    if (dataNode::setDataResultToBinary(node, false).empty()) {
      // An import stopped, cancelled or refused with its reason has told
      // its end in the message window.
      if (!Module2::runEndTold()) platform::msgBox("結果がありません。");
      return false;
    }
    for (int v = 1; v <= node.myIoMatchInfo->m_nOutput; ++v) {
      auto r = node.getMyResult(v);
      if (!r) continue;
      const std::string name = outputName(node, v);
      const std::string expected = node.myNodeQdtPathName(name);
      int refusal = 0;
      std::string path = r->getDataAsQdtPath(expected, flow, &refusal);
      // A table the disk refused is told by the node and the reason, not by
      // its work file.
      if (refusal != 0) return runRefusal::tellRefusedRun(node, refusal);
      // A result whose file is gone (its folder removed) is named by the
      // file the node keeps it in.
      if (path.empty()) path = expected;
      sheets.add(modTransDataFormat::resolveDataFilePath(path, flow), name, true, r->sourceFile());
      r->setDataSheetP(0);
    }
  }
  // (A client's sheets are files of the server, fetched below.)
  for (const std::string& path : sheets.paths)
    if (!clientMode() && !platform::fileExists(path)) {
      prtMessage(node.captionN() + "：データビューを開けません。ファイル「" + path + "」がありません。");
      return false;
    }

  if (Module1::dataViewSummary != 0 && !addSummarySheets(sheets, flow)) return false;
  if (clientMode() && !fetchSheets(sheets)) return false;

  ObjectPtr viewer = newViewer(flow);
  bool loaded;
  if (isZeltoEdition()) {
    loaded = loadFive(viewer, sheets, node.captionN());
  } else {
    if (!onFront) onFront = Module1::dataViewOnTop != 0;
    loaded = loadSix(viewer, sheets, onFront, node.captionN());
  }
  if (!loaded && viewer) {
    // The viewer refuses a file that is no table (damaged, or another kind).
    std::string files;
    for (const std::string& path : sheets.named) files += "ファイル「" + path + "」";
    prtMessage(node.captionN() + "：データビューを開けません。" + files +
               "を表として読めません（壊れているか、表のファイルではありません）。");
    automation::tryCall(viewer, "disconnect");
    return false;
  }
  if (!loaded) return false;
  automation::tryCall(viewer, "Show");
  return true;
}

// ---------------------------------------------------------------- editing data nodes

bool editMyData(qelNode& node) {
  if (!node.isData()) return false;
  return node.isZeltoDataNode() ? editMyData_zeltoData(node) : editMyData_tableData(node);
}

bool editMyData_tableData(qelNode& node) {
  NodeFlowWindow* flow = node.getPrjFlow();
  long long size = 0;
  if (auto r1 = node.getMyResult(1)) {
    size = r1->getFileSize(flow);
  } else if (clientMode()) {
    size = modClient::srvGetFileSize(modClient::toServerPath(node.pathName));
  } else {
    size = sizeOf(node.pathName);
  }
  if (size > kMaxEditableFileSize) {
    platform::msgBox("データは編集できません。\r\nデータのサイズが編集可能なサイズを超えています。");
    return false;
  }

  const std::string text = dataNode::setDataResultToText(node, false);
  if (text.empty() || !platform::fileExists(text)) {
    prtMessage("データ定義ファイル " + (text.empty() ? node.pathName : text) + " が存在しません。");
    return false;
  }
  const std::string target = node.myNodeTextPathName(outputName(node, 1));
  if (clientMode()) {
    const std::string server = modClient::toServerPath(target);
    if (text != target && !copyThroughTemp(text, target)) return false;
    if (modClient::serverFileExists(server) && !modClient::getFileFromServer(target)) return false;
  } else if (!copyThroughTemp(text, target)) {
    return false;
  }

  // The data sheets and info files of the node are out of date once the text
  // is edited; they are kept aside until the sheet has loaded.
  const auto previousResult = node.getMyResult(1);
  const std::string previousPath = node.pathName;
  auto edited = std::make_shared<NodeIOData>();
  edited->setTxtPathName(target);
  node.setMyResult(1, edited);
  node.pathName = target;
  const auto files = sheetAndInfoFiles(node);
  KeptAside kept(files);
  if (clientMode())
    for (const fs::path& f : files)
      if (f.extension() == ".qdt") modClient::serverRemoveFile(modClient::toServerPath(f.string()));

  auto& open = dataViewServices().openDataSheetForEdit;
  if (!open || !open(node, node.getMyInfoFullPath(), target)) {
    kept.putBack();
    node.setMyResult(1, previousResult);
    node.pathName = previousPath;
    return false;
  }
  return true;
}

bool editMyData_zeltoData(qelNode& node) {
  if (node.myIoMatchInfo->m_nOutput != 1) return false;
  NodeFlowWindow* flow = node.getPrjFlow();
  NodeIOData source;
  source.setTxtPathName(node.pathName);
  const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "txt");
  const std::string text = temp.empty() ? "" : source.getDataAsTextPath(temp, flow, "", "", false, true);
  if (text.empty() || !platform::fileExists(text)) {
    prtMessage("ファイル\r\n" + node.pathName + "\r\nが開けません。");
    return false;
  }
  const std::string target = node.myNodeZeltoDataPathName(outputName(node, 1));
  const bool copied = copyThroughTemp(text, target);
  std::error_code ec;
  if (text == temp) fs::remove(temp, ec);
  if (!copied) return false;
  auto r1 = std::make_shared<NodeIOData>();
  r1->setTxtPathName(target);
  node.setMyResult(1, r1);
  node.pathName = target;
  auto& open = dataViewServices().openReportForDataEdit;
  return open && open(node, target);
}

// ---------------------------------------------------------------- relation diagram

bool webDiagramView(qelNode& node) {
  if (node.capType != nodekind::WebDiagram) return false;
  const std::string path = node.myNodeWebDiagramPathName();
  if (!platform::fileExists(path)) return false;
  Module1::runWebDiagram(path);
  return true;
}

void install() {
  runServices().kindRoutines[nodekind::TableDisplay] = [](qelNode& node, int16_t&) { return runDataSheet(node); };
}

}  // namespace execution::dataView
