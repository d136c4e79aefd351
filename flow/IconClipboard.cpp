/*
 * Copies, pastes and deletes the icons of a flow window together with their nodes, and makes icons
 * from dropped files. A copy travels by disk: the nodes and a table of places and family keys go
 * into a fresh folder whose path is kept in initGS, and the paste finds them again through that
 * path. The paste first makes nodes and icons, then rebuilds the links from pairs of old and new
 * keys; if a node or icon cannot be made, it takes out what it has added. The install function
 * hangs the commands on flowCommands and must run before they can be called from there.
 */
#include "flow/IconClipboard.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "execution/AddOnRun.h"
#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/IconInfo.h"
#include "flow/PrjFlow.h"
#include "flow/SelectionFrame.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "framework/MatrixData.h"
#include "platform/CsvText.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/RealText.h"
#include "system/GUIConfig.h"
#include "system/Module1Util.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace iconclip {
namespace {

constexpr const char* kPositionsFile = "soutaiPos.csv";
constexpr const char* kPasteFailed = "貼り付けに失敗しました。何も貼り付けていません。";

using nodeservice::prtMessage;

// A place as the single-precision value the paste reads back.
std::string singleText(double v) { return platform::singleText(static_cast<float>(v)); }

// The number counts from 1, so the second copied node lands in "n2". The paste counts entries by
// that leading "n", so the prefix must stay the same on both sides.
std::string nodeFolder(const std::string& copyFolder, int i) { return copyFolder + "/n" + std::to_string(i); }

// Keys each followed by one blank; a single blank for none.
std::string keyList(const std::vector<qelNode*>& nodes) {
  std::string s;
  // Null and invalid nodes are left out, so a list holding only such nodes also ends up as the
  // single blank. Keys 3 and 8 give "3 8 ".
  for (const qelNode* n : nodes)
    if (n && n->isValid()) s += std::to_string(n->key()) + " ";
  return s.empty() ? " " : s;
}

std::vector<qelNode*> parentsOf(const qelNode& nd) {
  std::vector<qelNode*> out;
  // Parents are numbered from 1 to nParent, not from 0.
  for (int i = 1; i <= nd.nParent; ++i) out.push_back(nd.getParent(i));
  return out;
}

std::vector<int16_t> splitKeys(const std::string& text) {
  std::vector<int16_t> keys;
  std::istringstream in(text);
  std::string word;
  // Reading by words skips blanks, so the single blank that keyList writes for no keys comes back
  // as an empty list, and "3 8 " as 3 and 8.
  while (in >> word) {
    try {
      keys.push_back(static_cast<int16_t>(std::stoi(word)));
    } catch (...) {
      // A word that is no key is passed over.
      platform::logCaught("reading a copied icon key");
    }
  }
  return keys;
}

// Takes a node that was pasted or dropped out of the window again.
void removePastedNode(PrjFlow& f, qelNode& nd) {
  // The key and the work path are read before removeNode, because the node may not be used once
  // the project has let go of it.
  const int16_t key = nd.key();
  const std::string work = f.getWorkPath();
  f.getProject()->removeNode(key);
  f.unloadIcon(key);
  // With an empty work path the name would become "/qelNode<key>" and the deletion would search
  // the root of the file system.
  if (!work.empty()) deleteNodeWorkFiles(work + "/qelNode" + std::to_string(key));
}

}  // namespace

// ---------------------------------------------------------------- copy

void mnuPrjIconCopy(PrjFlow& f) {
  std::vector<qelNode*> nodes;
  if (f.ioBoxesHidden()) {
    qelNode* nd = f.getQelNode(f.curIcon());
    if (!nd || !nd->isValid()) return;
    nodes.push_back(nd);
  } else {
    int16_t count = 0;
    std::vector<qelNode*> selected;
    // The selection is filled from slot 1 on; slot 0 is no node. The valid entries are therefore
    // slots 1 to count, which is why the ranges below start at begin() + 1.
    selection::getSelectedNodes(f, count, selected);
    const auto chosen = [&](const qelNode* n) {
      return n && std::find(selected.begin() + 1, selected.begin() + 1 + count, n) != selected.begin() + 1 + count;
    };
    // One outside box in the selection refuses the whole copy, and the earlier copy stays as it
    // was. A box that is null counts as not chosen.
    if (chosen(f.output_to_outside)) {
      prtMessage("「外部への出力」をコピーできません");
      return;
    }
    if (chosen(f.input_from_outside)) {
      prtMessage("「外部からの入力」をコピーできません");
      return;
    }
    nodes.assign(selected.begin() + 1, selected.begin() + 1 + count);
  }
  if (nodes.empty()) return;
  copyIconsToClipboardFolder(f, nodes);
}

