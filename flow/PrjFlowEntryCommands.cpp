// The commands that put new nodes on the canvas: data read from a file or a
// database, new table and optimisation data, module nodes with their input
// and output nodes; and the replacement of a data node's file by another of
// the same column layout (batch re-runs).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "datasheet/DBDriver.h"
#include "datasheet/SelectDBFrm.h"
#include "platform/FailureFrames.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/gui/frmSObjSelection.h"
#include "execution/gui/selectServerCommonFile.h"
#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/IconInfo.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowEntryCommands.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/DataFormatLink.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/InputBox.h"
#include "platform/qt/Modal.h"
#include "system/ClientPackage.h"
#include "system/Module1Util.h"
#include "system/SystemParameters.h"
#include "platform/FileNames.h"

namespace fs = std::filesystem;

namespace entrycmd {
namespace {

std::string baseName(const std::string& path) { return fs::path(path).stem().string(); }

std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// Module input or output: kind 56 or 57.
void createModuleIO(PrjFlow& f, double x, double y, bool input) {
  qelNode* existing = input ? f.input_from_outside : f.output_to_outside;
  const std::string caption = input ? Module1::getModuleInputCaption() : Module1::getModuleOutputCaption();
  if (existing && existing->isValid()) {
    const std::string shown = existing->captionN() == caption ? caption : caption + "(" + existing->captionN() + ")";
    nodeservice::prtMessage("アイコン「" + shown + "」は既に存在します。");
    return;
  }
  qelNode* nd = nullptr;
  iconcreate::makeNewIconOfKind(f, x, y, caption, input ? 56 : 57, nd);
}

// A new node on a new empty file of the kind ("txt" table data, "dat"
// optimisation data).
void createDataIcon(PrjFlow& f, double x, double y, const char* prompt, int16_t capType, const char* fileKind) {
  const std::string name = platform::inputBox(prompt, "");
  if (name.empty()) return;
  IconInfo info;
  info.captionN = name;
  info.capType = capType;
  iconcreate::makeNewIconWithFile(f, x, y, info, capType, "", fileKind, nullptr);
}

}  // namespace

void mnuEntryFile(PrjFlow& f, double x, double y) {
  platform::FileDialogSpec spec;
  spec.title = "ファイルを開く";
  spec.folder = Module1::lastOpenFolder;
  spec.filter = "Import Data File(*.csv,*.txt,*.qdt,*.xls)|*.csv;*.txt;*.qdt;*.xls";
  const std::string path = platform::chooseFile(spec, &f);
  if (path.empty()) return;
  try {
    Module1::lastOpenFolder = folderOf(path);
    auto& drop = flowCommands().oleDragDropProc;
    if (!drop) throw std::runtime_error("no drop routine");
    drop(f, path, x, y);
  } catch (...) {
    nodeservice::prtMessage(path + "を開けません。");
  }
}

void mnuEntrySObj(PrjFlow& f, double x, double y) {
  frmSObjSelection chooser(&f);
  if (!chooser.loadObject()) {
    platform::msgBox("選択可能なS-オブジェクトが一件もありません");
    return;
  }
  const std::string name = chooser.showForm();
  if (name.empty()) return;
  qelNode* nd = nullptr;
  if (!iconcreate::makeNewIconOfKind(f, x, y, name, 63, nd) || !nd) return;
  if (auto& sObj = nodeServices().transSObjToQdt) sObj(*nd);
}

void mnuEntryServerCommonFile(PrjFlow& f) {
  std::string serverPath, clientPath;
  {
    selectServerCommonFile chooser(&f);
    if (!chooser.selectFile(serverPath, clientPath)) return;
  }
  shell::ClientPackage* client = shell::clientPackage();
  if (!client || !client->serverFileExists(serverPath)) return;
  try {
    // the current icon's node becomes the data node of the shared file
    qelNode* nd = f.getQelNode(f.curIcon());
    if (!nd || !nd->isValid() || !iconcreate::addIcon1(f, baseName(clientPath), clientPath, "データ", *nd, 0))
      throw std::runtime_error("not filled");
  } catch (...) {
    nodeservice::prtMessage(clientPath + "を開けません。");
  }
}

void mnuEntryDBAccess(PrjFlow& f, double x, double y) {
  platform::FileDialogSpec spec;
  spec.title = "データベースを選択する";
  spec.folder = Module1::lastOpenFolder;
  spec.filter = "Access File(*.mdb)|*.mdb";
  const std::string path = platform::chooseFile(spec, &f);
  if (path.empty()) return;
  try {
    Module1::lastOpenFolder = folderOf(path);
    qelNode* nd = nullptr;
    if (!iconcreate::makeNewIconOfKind(f, x, y, baseName(path), datasheet::kDbAccess, nd) || !nd)
      throw std::runtime_error("not created");
    nd->pathName = path;
  } catch (...) {
    nodeservice::prtMessage(path + "を開けません。");
  }
}

void mnuEntryDatabase(PrjFlow& f, double x, double y, int16_t kind) {
  std::string source, user, password;
  {
    SelectDBFrm dialog(&f);
    dialog.setInit(kind);
    platform::execModal(dialog);
    if (!dialog.setDB(source, user, password)) return;
  }
  try {
    datasheet::DBDriver driver;
    // the driver's refusal goes to the message window
    const bool opens = kind == datasheet::kDbDb2 ? driver.openCheckDB2(source, user, password)
                                                 : driver.openCheckODBC(source, user, password);
    if (!opens) return;
    qelNode* nd = nullptr;
    if (!iconcreate::makeNewIconOfKind(f, x, y, source, kind, nd) || !nd) return;
    nd->m_DBUserName = user;
    nd->m_DBPassWord = password;  // held in memory; the node's files keep no password
    nd->m_DBDataSourceName = source;
    nd->pathName = source;
    if (!password.empty()) platform::dbcred::remember(source, user, password, false);
  } catch (const std::exception& e) {
    nodeservice::prtMessage(e.what());
  }
}

void mnuCreateIconTableData02(PrjFlow& f, double x, double y) {
  createDataIcon(f, x, y, "作成するデータアイコンの名前を入力してください", 61, "txt");
}

void mnuCreateIconZeltoData02(PrjFlow& f, double x, double y) {
  createDataIcon(f, x, y, "作成するSabrelデータアイコンの名前を入力してください", 0, "dat");
}

void mnuPrjCreateIconModule02(PrjFlow& f, double x, double y) {
  qelNode* nd = nullptr;
  if (!iconcreate::makeNewIconOfKind(f, x, y, "Module.pr0", 58, nd) || !nd) return;
  auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*nd));
  if (!sub) return;
  sub->show();
  sub->setFocus();
  mnuCreateIconModuleInput(*sub, 4000, 3000);
  mnuCreateIconModuleOutput(*sub, 7000, 3000);
  sub->hide();
  f.setFocus();
}

