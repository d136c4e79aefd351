// The node block and the moves of a node with its files: the copy to a
// folder and back (copy and paste of icons), the undo slot of a deleted
// node, and the rewriting of stored paths when keys or folders change.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "model/AddOnObject.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOCommon.h"
#include "model/NodeIOData.h"
#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "model/Ver21NodeContents.h"
#include "model/qelNode.h"
#include "platform/FailureFrames.h"
#include "platform/RealText.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/Module2.h"
#include "system/initGSUtil.h"

#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace {

const char* const kPersistEol = "\r\n";
// These marker lines are part of the stored format. NodeIO_restoreFromFile compares the whole
// trimmed line with them, spaces and case included.
const char* const kHasResultTrue = "HasResult = True";
const char* const kHasResultFalse = "HasResult = False";
// Number of deleted nodes kept for undo; deleteToUnDoDir drops the oldest slot beyond this.
constexpr int kUndoSlots = 50;

// Folds ASCII letters alone, so other characters, such as Japanese ones in a folder name, must
// match exactly.
bool startsWithNoCase(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && platform::lowerAscii(text.substr(0, head.size())) == platform::lowerAscii(head);
}

// Works like the line reader of the input/output block, but its message is worded for the user:
// restoreFromFolder shows the text of whatever is thrown here.
std::string persistLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error("アイコンの記述が途中で終わっています");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}


// Entries of folder whose names begin with prefix (exact case), files or folders.
std::vector<fs::path> entriesWithPrefix(const std::string& folder, const std::string& prefix, bool folders) {
  // The list is complete before it is returned, so callers may move or copy the entries while they
  // walk through it.
  std::vector<fs::path> out;
  for (const std::string& name : folders ? projectfolder::folderNames(folder) : projectfolder::fileNames(folder))
    if (name.compare(0, prefix.size(), prefix) == 0) out.push_back(fs::path(folder) / name);
  return out;
}

using projectfolder::copyTree;

// With the heads "qelNode3." and "qelNode12.", the name qelNode3.out1.qdt becomes
// qelNode12.out1.qdt. The heads end in a dot so that key 3 does not also match qelNode31. Other
// names come back unchanged.
std::string renamedForKey(const std::string& name, const std::string& oldHead, const std::string& newHead) {
  return name.compare(0, oldHead.size(), oldHead) == 0 ? newHead + name.substr(oldHead.size()) : name;
}

}  // namespace

// ---------------------------------------------------------------- node block

bool qelNode::checkStorablePath(const std::string& path) {
  // Tells the user about the comma itself, so a caller only has to stop and return false.
  if (path.find(',') == std::string::npos) return true;
  platform::msgBox("パス「" + path + "」にはカンマ（,）が含まれているため、アイコンの情報を保存できません。\r\n" +
                       "カンマを含まないパスを指定してください。",
                   platform::vbOKOnly | platform::vbExclamation);
  return false;
}