void copyIconsToClipboardFolder(PrjFlow& f, const std::vector<qelNode*>& nodes) {
  const std::string clip = initGS::systemUserRoot + "/temp/IconCopy";
  std::error_code ec;
  if (platform::folderExists(clip)) {
    // Up to three passes, since an entry that could not be removed at first may go on a later try.
    // What still remains is tolerated, because the new copy gets a folder of its own.
    for (int attempt = 0; attempt < 3; ++attempt) {
      bool emptied = true;
      for (fs::directory_iterator it(clip, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        if (rm) emptied = false;
      }
      if (emptied) break;
    }
  } else {
    fs::create_directories(clip, ec);
  }
  const std::string folder = Module1::makeUniqTempPath(clip, "");
  if (folder.empty()) return;
  // The path is published before the writing starts, so a failed write has to clear it again
  // below.
  initGS::setIconCopyFolder(folder);
  if (!writeCopiedIcons(f, folder, nodes)) {
    // A copy that is not whole is never pasted.
    fs::remove_all(folder, ec);
    initGS::setIconCopyFolder("");
    prtMessage("アイコンをコピーできませんでした。");
  }
}

bool writeCopiedIcons(PrjFlow& f, const std::string& folder, const std::vector<qelNode*>& nodes) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  // The start values lie far beyond canvas places, so the first node replaces them.
  double minLeft = 1e10, minTop = 1e10;
  std::vector<std::pair<double, double>> places;  // left, top
  for (size_t i = 0; i < nodes.size(); ++i) {
    qelNode* nd = nodes[i];
    const std::string dir = nodeFolder(folder, static_cast<int>(i + 1));
    fs::create_directories(dir, ec);
    if (!nd->dumpToFolder(dir)) return false;
    double left = nd->x, top = nd->y;
    // The place of the icon on the canvas wins over the one stored in the node, which serves only
    // when the node has no icon loaded.
    if (UsrIcon* ic = f.icon(nd->key())) {
      left = ic->Left();
      top = ic->Top();
    }
    places.emplace_back(left, top);
    minLeft = std::min(minLeft, left);
    minTop = std::min(minTop, top);
  }
  MatrixData table;
  table.initFromSize(static_cast<int32_t>(nodes.size()) + 1, 5);
  const char* header[] = {"qelNodeのkey", "相対top", "相対left", "子ノードのkey（スペース区切り）",
                          "親ノードのkey（スペース区切り）"};
  for (int c = 0; c < 5; ++c) table.setData(1, c + 1, header[c]);
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Row 1 is the header, so the node in folder "n1" has row 2. With icons at left 100, top 50
    // and left 160, top 30, the smallest values are 100 and 30; the rows then hold top 20, left 0
    // and top 0, left 60.
    const int row = static_cast<int>(i) + 2;
    table.setData(row, 1, std::to_string(nodes[i]->key()));
    table.setData(row, 2, singleText(places[i].second - minTop));
    table.setData(row, 3, singleText(places[i].first - minLeft));
    table.setData(row, 4, keyList(nodes[i]->getChildNode()));
    table.setData(row, 5, keyList(parentsOf(*nodes[i])));
  }
  return table.saveToFile(folder + "/" + kPositionsFile);
}

// ---------------------------------------------------------------- paste

bool hasCopiedIcons() {
  const std::string folder = initGS::getIconCopyFolder();
  if (folder.empty() || !platform::folderExists(folder)) return false;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (platform::lowerAscii(it->path().extension().string()) == ".csv" && it->is_regular_file(ec)) return true;
  return false;
}