void mnuCreateIconModuleInput(PrjFlow& f, double x, double y) { createModuleIO(f, x, y, true); }
void mnuCreateIconModuleOutput(PrjFlow& f, double x, double y) { createModuleIO(f, x, y, false); }

void mnuCreateIconModuleIO(PrjFlow& f, double x, double y) {
  mnuCreateIconModuleInput(f, x, y);
  mnuCreateIconModuleOutput(f, x + 1000, y);
}

namespace {

bool isDataSheetFile(const std::string& path) {
  return platform::lowerExtension(path) == "qdt";
}

// The column names of a file (and, for a data-sheet file, their types): a
// text file's first line read as comma-separated fields, as its import
// takes them.
bool columnsOf(const std::string& path, std::vector<std::string>& names, std::vector<int16_t>& types) {
  names.clear();
  types.clear();
  if (isDataSheetFile(path)) {
    std::string p = path;
    int32_t handle = 0, nRows = 0, nCols = 0;
    if (!infoGetMod::getTableInfo(nullptr, p, handle, types, nRows, nCols, names, nullptr)) return false;
    // The server's lists run 0..nCols: the last item is no column.
    if (nCols < 0 || names.size() < static_cast<size_t>(nCols) || types.size() < static_cast<size_t>(nCols))
      return false;
    names.resize(nCols);
    types.resize(nCols);
    return true;
  }
  auto lines = platform::readTextLines(path);
  if (!lines || lines->empty()) return false;
  const platform::CsvText header = platform::readCsvText(lines->front());
  if (!header.ok() || header.records.empty()) return false;
  names = header.records.front().fields;
  return true;
}

// The data file the node's result stands for ("" when it has none).
std::string currentDataFile(PrjFlow& f, qelNode* nd) {
  if (!nd || !nd->isValid()) return "";
  auto out = nd->getMyResult(1);
  if (!out) return "";
  const std::string binary = out->storedQdtPathName();
  return !binary.empty() ? modTransDataFormat::resolveDataFilePath(binary, &f) : out->getTxtPathName();
}

// The first difference between the columns of two files, as words; "" when
// they fit.
std::string columnsDiffer(const std::string& newPath, const std::string& current) {
  std::vector<std::string> names, currentNames;
  std::vector<int16_t> types, currentTypes;
  if (!columnsOf(newPath, names, types)) return platform::frameText<platform::Frame::ColumnsNotRead>();
  if (!columnsOf(current, currentNames, currentTypes))
    return platform::frameText<platform::Frame::DataColumnsNotRead>();
  const size_t common = std::min(names.size(), currentNames.size());
  for (size_t i = 0; i < common; ++i) {
    const std::string place = std::to_string(i + 1) + "列目「" + names[i] + "」";
    if (names[i] != currentNames[i]) return place + "がデータの「" + currentNames[i] + "」と違います";
    // A text file's types are those of the data node's import definition.
    if (i < types.size() && i < currentTypes.size() && types[i] != currentTypes[i]) return place + "の型がデータと違います";
  }
  if (names.size() != currentNames.size())
    return "列の数が" + std::to_string(names.size()) + "で、データの" + std::to_string(currentNames.size()) + "と違います";
  return "";
}

// The text file imported as the node imports its data, into `fresh`; false
// when no file came out.  `refusal` gets the errno of a write of `fresh` the
// disk refused, untold: the work copy is no file the user knows.
bool importAs(PrjFlow& f, qelNode* nd, const std::string& newPath, const std::string& fresh, int& refusal) {
  std::error_code ec;
  fs::remove(fresh, ec);
  NodeIOData conversion;
  conversion.setTxtPathName(newPath);
  conversion.setInfoPathName(nd->getMyInfoFullPath());
  conversion.getDataAsQdtPath(fresh, &f, &refusal);
  if (refusal != 0) platform::logFailure("the import of " + newPath + " met a refused write, errno " + std::to_string(refusal));
  return refusal == 0 && fs::exists(fresh, ec);
}

}  // namespace