// The checks run and the whole node line is put together before anything goes to out, so a false
// return leaves the stream as it was.
bool qelNode::dumpToFile(std::ostream& out) {
  if (capType == nodekind::Spreadsheet) saveExcelBook();
  // The node line has no quoting: a comma inside a text field would shift
  // every later field when read back.
  if (!checkStorablePath(pathName)) return false;
  for (const std::string* text : {&name, &m_caption, &upTime}) {
    if (text->find(',') != std::string::npos) {
      platform::msgBox("アイコン「" + m_caption + "」の名前にカンマ（,）が含まれているため保存できません。",
                       platform::vbOKOnly | platform::vbExclamation);
      return false;
    }
  }
  // A node that is no data folder but has a sizeFolder gets filler names and paths. The line must
  // carry two fields for every counted element, because the reader asks for exactly that many.
  if (capType != nodekind::DataFolder && sizeFolder > 0) {
    folderElmsName.assign(static_cast<size_t>(sizeFolder) + 1, "a");
    folderElmsPath.assign(static_cast<size_t>(sizeFolder) + 1, "a");
  }
  for (int i = 1; i <= sizeFolder; ++i) {
    // The lists may be shorter than sizeFolder says, hence the size tests; entries that are absent
    // are written as empty fields further down.
    if (i < static_cast<int>(folderElmsName.size()) && !checkStorablePath(folderElmsName[i])) return false;
    if (i < static_cast<int>(folderElmsPath.size()) && !checkStorablePath(folderElmsPath[i])) return false;
  }

  std::string line = name + "," + std::to_string(nParent);
  for (int i = 1; i <= nParent; ++i) {
    // A block read but not yet linked keeps its stored parent keys.
    const qelNode* p = getParent(i);
    // A linked parent goes into the line with its newKey, not its m_key, so newKey has to be set
    // on the parents before a node is dumped.
    line += "," + std::to_string(p->isValid() ? p->newKey : getParentNo(i));
  }
  // readFromFile finds these fields by position, counted from the parent list. The two fixed zeros
  // are skipped by the reader but hold their places, so they must stay.
  line += "," + platform::singleText(x) + "," + platform::singleText(y) + "," + m_caption + "," + std::to_string(capType) + "," +
          m_memo + "," + std::to_string(sgrFileNum) + "," + pathName + "," + upTime + ",0,0," +
          std::to_string(sizeFolder) + "," + (saveResultToQdt ? "True" : "False");
  for (int i = 1; i <= sizeFolder; ++i) {
    auto at = [i](const std::vector<std::string>& v) { return i < static_cast<int>(v.size()) ? v[i] : std::string(); };
    line += "," + at(folderElmsName) + "," + at(folderElmsPath);
  }
  out << line << kPersistEol;
  NodeIO_dumpToFile(out);
  return true;
}

void qelNode::NodeIO_dumpToFile(std::ostream& out) {
  myIoMatchInfo->dumpToFile(out);
  bool hasFirst = false;
  // A result that cannot be fetched is treated as absent, so the node itself can still be stored.
  try {
    hasFirst = getMyResult(1) != nullptr;
  } catch (...) {
    platform::logCaught("looking for the first result");
  }
  // The first output decides for all: without a result there, no result block is written, even if
  // a later output has one.
  if (!hasFirst) {
    out << kHasResultFalse << kPersistEol;
    return;
  }
  out << kHasResultTrue << kPersistEol;
  // The reader expects one block per output and knows the count from the input/output block
  // written just before.
  for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i) {
    std::shared_ptr<NodeIOData> r = getMyResult(i);
    if (!r) r = std::make_shared<NodeIOData>();  // keeps the blocks in output order
    r->saveToFile02(out);
  }
}

// Reads what dumpToFile wrote. The fields are numbered from 1 and everything up to the element
// list sits on one line; the input/output block and the results follow. Malformed input throws
// std::runtime_error, and the fields read up to then stay changed.
void qelNode::readFromFile(std::istream& in) {
  int count = 0;
  std::vector<std::string> items;
  initGS::splitCsvLine(count, items, persistLine(in));
  auto field = [&](int k) -> const std::string& {
    // A line with too few fields ends here with a message instead of reading past the end of
    // items.
    if (k < 1 || k > count) throw std::runtime_error("アイコンの行の項目が足りません");
    return items[k];
  };
  auto number = [&](int k) -> int32_t {
    auto v = platform::parseLong(field(k));
    if (!v) throw std::runtime_error("アイコンの行の数値であるべき項目が「" + nodeiotext::excerpt(field(k)) + "」です");
    return *v;
  };

  name = field(1);
  const int32_t n = number(2);
  // Checked before the loop and before the value is narrowed to 16 bits, so a damaged count can
  // neither drive a long loop nor wrap into a valid-looking number.
  if (n < 0 || n > kMaxParents) throw std::runtime_error("アイコンの行の親の数が範囲を超えています");
  std::vector<int16_t> keys;
  for (int i = 1; i <= n; ++i) keys.push_back(static_cast<int16_t>(number(2 + i)));
  nParent = static_cast<int16_t>(n);
  setParentNoList(keys);
  // First field after the parent keys. With two parents k is 5: position in 5 and 6, caption 7,
  // kind 8, memo 9, path 11, time 12, element count 15, the flag 16, and the first element's name
  // and path in 17 and 18.
  int k = 3 + n;
  x = static_cast<float>(number(k));
  y = static_cast<float>(number(k + 1));
  setCaptionN(field(k + 2));
  capType = number(k + 3);
  setMemoN(field(k + 4));
  sgrFileNum = static_cast<int16_t>(number(k + 5));
  pathName = field(k + 6);
  upTime = field(k + 7);
  // Fields k + 8 and k + 9 are the two zeros of the writer and are passed over.
  sizeFolder = static_cast<int16_t>(number(k + 10));
  saveResultToQdt = field(k + 11) == "True";
  if (sizeFolder > 0) {
    folderElmsName.assign(static_cast<size_t>(sizeFolder) + 1, "");
    folderElmsPath.assign(static_cast<size_t>(sizeFolder) + 1, "");
    for (int i = 1; i <= sizeFolder; ++i) {
      folderElmsName[i] = field(k + 10 + 2 * i);
      folderElmsPath[i] = field(k + 11 + 2 * i);
    }
  }
  // Comes after the node line because the result blocks are treated according to capType, which
  // must be known by then.
  NodeIO_restoreFromFile(in);
  repointOwnTextFile();
}