void mnuPrjPaste(PrjFlow& f) {
  const std::string folder = initGS::getIconCopyFolder();
  qelProject* pj = f.getProject();
  if (folder.empty() || !pj) return;
  // Counts the node folders by their first letter; soutaiPos.csv starts with another one and is
  // not counted. The table must then have a row for each of them besides the header.
  int n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind('n', 0) == 0) ++n;
  MatrixData table;
  if (!table.initFromCsvFile(folder + "/" + kPositionsFile)) return;
  if (table.getNRow() < n + 1 || table.getNCol() < 5) return;

  struct Row {
    int16_t oldKey = 0;
    double top = 0, left = 0;
    std::vector<int16_t> children, parents;
  };
  std::vector<Row> rows;
  for (int r = 2; r <= n + 1; ++r) {
    Row row;
    // A key or place that is no number gives up the paste while the project is still untouched.
    try {
      row.oldKey = static_cast<int16_t>(std::stoi(table.getData(r, 1)));
      row.top = std::stod(table.getData(r, 2));
      row.left = std::stod(table.getData(r, 3));
    } catch (...) {
      return;
    }
    row.children = splitKeys(table.getData(r, 4));
    row.parents = splitKeys(table.getData(r, 5));
    rows.push_back(std::move(row));
  }

  double x0 = 0, y0 = 0;
  f.getMenuPosition(x0, y0);
  // Every place is checked before the first node is made, so a paste that does not fit needs no
  // undoing. Places are relative to the menu position: at x0 = 500 an icon with left 60 goes to
  // 560, which must not exceed the canvas width less 20.
  for (const Row& row : rows) {
    if (x0 + row.left > PrjFlow::canvasWidth - 20) {
      prtMessage("貼り付け可能なエリア(横幅)を超えました");
      return;
    }
    if (y0 + row.top > PrjFlow::canvasHeight - 20) {
      prtMessage("貼り付け可能なエリア(高さ)を超えました");
      return;
    }
  }

  std::vector<qelNode*> pasted;
  std::vector<int16_t> oldKeys, newKeys;
  // Removes the newest node first and redraws the arrows once at the end. It works on the pasted
  // list alone, so a node must be in that list to be taken back.
  auto undoPaste = [&] {
    for (auto it = pasted.rbegin(); it != pasted.rend(); ++it) removePastedNode(f, **it);
    f.reCreateAllArrow();
  };
  for (int k = 1; k <= n; ++k) {
    const Row& row = rows[k - 1];
    qelNode* nd = pj->newNode("", f.getWorkPath());
    nd->setPrjFlow(&f);
    const int16_t newKey = nd->key();
    if (!nd->restoreFromFolder(nodeFolder(folder, k), newKey, true)) {
      // The node is already in the project although its restore failed, so it joins the list
      // before the undo.
      pasted.push_back(nd);
      undoPaste();
      prtMessage(kPasteFailed);
      return;
    }
    nd->setPrjFlow(&f);
    pasted.push_back(nd);
    IconInfo info;
    info.captionN = nd->captionN();
    info.capType = static_cast<int16_t>(nd->capType);
    if (!iconcreate::makeNewIconWithFile(f, x0 + row.left, y0 + row.top, info, nd->capType, "", "", nd)) {
      undoPaste();
      prtMessage(kPasteFailed);
      return;
    }
    // Both lists grow together: the same index gives a node's old key and its new one, for
    // instance 3 and 11. The linking and the check on parents below rely on this.
    oldKeys.push_back(row.oldKey);
    newKeys.push_back(newKey);
  }

  // Linking waits until all nodes exist, because a node's parent or child may come later in the
  // copy. The key pairs are complete only now.
  for (size_t i = 0; i < pasted.size(); ++i) {
    const Row& row = rows[i];
    pasted[i]->remakeIOMatch(n, oldKeys, newKeys, static_cast<int>(row.children.size()), row.children,
                             static_cast<int>(row.parents.size()), row.parents);
  }
  for (size_t i = 0; i < pasted.size(); ++i) {
    const Row& row = rows[i];
    // Runs as a second pass, after remakeIOMatch has been called for every pasted node. When the
    // parents cannot be restored, the node falls back on automatic matching.
    if (!pasted[i]->myIoMatchInfo->restoreParentNode(static_cast<int>(row.parents.size()), row.parents))
      pasted[i]->tryAutoNodeIOMatch();
  }
  f.EditFLG = true;
  iconcreate::RefreshIcon(f);
  f.reCreateAllArrow();
  // A pasted node keeps its results while every parent it had came along; one
  // cut off from a parent forgets them, and its children theirs.
  for (size_t i = 0; i < pasted.size(); ++i) {
    const std::vector<int16_t>& parents = rows[i].parents;
    // With old keys 3 and 5 copied, a node with parents 3 and 9 fails the test because 9 stayed
    // behind. A node without parents passes, since all_of is true for an empty list.
    const bool allCame = std::all_of(parents.begin(), parents.end(), [&](int16_t k) {
      return std::find(oldKeys.begin(), oldKeys.end(), k) != oldKeys.end();
    });
    if (!allCame) pasted[i]->funForgetResult(false, false);
  }
}