std::string columnMismatch(PrjFlow& f, const std::string& newPath, int16_t key) {
  qelNode* nd = f.getQelNode(key);
  const std::string current = currentDataFile(f, nd);
  if (current.empty()) return "データがありません";
  std::string why = columnsDiffer(newPath, current);
  auto out = nd->getMyResult(1);
  if (!why.empty() || isDataSheetFile(newPath) || !out || out->storedQdtPathName().empty()) return why;
  // A text file's column types show once it is imported as the node imports
  // its data.
  const std::string fresh = current + ".check.qdt";
  int refusal = 0;
  if (importAs(f, nd, newPath, fresh, refusal))
    why = columnsDiffer(fresh, current);
  else
    why = refusal != 0
              ? platform::frameText<platform::Frame::NotImportedAsDataWhy>(platform::writeFailureReason(refusal))
              : platform::frameText<platform::Frame::NotImportedAsData>();
  std::error_code ec;
  fs::remove(fresh, ec);
  return why;
}

bool changeFileCore(PrjFlow& f, const std::string& newPath, int16_t key) {
  try {
    qelNode* nd = f.getQelNode(key);
    if (!nd || !nd->isValid()) return false;
    auto out = nd->getMyResult(1);
    if (!out) return false;
    const std::string binary = out->storedQdtPathName();
    const std::string current = currentDataFile(f, nd);
    if (current.empty()) return false;
    if (!platform::fileExists(newPath) || !columnsDiffer(newPath, current).empty()) return false;
    const std::string before = nd->pathName;
    nd->pathName = newPath;
    if (!isDataSheetFile(newPath)) {
      if (!binary.empty()) {
        // imported beside the current file first: a failed import keeps it
        const std::string fresh = current + ".new.qdt";
        std::error_code ec;
        // The import must give the node's columns with their types.
        int refusal = 0;
        if (!importAs(f, nd, newPath, fresh, refusal) || !columnsDiffer(fresh, current).empty()) {
          fs::remove(fresh, ec);
          nd->pathName = before;
          return false;
        }
        fs::rename(fresh, current, ec);
        if (ec) {
          nd->pathName = before;
          return false;
        }
        nd->pathName.clear();
      } else {
        out->setTxtPathName(newPath);
      }
    } else {
      out->setQdtPathName(newPath);
      nd->pathName.clear();
    }
    // The table is no copy of the file it came from any more.
    out->setSourceFile("");
    nd->funForgetChildrenResult(false);
    return true;
  } catch (...) {
    return false;
  }
}

void install() {
  auto& fc = flowCommands();
  auto previous = fc.menuCommand;
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    double x = 0, y = 0;
    f.getMenuPosition(x, y);
    if (command == "mnuEntryFile") return mnuEntryFile(f, x, y);
    if (command == "mnuEntrySObj") return mnuEntrySObj(f, x, y);
    if (command == "mnuEntryServerCommonFile") return mnuEntryServerCommonFile(f);
    if (command == "mnuEntryDBAccess") return mnuEntryDBAccess(f, x, y);
    if (command == "mnuEntryDBODBC") return mnuEntryDatabase(f, x, y, datasheet::kDbOdbc);
    if (command == "mnuEntryDBDB2") return mnuEntryDatabase(f, x, y, datasheet::kDbDb2);
    if (command == "mnuCreateIconTableData") return mnuCreateIconTableData02(f, x, y);
    if (command == "mnuCreateIconZeltoData") return mnuCreateIconZeltoData02(f, x, y);
    if (command == "mnuPrjCreateIconModule") return mnuPrjCreateIconModule02(f, x, y);
    if (command == "mnuCreateIconModuleIO") return mnuCreateIconModuleIO(f, x, y);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace entrycmd