void qelNode::NodeIO_restoreFromFile(std::istream& in) {
  myIoMatchInfo->restoreFromFile(in, this);
  // Has to follow the input/output block, as the number of outputs is known only from there and
  // the loop below fills a result for each of them.
  redimMyResult();
  const std::string marker = platform::trimSpace(persistLine(in));
  if (marker == kHasResultTrue) {
    const std::string work = getSysWork();
    for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i) {
      auto r = std::make_shared<NodeIOData>();
      r->initFromFile02(in, work);
      // The results of a module's input node belong to nodes outside the module, so what was read
      // is reset for this node before it is kept.
      if (capType == nodekind::ModuleInput) r->resetResultForModuleInput(this);
      setMyResult(i, r);
    }
  } else if (marker != kHasResultFalse) {
    // An unknown marker is reported but does not throw; the node then stays without results.
    NodeIOCommon::NodeIOCommon_showMessage("internal error : qelNode::NodeIO_restoreFromFile()");
  }
}

// A data node's own csv/txt work file, stored under an older work folder,
// follows the node into the current work folder.
void qelNode::repointOwnTextFile() {
  // Each test below leaves pathName alone unless it is clearly this node's own work file. For key
  // 7, ".../work_1/qelNode7.out1.csv" passes them all and becomes qelNode7.out1.csv in the current
  // work folder.
  if (platform::trimSpace(pathName).empty()) return;
  const std::string file = projectfolder::fileNameOf(pathName);
  const std::string lowerFile = platform::lowerAscii(file);
  const size_t lastDot = lowerFile.rfind('.');
  if (lastDot == std::string::npos) return;
  const std::string ext = lowerFile.substr(lastDot + 1);
  if (ext != "csv" && ext != "txt") return;
  // Looks for the dot before the extension's dot. If the name begins with its only dot, the search
  // finds that same dot again, which the comparison with lastDot below rules out.
  const size_t secondDot = lowerFile.rfind('.', lastDot == 0 ? 0 : lastDot - 1);
  if (secondDot == std::string::npos || secondDot >= lastDot) return;
  // The part before the last two dots must be exactly the node's own name: qelNode7.a.b.csv yields
  // "qelnode7.a" and is left alone, as is a file of node 71.
  if (lowerFile.substr(0, secondDot) != "qelnode" + std::to_string(m_key)) return;
  if (!startsWithNoCase(file, "qelnode")) return;
  // The file must lie directly in a folder whose name begins with "work_"; a user's file that
  // happens to be named like a node file elsewhere keeps its path.
  if (!startsWithNoCase(projectfolder::fileNameOf(projectfolder::folderPartOf(pathName)), "work_")) return;
  pathName = getSysWork() + "/" + file;
}