// ---------------------------------------------------------------- delete

void deleteNodeWorkFiles(const std::string& name) {
  const fs::path p(name);
  // The dot keeps other nodes' files out: "qelNode1." matches "qelNode1.dat" but not
  // "qelNode12.dat".
  const std::string head = p.filename().string() + ".";
  std::error_code ec;
  // The matches are collected first and removed afterwards, so that the folder does not change
  // under the running iterator.
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(head, 0) == 0) doomed.push_back(it->path());
  for (const fs::path& d : doomed) {
    std::error_code rm;
    fs::remove_all(d, rm);
  }
}

void mnuIconDel(PrjFlow& f, bool removeCompletely) {
  qelProject* pj = f.getProject();
  qelNode* nd = f.getQelNode(f.curIcon());
  if (!pj || !nd || !nd->isValid()) return;
  f.hideIconIOInfo();
  const bool moduleIO = nd->capType == nodekind::ModuleInput || nd->capType == nodekind::ModuleOutput;
  // The undo copy is taken first, while the node still has its results and links.
  if (!moduleIO && !removeCompletely) nd->deleteToUnDoDir();
  // The window's pointers to its outside boxes are cleared before the node goes, so they cannot
  // dangle.
  if (f.input_from_outside == nd) f.input_from_outside = nullptr;
  if (f.output_to_outside == nd) f.output_to_outside = nullptr;
  // A copy of the child list is kept, since it is used again after steps that may change the
  // node's links.
  const std::vector<qelNode*> children = nd->getChildNode();
  for (qelNode* c : children)
    if (!c->isUseParentData(nd)) c->notForget = true;
  const bool database = nd->isDatabase();
  if (database) {
    // Only a child whose sole parent is this database and which has a result becomes a data icon.
    // In this branch funForgetResult is not called on the deleted node.
    for (qelNode* c : children)
      if (c->nParent == 1 && c->HasResult()) c->changeMeToDataIcon();
  } else {
    nd->funForgetResult(false, false);
  }
  for (qelNode* c : children) c->notForget = true;
  // The key and the sub-project's window are fetched while the node still exists; after removeNode
  // only these two are used.
  const int16_t key = nd->key();
  PrjFlow* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*nd));
  if (pj->removeNode(key)) {
    f.EditFLG = true;
    f.unloadIcon(key);
    f.reCreateAllArrow();
    if (sub) sub->setWindowVisible(false);
    if (!f.getWorkPath().empty()) deleteNodeWorkFiles(f.getWorkPath() + "/qelNode" + std::to_string(key));
    if (database) iconcreate::RefreshIcon(f);
  }
  // Lowers the flag on every node left in the project, also when removeNode refused, so that the
  // marks set above do not outlast this deletion.
  for (int k = 1; k <= pj->nNode(); ++k)
    if (qelNode* any = pj->getNode(k)) any->notForget = false;
}

