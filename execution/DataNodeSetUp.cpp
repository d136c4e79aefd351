/*
 * Fills data nodes from a folder or a database definition and turns their files into binary qdt
 * files held in result 1. setDataResultToBinary is the centre: it keeps a result that is already
 * there, imports the file in pathName, or, when pathName is empty, takes up the node's own text or
 * qdt file. A folder has to be listed by initSetFolderInfos before its elements can be imported.
 * folderElmsRunIter is shared state that picks the element myNodeQdtPathName1 answers for, so the
 * path is asked again after every change of it.
 */
#include "execution/DataNodeSetUp.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/FileNames.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "framework/RunFailure.h"
#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"

namespace fs = std::filesystem;

namespace execution::dataNode {
namespace {

using nodeservice::prtMessage;

// The files of a folder matching each extension in turn, by name within
// one extension (the case of the extension does not count).
std::vector<std::string> listFilesByExtensions(const std::string& folder, const std::vector<std::string>& exts) {
  // The extensions form the outer loop, so "z.qdt" comes before "a.csv" when "qdt" is listed
  // first. They must be given in lower case, as only the file's own extension is lowered.
  const std::vector<std::string> names = projectfolder::fileNames(folder);
  std::vector<std::string> out;
  for (const std::string& ext : exts)
    for (const std::string& name : names)
      if (platform::lowerAscii(projectfolder::extensionOf(name)) == ext) out.push_back(name);
  return out;
}

std::string readFirstLine(const std::string& path) {
  auto lines = platform::readTextLines(path);
  return lines && !lines->empty() ? platform::trimSpace((*lines)[0]) : std::string();
}

using platform::removeQuietly;

// The code of a run-result file a dialog closed without running leaves.
constexpr int kCancelCode = 2;

// A missing result is created and stored in the node, so repeated calls hand back the same object
// and callers can change it in place.
std::shared_ptr<NodeIOData> resultOne(qelNode& node) {
  auto r = node.getMyResult(1);
  if (!r) {
    r = std::make_shared<NodeIOData>();
    node.setMyResult(1, r);
  }
  return r;
}

// The first import of a data folder: each element becomes its qdt file; the
// first text element sets the import up, the later ones repeat it.
std::string importFolderElements(qelNode& node) {
  // A failed import puts the iteration back to this value. A successful one leaves it at
  // sizeFolder and answers the last element's path, which setDataResultToBinary allows for.
  const int32_t entry = node.folderElmsRunIter;
  NodeFlowWindow* flow = node.getPrjFlow();
  std::shared_ptr<DataImportForm> cfrm;
  std::string answer;
  auto fail = [&]() {
    node.folderElmsRunIter = entry;
    return std::string();
  };
  for (int i = 1; i <= node.sizeFolder; ++i) {
    node.folderElmsRunIter = i;
    const std::string target = node.myNodeQdtPathName1();
    const std::string element = node.folderElmsPath[i];
    auto r1 = resultOne(node);
    if (platform::lowerExtension(element) == "qdt") {
      std::error_code ec;
      fs::copy_file(element, target, fs::copy_options::overwrite_existing, ec);
      // The same result object serves each element in turn, so the sheet and paths of the one
      // before are overwritten.
      r1->setDataSheetP(0);
      r1->setQdtPathName(target);
      r1->setTxtPathName("");
    } else if (!cfrm) {
      // Text elements come this way as long as cfrm is empty. Once a call has left a form in it,
      // the later ones take the branch below, where a failure is reported as a format that
      // differs.
      r1->setInfoPathName(node.getMyInfoFullPath());
      r1->setTxtPathName(element);
      r1->setQdtPathName(target);
      if (!r1->getDataAsQdtWithCFrm(flow, cfrm, target)) {
        prtMessage("データインポートがキャンセル、または、失敗しました。");
        return fail();
      }
    } else {
      r1->setDataSheetP(0);
      r1->setQdtPathName("");
      r1->setInfoPathName("");
      r1->setTxtPathName(element);
      if (!r1->getDataAsQdtWithCFrm(flow, cfrm, target)) {
        prtMessage("データファイル（" + node.folderElmsName[i] + "）の形式が一致しません");
        // Element 1's qdt is removed because setDataResultToBinary takes an existing file at
        // iteration 1 as the finished import and would not read the folder again. The iteration
        // goes to 1 only to get that path; fail() then restores it.
        node.folderElmsRunIter = 1;
        removeQuietly(node.myNodeQdtPathName1());
        return fail();
      }
    }
    answer = target;
  }
  return answer;
}

}  // namespace

void initSetFolderInfos(qelNode& node, const std::string& rootDir) {
  const auto names = listFilesByExtensions(rootDir, {"qdt", "rf1", "csv", "txt"});
  node.sizeFolder = static_cast<int16_t>(names.size());
  // Index 0 stays unused so that element i stands at index i, matching folderElmsRunIter, which
  // counts from 1.
  node.folderElmsName.assign(names.size() + 1, "");
  node.folderElmsPath.assign(names.size() + 1, "");
  for (size_t i = 0; i < names.size(); ++i) {
    node.folderElmsName[i + 1] = names[i];
    std::string path = rootDir + "/" + names[i];
    // For a link only the path is replaced; folderElmsName keeps the name of the ".rf1" file
    // itself.
    if (platform::lowerExtension(names[i]) == "rf1") path = readFirstLine(path);
    node.folderElmsPath[i + 1] = path;
  }
  if (!names.empty()) node.pathName = node.folderElmsPath[1];
}

// The first call of setDataResultToBinary at iteration 1 imports the whole folder and leaves the
// iteration at sizeFolder, so the loop then ends. If element 1's file already exists it is
// skipped, and the loop goes on to look at the others.
bool doInitSetForFolder(qelNode& node) {
  if (node.sizeFolder <= 0) return false;
  node.redimMyResult();
  for (node.folderElmsRunIter = 1; node.folderElmsRunIter <= node.sizeFolder; ++node.folderElmsRunIter) {
    if (platform::fileExists(node.myNodeQdtPathName1())) continue;
    // setDataResultToBinary returns at once when result 1 already has a qdt path or a sheet, so
    // the previous element's result has to go first.
    node.setMyResult(1, nullptr);
    const int i = node.folderElmsRunIter;
    // A finished import clears pathName, so it is set again for each element that still has to be
    // made.
    if (i < static_cast<int>(node.folderElmsPath.size())) node.pathName = node.folderElmsPath[i];
    const std::string qdt = setDataResultToBinary(node, false);
    // A path can come back for a folder whose import stopped, so the file itself is checked as
    // well.
    if (qdt.empty() || !platform::fileExists(qdt)) {
      node.funForgetMyResult(true);
      return false;
    }
  }
  // The strings are emptied but the lists keep their length, so index checks against size() still
  // hold.
  std::fill(node.folderElmsName.begin(), node.folderElmsName.end(), std::string());
  std::fill(node.folderElmsPath.begin(), node.folderElmsPath.end(), std::string());
  return true;
}

// For a data folder the counter is only read, and result 1 is fitted to the current element.
// Another node that is not a data node drops its outputs, steps its own counter and passes the
// call up to its valid parents. Other data nodes are left alone.
bool iterateFolderRun(qelNode& node) {
  if (node.capType == nodekind::DataFolder) {
    const std::string qdt = node.myNodeQdtPathName1();
    if (platform::fileExists(qdt)) {
      auto r = std::make_shared<NodeIOData>();
      r->setQdtPathName(qdt);
      node.setMyResult(1, r);
    } else {
      const int i = node.folderElmsRunIter;
      if (i >= 1 && i < static_cast<int>(node.folderElmsPath.size())) node.pathName = node.folderElmsPath[i];
      node.setMyResult(1, nullptr);
    }
  } else if (!node.isData()) {
    for (int j = 1; j <= node.myIoMatchInfo->m_nOutput; ++j) node.setMyResult(j, nullptr);
    ++node.folderElmsRunIter;
    for (int i = 1; i <= node.myIoMatchInfo->m_nInput; ++i) {
      qelNode* p = node.myIoMatchInfo->getParent(i);
      if (p && p->isValid()) iterateFolderRun(*p);
    }
  }
  return false;
}

void counterUpFolderIter(qelNode& node) {
  ++node.folderElmsRunIter;
  // Asked after the step, so this is the path of the new element.
  const std::string qdt = node.myNodeQdtPathName1();
  if (platform::fileExists(qdt)) {
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    node.setMyResult(1, r);
  }
}

void initSetDataBase(qelNode& node, const std::string& defineFilePath) {
  auto lines = platform::readTextLines(defineFilePath);
  if (!lines || lines->size() < 2)
    throw std::runtime_error("データベース定義ファイルが読めません: " + defineFilePath);
  // The data source may be written as a path: "/odbc/sales.dsn" gives "sales". The password store
  // is keyed by this short name and the user, here and in writeDataBaseDefinition.
  const std::string source = fs::path((*lines)[0]).stem().string();
  node.name = source;
  node.pathName = source;
  node.m_DBDataSourceName = source;
  node.setCaptionN(fs::path(defineFilePath).stem().string());
  try {
    // stoi throws on text that is no number and on one out of range; both are turned into the
    // runtime_error callers expect, with the file named.
    node.capType = std::stoi(platform::trimSpace((*lines)[1]));
  } catch (const std::exception&) {
    throw std::runtime_error("データベース定義ファイルの種類が不正です: " + defineFilePath);
  }
  node.m_DBUserName = lines->size() >= 3 ? platform::trimSpace((*lines)[2]) : std::string();
  // Cleared first, so a password held from an earlier definition cannot remain when neither the
  // file nor the store gives one.
  node.m_DBPassWord.clear();
  if (lines->size() >= 4) {
    // An older file with the password in clear: it is held for the session
    // only and leaves the file when the definition is next written.
    node.m_DBPassWord = platform::trimSpace((*lines)[3]);
    platform::dbcred::remember(source, node.m_DBUserName, node.m_DBPassWord, false);
  } else if (auto known = platform::dbcred::lookup(source, node.m_DBUserName)) {
    node.m_DBPassWord = *known;
  }
}

bool writeDataBaseDefinition(const std::string& defineFilePath, const std::string& dataSource, int kind,
                             const std::string& user, const std::string& password, bool rememberPassword) {
  // Without a user the file has two lines, the least initSetDataBase accepts.
  std::vector<std::string> lines{dataSource, std::to_string(kind)};
  if (!user.empty()) lines.push_back(user);
  if (!platform::writeTextLines(defineFilePath, lines)) return false;
  if (!password.empty()) {
    // The same stem as in initSetDataBase, or its lookup would not find the entry. An empty
    // password never gets here, so it does not overwrite a stored one.
    const std::string source = fs::path(dataSource).stem().string();
    return platform::dbcred::remember(source, user, password, rememberPassword);
  }
  return true;
}

bool ensureDataBasePassword(qelNode& node) {
  // Without a user name there is nothing to ask for, and the connection goes ahead with an empty
  // password.
  if (!node.m_DBPassWord.empty() || node.m_DBUserName.empty()) return true;
  auto password = platform::dbcred::obtain(node.m_DBDataSourceName, node.m_DBUserName);
  // The held password stays empty, so the next call asks again.
  if (!password) return false;
  node.m_DBPassWord = *password;
  return true;
}

// A returned path does not prove that the file exists: a node that is not a data node gets its
// path unchecked, and so does one with neither a text nor a qdt file. Callers that need the file
// test for it.
std::string setDataResultToBinary(qelNode& node, bool setParOnly) {
  // Reset at the start, so that after the call runEndTold() speaks of this import only. The count
  // on the next line serves the same end: if it has risen by the time the import fails, a message
  // has already been printed.
  Module2::setRunEndTold(false);
  const uint64_t printedBefore = shellHooks::printedCount();
  const std::string qdt = node.myNodeQdtPathName1();
  if (!node.isData()) return qdt;
  if (setParOnly && !node.pathName.empty() && !platform::fileExists(node.getMyInfoFullPath())) {
    // Parameter setting of a data node: the import dialog on its text file,
    // shown; its OK writes the node's parameter file.
    auto& make = dataFormatHooks().newDataImportForm;
    std::unique_ptr<DataImportForm> form = make ? make() : nullptr;
    if (form && form->loadQdtFile(node.pathName, node.getMyInfoFullPath())) form->showModal();
    return qdt;
  }
  auto r1 = node.getMyResult(1);
  if (r1 && (!r1->getQdtPathName().empty() || r1->getDataSheetP() != 0)) return qdt;
  NodeFlowWindow* flow = node.getPrjFlow();

  if (!node.pathName.empty()) {
    r1 = std::make_shared<NodeIOData>();
    r1->setTxtPathName(node.pathName);
    // Stored before the import, because importFolderElements fetches result 1 from the node and
    // must fill this same object.
    node.setMyResult(1, r1);
    if (platform::fileExists(qdt)) {
      r1->setQdtPathName(qdt);
    } else if (node.capType == nodekind::DataFolder) {
      // Iteration 1 imports all elements at once, so a later iteration whose file is missing
      // starts no import of its own.
      if (node.folderElmsRunIter == 1) {
        const std::string answer = importFolderElements(node);
        node.pathName = answer;
        const int32_t iter = node.folderElmsRunIter;
        // Result 1 stands for the first element, while the import has left the iteration at the
        // last. It is moved to 1 just to ask for the path and then put back.
        node.folderElmsRunIter = 1;
        r1->setDataSheetP(0);
        r1->setQdtPathName(node.myNodeQdtPathName1());
        node.folderElmsRunIter = iter;
      }
    } else {
      // A cancel in the import dialog leaves its record in the run-result
      // file: an older run's must not stand for it.
      removeQuietly(initGS::runResultFilePath());
      r1->getDataAsQdtPathAndInfo(qdt, node.getMyInfoFullPath(), flow);
      if (platform::fileExists(qdt)) {
        r1->setTxtPathName("");
        node.pathName.clear();
        if (flow) flow->setIconPicture(&node);
      }
    }
    // A qdt path in the result marks success. Clearing the text path and pathName then keeps later
    // calls from importing the source file again.
    const std::string held = r1->getQdtPathName();
    if (!held.empty()) {
      r1->setTxtPathName("");
      node.pathName.clear();
      return held;
    }
    // An import the user stopped has told its end already; one cancelled
    // in its dialog is told as the node's cancel, and one refused with its
    // reason (an empty file, too many columns, a full disk) has said why:
    // the steps that follow say nothing more of it.
    if (Module2::runEndTold()) return "";
    if (initGS::runResultCode(initGS::runResultFilePath()) == kCancelCode) {
      initGS::checkRunResultFile(initGS::runResultFilePath(), node.name, false);
      Module2::setRunEndTold(true);
      return "";
    }
    if (shellHooks::printedCount() != printedBefore) {
      Module2::setRunEndTold(true);
      return "";
    }
    if (runFailure::lastRunLostServer()) {
      // The node-run server ended under the import (a signal, a crash): the
      // import's own line tells it, and what follows says nothing more.
      prtMessage(runFailure::lostServerImportLine(node.name));
      Module2::setRunEndTold(true);
      return "";
    }
    prtMessage("データ導入が失敗しました.");
    return "";
  }

  auto data = std::make_shared<NodeIOData>();
  const std::string output = node.myIoMatchInfo->getMyOutputName(1);
  const std::string text = node.myNodeTextPathName(output);
  const std::string info = node.getMyInfoFullPath();
  // With pathName empty the node lives on its own files. The text file goes before the qdt file,
  // so a text that is present is converted again even when an older qdt exists.
  if (platform::fileExists(text)) {
    data->setTxtPathName(text);
    if (platform::fileExists(info)) data->setInfoPathName(info);
    int refusal = 0;
    data->getDataAsQdtPath(qdt, flow, &refusal);
    if (refusal != 0) {
      // Told by the node and the reason: no box that says less follows.
      runRefusal::tellRefusedRun(node, refusal);
      Module2::setRunEndTold(true);
      return "";
    }
  } else if (platform::fileExists(qdt)) {
    data->setQdtPathName(qdt);
    if (platform::fileExists(info)) data->setInfoPathName(info);
  } else {
    return qdt;
  }
  node.setResultData(output, data);
  return qdt;
}

// Both are plain assignments, so calling this again only sets the same routines.
void install() {
  nodeServices().setDataResultToBinary = setDataResultToBinary;
  runServices().doInitSetForFolder = doInitSetForFolder;
}

}  // namespace execution::dataNode