// The key follows the node block as two lines, a label and the number. Reading such a text with
// plain readFromFile would leave these two lines in the stream.
bool qelNode::dumpToFileWithKey(std::ostream& out) {
  if (!dumpToFile(out)) return false;
  out << "key =" << kPersistEol << nodeiotext::printNumber(m_key) << kPersistEol;
  return true;
}

void qelNode::readFromFileWithKey(std::istream& in) {
  readFromFile(in);
  persistLine(in);  // "key ="
  m_key = static_cast<int16_t>(nodeiotext::parseNumberLine(persistLine(in)));
}

void qelNode::saveExcelBook() {
  try {
    // A spreadsheet whose window is not shown is left alone, and the book file on disk stays as it
    // is.
    if (!m_excelApp || !m_excelApp->windowVisible()) return;
    const std::string book = myNodeExcelBookPathName();
    // When the open workbook already is the node's file, a plain save is enough. Otherwise the old
    // file is removed and a copy is saved in its place, so the user's workbook keeps its own name
    // and path.
    if (m_excelApp->firstWorkbookFullName() == book) {
      m_excelApp->saveFirstWorkbook();
      return;
    }
    std::error_code ec;
    fs::remove(book, ec);
    m_excelApp->saveFirstWorkbookCopyAs(book);
  } catch (...) {
    platform::logCaught("saving the node's spreadsheet");
  }
}

// ---------------------------------------------------------------- folder copy