void mnuArrowDel(PrjFlow& f) {
  const int n = f.selectedArrow();
  qelProject* pj = f.getProject();
  // Arrows are numbered from 1 and arrowCount lies one past the last: with a count of 3, arrows 1
  // and 2 are valid.
  if (!pj || n < 1 || n >= f.arrowCount()) return;
  // Taken by value, because PreIcon is still needed after reCreateAllArrow has rebuilt the arrows.
  const ClassArrow a = f.arrow(n);
  f.EditFLG = true;
  if (!pj->brkConnection(a.PreIcon, a.NxtIcon)) return;
  f.reCreateAllArrow();
  if (qelNode* parent = pj->getNode(a.PreIcon); parent && parent->isDatabase()) iconcreate::RefreshIcon(f);
}

// ---------------------------------------------------------------- drops

void oleDragDropProc(PrjFlow& f, const std::string& path, double x, double y) {
  std::error_code ec;
  const fs::path p(path);
  if (!fs::exists(p, ec)) {
    platform::msgBox("データファイル（" + path + "）が存在しません");
    return;
  }
  IconInfo info;
  if (fs::is_directory(p, ec)) {
    info.captionN = p.filename().string();
    info.capType = nodekind::DataFolder;
  } else {
    // The extension is looked up in lower case and without its dot, so "Sales.XLS" is searched as
    // "xls".
    std::string ext = platform::lowerAscii(p.extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    const GUIConfig* config = theGUIConfig();
    // Without a configuration the entry stays empty, and the file is refused like one of unknown
    // type.
    const std::string entry = config ? config->getActiveXName(ext, &f) : std::string();
    if (entry.empty()) {
      platform::msgBox(platform::fileRefusalText(path, platform::frameText<platform::Frame::NotProjectFile>()));
      return;
    }
    if (entry == "qmodel") {
      info.captionN = p.stem().string();
      info.capType = nodekind::DataModel;
    } else if (entry == "kobixstudio") {
      if (fs::file_size(p, ec) == 0) {
        platform::msgBox(platform::zeroSizeFileText(p.string()));
        return;
      }
      info.captionN = p.filename().string();
      info.capType = nodekind::DataFile;
    } else {
      // Any other entry is the path of an add-on definition below the system icon folder; its
      // backslashes are turned so that it joins with "/".
      std::string def = entry;
      std::replace(def.begin(), def.end(), '\\', '/');
      info.key = -1;
      info.activeXDefPath = initGS::systemIcon + "/" + def;
      // An "xls" file keeps its extension in the caption, "Sales.xls", while other add-on files
      // show the bare name.
      info.captionN = ext == "xls" ? p.filename().string() : p.stem().string();
      info.capType = nodekind::AddOn64;
    }
  }
  info.iconPath = path;
  qelNode* nd = iconcreate::makeNewIconFromIconInfo(f, x, y, info);
  if (!nd) return;
  // The dropped file becomes the body of the node's info file: the
  // spreadsheet link's workbook, an optimisation node's model or data.
  if (nd->isExcelIcon() || nd->isZeltoIcon()) execution::addOnRun::activeXInitMakeInfoFile(*nd);
  if (UsrIcon* ic = f.icon(nd->key())) ic->setComment(QString::fromStdString(nd->memoN()));
}

// ---------------------------------------------------------------- install

void install() {
  auto& fc = flowCommands();
  fc.copyIcons = [](PrjFlow& f) { mnuPrjIconCopy(f); };
  fc.paste = [](PrjFlow& f) { mnuPrjPaste(f); };
  fc.hasCopiedIcons = [] { return hasCopiedIcons(); };
  fc.deleteIcon = [](PrjFlow& f, bool completely) { mnuIconDel(f, completely); };
  fc.oleDragDropProc = [](PrjFlow& f, const std::string& path, double x, double y) { oleDragDropProc(f, path, x, y); };
  // The earlier handler is saved before it is replaced and captured by value, since this local is
  // gone when a command arrives. Only "mnuArrowDel" is taken here; other commands pass on to it.
  auto previous = fc.menuCommand;
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    if (command == "mnuArrowDel") return mnuArrowDel(f);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace iconclip