bool qelNode::dumpToFolder(const std::string& folderPath) {
  // Whatever fails inside is shown to the user and turned into false. Files copied up to then stay
  // in the folder, so a false return means that the copy is incomplete.
  try {
    {
      // The inner block closes the file before the work files are copied. Binary mode keeps the
      // written "\r\n" as it is.
      std::ofstream out(folderPath + "/qelNode.txt", std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("ファイル " + folderPath + "/qelNode.txt を作成できません。");
      if (!dumpToFileWithKey(out)) throw std::runtime_error("アイコンの情報を書き出せません。");
      // Written data may still sit in the buffer, so a full disk can show up only at this flush.
      if (!out.flush())
        throw std::runtime_error(
            platform::frameText<platform::Frame::FileNotWrittenSentence>(folderPath + "/qelNode.txt"));
    }
    if (capType == nodekind::Module && m_module_project) {
      // A copy of the sub-project as it stands; the live one keeps its folders.
      const std::string target = folderPath + "/" + projectfolder::fileNameOf(myNodeModulePathName());
      if (!m_module_project->saveCopyTo(target))
        throw std::runtime_error("モジュール(" + m_caption + ")のプロジェクトをコピーできません。");
      // For a module the description and the copy of the sub-project are the whole copy; the loop
      // over the work files below is not reached.
      return true;
    }
    // Every file of the node, its results included.
    const std::vector<std::string> files = myWorkFiles();
    const std::string project = m_prjFlow ? m_prjFlow->getPrjPath() : std::string();
    for (const std::string& f : files) {
      const std::string name = projectfolder::fileNameOf(f);
      // A work file of zero bytes marks a result that is kept in the project folder under the same
      // name. Copying the empty file would lose the data, so the project's file goes into the copy
      // under that name.
      std::string source = f;
      // A placeholder stands for the project folder's file.
      if (fs::file_size(f) == 0 && !project.empty() && platform::fileExists(project + "/" + name))
        source = project + "/" + name;
      std::error_code ec;
      fs::copy_file(source, folderPath + "/" + name, fs::copy_options::overwrite_existing, ec);
      if (ec) throw std::runtime_error("ファイル " + source + " をコピーできません。");
    }
    return true;
  } catch (const std::exception& e) {
    nodeservice::prtMessage(e.what());
    return false;
  }
}

// Reads the node back, then brings its files into the work folder under newKey, and last cuts its
// links to other nodes. m_key still holds the old key while the plain files are copied. When a
// file is missing, false comes back with the new key already set.
bool qelNode::restoreFromFolder(const std::string& folderPath, int16_t newKey, bool clearIOMaching) {
  (void)clearIOMaching;  // the input matching is cleared in every case
  const std::string txt = folderPath + "/qelNode.txt";
  if (!platform::fileExists(txt)) return false;
  try {
    std::ifstream in(txt, std::ios::binary);
    readFromFileWithKey(in);
  } catch (const std::exception& e) {
    nodeservice::prtMessage(e.what());
    return false;
  }
  // This is the key the node had when it was copied, read from the text a moment ago; the files in
  // the folder are named after it.
  const int16_t oldKey = m_key;
  const std::string work = getSysWork();
  // The trailing dot matters: without it, replacing qelNode3 would also hit qelNode31.
  // changePathName takes both strings by reference and may change their separators, hence they are
  // not const.
  std::string src = work + "/qelNode" + std::to_string(oldKey) + ".";
  std::string dst = work + "/qelNode" + std::to_string(newKey) + ".";
  changePathName(src, dst);

  // Every file of the copy must arrive; the first that does not is named and
  // the caller takes the half-restored node out again.
  std::string missing;
  // Keeps the first failure and ignores later ones, while the copying goes on; the message at the
  // end names that one path.
  const auto failed = [&missing](const std::string& what) {
    if (missing.empty()) missing = what;
  };
  const std::string oldHead = "qelNode" + std::to_string(oldKey) + ".";
  const std::string newHead = "qelNode" + std::to_string(newKey) + ".";
  // In the client/server package the server keeps its own copy as well.
  const bool bothSides = !Module2::isStandAlone();
  // Does nothing in the stand-alone package or when the hook is not set. A throwing hook counts as
  // a failed copy just like a local one.
  auto serverCopy = [&](auto& hook, const std::string& from, const std::string& to) {
    if (!bothSides || !hook) return;
    try {
      hook(from, to);
    } catch (...) {
      failed(from);
    }
  };
  for (const fs::path& f : entriesWithPrefix(folderPath, oldHead, false)) {
    const std::string to = work + "/" + renamedForKey(f.filename().string(), oldHead, newHead);
    std::error_code ec;
    fs::copy_file(f, to, fs::copy_options::overwrite_existing, ec);
    if (ec) failed(f.string());
    serverCopy(nodeServices().srvCopyFile, f.string(), to);
  }

  if (capType == nodekind::Module) {
    const std::string source = folderPath + "/qelNode" + std::to_string(oldKey) + ".module";
    // The new key has to be in place before the sub-project is restored, since
    // myNodeModulePathName() builds the target folder from m_key.
    m_key = newKey;
    // Takes the node's name without its last four characters: "abcdefgh" gives "abcd", and a name
    // of four characters or fewer gives an empty caption.
    const std::string caption = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    auto& restoreModule = nodeServices().restoreModuleFromFolder;
    // Gives null when there is no window or when it is not a ProjectFlow; then, without a hook, no
    // sub-project is loaded and only the folder is copied.
    ProjectFlow* parent = dynamic_cast<ProjectFlow*>(m_prjFlow);
    ProjectFlow* sub = nullptr;
    try {
      if (restoreModule) {
        // The sub-project's load binds a fresh matching; the node's own comes back after.
        std::unique_ptr<qelNodeIOMatchInfo> kept = std::move(myIoMatchInfo);
        myIoMatchInfo = std::make_unique<qelNodeIOMatchInfo>();
        myIoMatchInfo->myQelnode = this;
        // Catching here makes sure that the node's own matching is put back below, even when the
        // restore throws.
        try {
          restoreModule(*this, source, caption);
        } catch (...) {
          failed(source);
        }
        myIoMatchInfo = std::move(kept);
      } else if (parent) {
        // A new hidden window edits the sub-project in the node's own .module folder.
        sub = parent->loadHiddenSubProject(*this, caption, source);
      }
    } catch (...) {
      failed(source);
    }
    if (platform::folderExists(source)) {
      if (!copyTree(source, myNodeModulePathName())) failed(source);
      serverCopy(nodeServices().srvCopyFolder, source, myNodeModulePathName());
    }
    // Only the hidden window path sets sub. Its stored paths are moved to the new place first, and
    // only then is the result of its output node taken over. A failure here is logged and does not
    // make the paste fail.
    if (sub) {
      try {
        sub->renamePrjWholePath(*parent, *this);
        if (qelNode* out = sub->getModuleOutputNode()) setResultFromQelNode(*out);
      } catch (...) {
        platform::logCaught("restoring the module's sub-project");
      }
    }
  } else {
    // Other nodes can own folders too, such as the .zelto one; they are renamed and copied like
    // the files above.
    for (const fs::path& d : entriesWithPrefix(folderPath, oldHead, true)) {
      const std::string to = work + "/" + renamedForKey(d.filename().string(), oldHead, newHead);
      if (!copyTree(d.string(), to)) failed(d.string());
      serverCopy(nodeServices().srvCopyFolder, d.string(), to);
    }
  }
  m_key = newKey;
  // The copied bindings refer to nodes of the place the icon came from, so matching, parents and
  // children are all cleared.
  clearInputMatching();
  m_children.clear();
  nParent = 0;
  // Filled with the empty node rather than null, because callers ask a parent for isValid()
  // without testing the pointer.
  m_parents.fill(emptyNode());
  m_parentNo.clear();
  m_pastedParentOldKey.clear();
  if (!missing.empty()) {
    nodeservice::prtMessage("アイコン(" + m_caption + ")の貼り付けに失敗しました。" + missing + " をコピーできません。");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- undo slot

void qelNode::deleteToUnDoDir() {
  // Taken first, so that the description written below holds the icon's position at the time of
  // deletion.
  if (m_prjFlow) m_prjFlow->getIconPosition(*this, x, y);
  const std::string work = getSysWork();
  if (work.empty()) return;
  const std::string undo = work + "/undoStackFolder";
  std::error_code ec;
  int n = 1;
  if (!platform::folderExists(undo)) {
    fs::create_directories(undo, ec);
  } else {
    // Finds the highest slot number in use and takes the next: with icon.1 and icon.4 present the
    // new slot is 5. Entries that do not start with "icon." or have no number after it are
    // ignored.
    int largest = 0;
    for (fs::directory_iterator it(undo, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      if (entry.compare(0, 5, "icon.") != 0) continue;
      if (auto v = platform::parseLong(entry.substr(5))) largest = std::max(largest, static_cast<int>(*v));
    }
    n = largest + 1;
  }
  auto slot = [&](int i) { return undo + "/icon." + std::to_string(i); };
  // With 50 slots in use n is 51: slot 1 is deleted, 2 moves to 1, and so on up to 50 to 49, and
  // the new node gets 50. The loop must run upwards, so that each target has been freed before it
  // is needed.
  if (n > kUndoSlots) {
    initGS::myDeleteFolder(slot(1));
    for (int i = 2; i <= kUndoSlots; ++i) fs::rename(slot(i), slot(i - 1), ec);
    n = kUndoSlots;
  }
  const std::string dir = slot(n);
  fs::create_directories(dir, ec);
  {
    // Written before the results are forgotten and the files moved, because dumpToFile still needs
    // the results to write their blocks.
    const std::string description = dir + "/description";
    std::ofstream out(description, std::ios::binary | std::ios::trunc);
    if (!out || !dumpToFile(out) || !out.flush())
      platform::logFailure("the undo slot's description " + description + " is not written whole");
  }
  try {
    if (capType == nodekind::DataFile) {
      const std::string wf = myNodeQdtPathName1();
      std::error_code sizeError;
      // The error_code form of file_size reports a failure as a huge value, not 0, so an
      // unreadable size does not count as empty.
      if (!platform::fileExists(wf) || fs::file_size(wf, sizeError) == 0) {
        const std::string project = m_prjFlow ? m_prjFlow->getPrjPath() : std::string();
        const std::string kept = project + "/" + projectfolder::fileNameOf(wf);
        if (!project.empty() && platform::fileExists(kept))
          fs::copy_file(kept, dir + "/" + projectfolder::fileNameOf(wf), fs::copy_options::overwrite_existing, ec);
        // The empty file has to go before the move below, which would otherwise carry it into the
        // slot over the copy just made there.
        fs::remove(wf, ec);
      }
    } else {
      funForgetMyResult(false);
    }
    // The dot at the end keeps the files of node 31 out of the slot of node 3.
    const std::string head = "qelNode" + std::to_string(m_key) + ".";
    // Files first, then folders; after this the work folder holds nothing under this node's name
    // unless a move failed.
    for (bool folders : {false, true})
      for (const fs::path& e : entriesWithPrefix(work, head, folders))
        initGS::myMoveFile(e.string(), dir + "/" + e.filename().string());
  } catch (...) {
    platform::logCaught("moving the node's files");
  }
}

// ---------------------------------------------------------------- version-1.3 nodes

void qelNode::setContentsFromVer21(Ver21NodeContents& ndV21) {
  m_key = ndV21.key;
  // Results are 1-based, so slot 0 stays empty and one spare slot follows the last: two old
  // results give four slots, with 1 and 2 filled.
  m_result.assign(ndV21.results.size() + 2, nullptr);
  for (size_t i = 0; i < ndV21.results.size(); ++i) m_result[i + 1] = ndV21.results[i];
  // Must come before the matching is converted, which may change this very field to AddOn65; set
  // afterwards, the old kind would overwrite that.
  capType = ndV21.capType;
  myIoMatchInfo = std::make_unique<qelNodeIOMatchInfo>();
  // The conversion reaches the node through this pointer to look up parents and to set the new
  // kind, so it is set before the call.
  myIoMatchInfo->myQelnode = this;
  myIoMatchInfo->setContentsFromVer21(ndV21.io);
  m_DBUserName = ndV21.dbUserName;
  m_DBPassWord = ndV21.dbPassWord;
  m_DBDataSourceName = ndV21.dbDataSourceName;
  notForget = ndV21.notForget;
  m_excelApp = ndV21.excelApp;
  name = ndV21.name;
  m_caption = ndV21.captionN;
  newKey = ndV21.newKey;
  x = ndV21.x;
  y = ndV21.y;
  pathName = ndV21.pathName;
  // A path that no longer exists, for instance after the project was moved, is taken to mean the
  // file of the same name in the project folder. Whether that file exists is not tested.
  if (!pathName.empty() && !platform::fileExists(pathName)) {
    const std::string project = m_prjFlow ? m_prjFlow->getPrjPath() : std::string();
    pathName = project + "/" + projectfolder::fileNameOf(pathName);
  }
  upTime = ndV21.upTime;
  sizeFolder = ndV21.sizeFolder;
  folderElmsName = ndV21.folderElmsName;
  // Sized from the element count, not from the old list, so the indexes 1 to sizeFolder exist even
  // if the old list is shorter; the rest stay empty.
  folderElmsPath.assign(static_cast<size_t>(std::max<int16_t>(sizeFolder, 0)) + 1, "");
  for (int i = 1; i <= sizeFolder && i < static_cast<int>(ndV21.folderElmsPath.size()); ++i)
    folderElmsPath[i] = ndV21.folderElmsPath[i];
  folderElmsRunIter = ndV21.folderElmsRunIter;
  m_memo = ndV21.memo;
  inFlowExecution = ndV21.inFlowExecution;
  setPar = ndV21.setPar;
  nParent = ndV21.nParent;
  setParentNoList(ndV21.parentKeys);
  saveResultToQdt = ndV21.saveResultToQdt;
  sgrFileNum = ndV21.sgrFileNum;
  forgetAllChildrenResult = ndV21.forgetAllChildrenResult;
  m_children.clear();
}

// ---------------------------------------------------------------- stored paths

std::string qelNode::replaceResultKeyNo(const std::string& fpath, int16_t newKeyNo) {
  // The folder part stays as written (a Windows-form one with its "\").
  const std::string file = projectfolder::fileNameOf(fpath);
  // The file name is the tail of the path, so the difference in length is the position where it
  // begins.
  const size_t start = fpath.size() - file.size();
  const std::string head = "qelNode";
  if (file.compare(0, head.size(), head) != 0) return fpath;
  const size_t dot = file.find('.', head.size());
  // No dot at all, or a dot right after "qelNode", means that there is no key to replace.
  if (dot == std::string::npos || dot == head.size()) return fpath;
  const std::string digits = file.substr(head.size(), dot - head.size());
  // The parameter is unsigned char because isdigit is undefined for negative values, which bytes
  // of Japanese text can have as plain char.
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return fpath;
  return fpath.substr(0, start) + head + std::to_string(newKeyNo) + file.substr(dot);
}

void qelNode::rewriteAllResultKeyNo(int16_t newKeyNo) {
  if (nodekind::isModuleKind(capType)) return;
  const int nOutput = myIoMatchInfo->m_nOutput;
  for (int i = 1; i <= nOutput; ++i) {
    std::shared_ptr<NodeIOData> r = getMyResult(i);
    if (!r) continue;
    r->setDataSheetP(0);
    // An empty path means that the result has no such file, and it is left empty; the same goes
    // for the text and other paths below.
    if (!r->storedQdtPathName().empty()) r->setQdtPathName(replaceResultKeyNo(r->storedQdtPathName(), newKeyNo));
    if (!r->getTxtPathName().empty()) r->setTxtPathName(replaceResultKeyNo(r->getTxtPathName(), newKeyNo));
    if (!r->storedOtherPathName().empty())
      r->setOtherPathName(replaceResultKeyNo(r->storedOtherPathName(), newKeyNo));
  }
  if (nOutput >= 1 && !pathName.empty()) pathName = replaceResultKeyNo(pathName, newKeyNo);
}

// Replaces the text srcPath by destPath in the node's path and in its results. Both arguments are
// brought to slash form for the caller too. The first result that refuses ends the loop with
// false, while the changes made before it stay.
bool qelNode::changePathName(std::string& srcPath, std::string& destPath) {
  // All three are brought to one separator first, as the replacement compares plain text and would
  // miss a path written with "\".
  pathName = platform::toSlashPath(pathName);
  srcPath = platform::toSlashPath(srcPath);
  destPath = platform::toSlashPath(destPath);
  pathName = NodeIOCommon::NodeIOCommon_replaceString(pathName, srcPath, destPath);
  for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i) {
    std::shared_ptr<NodeIOData> r = getMyResult(i);
    if (r && !r->changePathName(srcPath, destPath)) return false;
  }
  return true;
}

void qelNode::rewriteAllResultPath(const std::string& rootWorkPath, const std::string& rootPrjPath) {
  try {
    for (int i = 1; i <= myIoMatchInfo->m_nOutput; ++i) {
      std::shared_ptr<NodeIOData> r = getMyResult(i);
      if (!r) continue;
      // The folder comes from the node that really produced the result, which for a module may lie
      // in another project. If the walk finds no such node, this result keeps its paths.
      const std::string dir = getMyRealResultDir(i);
      if (!dir.empty()) r->rewriteAllResultPath(rootWorkPath, rootPrjPath, dir);
    }
    const std::string path = platform::toSlashPath(pathName);
    const std::string work = platform::toSlashPath(rootWorkPath), prj = platform::toSlashPath(rootPrjPath);
    // An empty root is excluded because every path begins with the empty string. The comparison
    // ignores ASCII case, and a path under either root is reduced to its file name in the current
    // work folder, so subfolders in between are dropped.
    if ((!work.empty() && startsWithNoCase(path, work)) || (!prj.empty() && startsWithNoCase(path, prj)))
      pathName = getSysWork() + "/" + projectfolder::fileNameOf(path);
  } catch (...) {
    platform::logCaught("rewriting a path under the work folder");
  }
}
