#include "model/DataFormatLink.h"

#include <filesystem>
#include <optional>

#include "platform/FailureFrames.h"
#include "platform/FileWrite.h"

#include "model/NodeServices.h"
#include "framework/modDLL.h"
#include "platform/FailureLog.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"
#include "platform/FailureLog.h"

namespace {

// The one node-run server object of the program, shared with the progress
// window.
automation::ObjectPtr& currentServer() { return modDLL::dllRunNode; }


// A late-bound call answering 0 for success; false on any error.
bool callAnsweringZero(const char* member, automation::Args&& args) {
  modTransDataFormat::connectDllRunNode();
  auto answer = automation::tryCall(currentServer(), member, args);
  if (!answer) return false;
  try {
    return answer->toLong() == 0;
  } catch (...) {
    return false;
  }
}

// The data input/output notice window, shown for the duration of a
// conversion and hidden on every way out.
class NoticeWindow {
 public:
  NoticeWindow() {
    if (auto& show = shellHooks::hooks().showSplashMsg) show();
  }
  ~NoticeWindow() {
    if (auto& hide = shellHooks::hooks().hideSplashMsg) hide();
  }
  NoticeWindow(const NoticeWindow&) = delete;
  NoticeWindow& operator=(const NoticeWindow&) = delete;
};

}  // namespace

DataFormatHooks& dataFormatHooks() {
  static DataFormatHooks hooks;
  return hooks;
}

SObjectConversions& sObjectConversions() {
  static SObjectConversions conversions;
  return conversions;
}

namespace modTransDataFormat {

automation::ObjectPtr dllRunNode() { return currentServer(); }

void setDllRunNode(automation::ObjectPtr server) { currentServer() = std::move(server); }

void connectDllRunNode() {
  // The workbench's own connection sequence, when installed.
  if (auto& installed = modDLL::routines().connect) return installed();
  if (currentServer()) return;
  try {
    auto& make = dataFormatHooks().makeDllRunNode;
    currentServer() = make ? make() : automation::createObject(Module1::dllRunNodeProgId());
  } catch (...) {
    platform::logCaught("making the node-run server");
  }
}

void disconnectDllRunNode() {
  if (auto& installed = modDLL::routines().disconnect) return installed();
  automation::ObjectPtr server = std::move(currentServer());
  currentServer().reset();
  if (server) automation::tryCall(server, "disconnect");
}

std::string resolveDataFilePath(const std::string& path, NodeFlowWindow* flow) {
  auto& hook = dataFormatHooks().resolveDataFilePath;
  if (!hook) return path;
  try {
    return hook(path, flow);
  } catch (...) {
    return path;
  }
}

int32_t readQdtFileToDs(const std::string& path, NodeFlowWindow* flow) {
  NoticeWindow notice;
  connectDllRunNode();
  std::string resolved = resolveDataFilePath(platform::localPath(path), flow);
  auto answer = automation::tryCall(currentServer(), "ds_read_from_binary_file", {resolved});
  if (!answer) return 0;
  try {
    return answer->toLong();
  } catch (...) {
    return 0;
  }
}

namespace {

// What a data-store write answered, in the user's words: "" for 0; the data
// store answers kWriteFailureBase + errno for a file the disk refused (and
// removed), anything else for a failure of its own.
std::string writeAnswerFailure(const std::optional<automation::Variant>& answer, const std::string& path,
                               bool* refused, int* refusal = nullptr) {
  int32_t code = -1;
  try {
    if (answer) code = answer->toLong();
  } catch (...) {
    platform::logCaught("the answer of writing " + path);  // told below
  }
  if (refused) *refused = false;
  if (refusal) *refusal = 0;
  if (code == 0) return "";
  constexpr int32_t kWriteFailureBase = 1000;
  if (code > kWriteFailureBase) {
    if (refused) *refused = true;
    if (refusal) *refusal = code - kWriteFailureBase;
    return platform::writeFailureText(path, code - kWriteFailureBase);
  }
  return platform::frameText<platform::Frame::NotWritten>(path);
}

}  // namespace

bool writeDsToQdtFile(int32_t handle, const std::string& path) { return writeDsToQdtFileFailure(handle, path).empty(); }

std::string writeDsToQdtFileFailure(int32_t handle, const std::string& path, int* refusal) {
  NoticeWindow notice;
  connectDllRunNode();
  return writeAnswerFailure(
      automation::tryCall(currentServer(), "ds_write_to_binary_file", {handle, platform::localPath(path)}), path,
      nullptr, refusal);
}

bool writeDsToTextFile(int32_t handle, const std::string& path, const std::string& numberFormat) {
  return writeDsToTextFileFailure(handle, path, numberFormat).empty();
}

std::string writeDsToTextFileFailure(int32_t handle, const std::string& path, const std::string& numberFormat,
                                     bool* refused) {
  NoticeWindow notice;
  connectDllRunNode();
  return writeAnswerFailure(automation::tryCall(currentServer(), "ds_write_to_text_file", {handle, path, numberFormat}),
                            path, refused);
}

bool writeDsToColumnFiles(int32_t handle, const std::string& titlePath, const std::string& columnsPath) {
  NoticeWindow notice;
  return callAnsweringZero("ds_write_to_column_files", {handle, titlePath, columnsPath});
}

bool writeQdtFileToTextFile(const std::string& path, const std::string& textPath, const std::string& precision,
                            NodeFlowWindow* flow, const std::string& separator, bool dbQt, bool includeHeader) {
  const std::string failure =
      writeQdtFileToTextFileFailure(path, textPath, precision, flow, separator, dbQt, includeHeader);
  if (!failure.empty()) nodeservice::prtMessage(failure);
  return failure.empty();
}

std::string writeQdtFileToTextFileFailure(const std::string& path, const std::string& textPath,
                                          const std::string& precision, NodeFlowWindow* flow,
                                          const std::string& separator, bool dbQt, bool includeHeader) {
  NoticeWindow notice;
  connectDllRunNode();
  std::string qdt = platform::localPath(path);
  if (platform::fileExists(qdt)) qdt = platform::localPath(resolveDataFilePath(qdt, flow));
  const std::string text = platform::localPath(textPath);
  if (!separator.empty()) {
    auto& script = dataFormatHooks().writeQdtToTextByScript;
    if (!script) return platform::frameText<platform::Frame::NotWritten>(textPath);
    // The path as the user gave it: the script engine takes a backslash as
    // a folder separator only where no file or folder of that name is there.
    return script(qdt, textPath, separator, precision, dbQt, includeHeader);
  }
  auto answer = automation::tryCall(currentServer(), "ds_read_from_binary_file", {qdt});
  int32_t handle = 0;
  try {
    if (answer) handle = answer->toLong();
  } catch (...) {
    platform::logCaught("the handle of " + qdt);  // told below as a failed read
  }
  // The data store copies the file to read it: a refusal there (a full
  // disk) looks the same as a file it cannot read, so neither is called a
  // fault of the data.
  if (handle == 0) return "データ(" + qdt + ")を読み込めませんでした";
  std::string failure = writeDsToTextFileFailure(handle, text, precision);
  deleteDataSheet(handle);
  return failure;
}

bool getDataSheetInfos(const std::string& path, int32_t handle, std::vector<int16_t>& colTypes, int32_t& nRows,
                       int32_t& nCols, std::vector<std::string>& colNames) {
  automation::Args args{path, handle, automation::Variant(), nRows, nCols, automation::Variant()};
  auto answer = automation::tryCall(currentServer(), "ds_getDataSheetInfos", args);
  if (!answer) return false;
  try {
    if (!args[2].isEmpty()) {
      colTypes.clear();
      for (const auto& v : args[2].array().items) colTypes.push_back(v.toInt());
    }
    nRows = args[3].toLong();
    nCols = args[4].toLong();
    if (!args[5].isEmpty()) {
      colNames.clear();
      for (const auto& v : args[5].array().items) colNames.push_back(v.toString());
    }
    return answer->toLong() != 0;
  } catch (...) {
    return false;
  }
}

bool deleteDataSheet(int32_t handle) {
  if (!currentServer()) return false;
  return automation::tryCall(currentServer(), "ds_delete_ds", {handle}).has_value();
}

bool copyCsvToQdt(const std::string& qdtPath, const std::string& types, const std::string& csvPath) {
  return callAnsweringZero("copy_csv_to_qdt", {qdtPath, types, csvPath});
}

bool copyColumnsToQdt(const std::string& qdtPath, const std::string& types, const std::string& columnsPath) {
  return callAnsweringZero("copy_columns_to_qdt", {qdtPath, types, columnsPath});
}

bool sasExportCmd(const std::string& qdtPath, const std::string& csvPath, const std::string& objName) {
  connectDllRunNode();
  return automation::tryCall(currentServer(), "sasExportCmd", {qdtPath, csvPath, objName}).has_value();
}

// ---------------------------------------------------------------- S objects

int16_t getSObjectType(const std::string& sObjName) {
  if (auto& f = sObjectConversions().getSObjectType) return f(sObjName);
  if (sObjName.find(' ') != std::string::npos || sObjName.find('=') != std::string::npos) return 4;
  return 0;  // S-PLUS is not running
}

namespace {
// A new temporary file for a data sheet on its way to or from S-PLUS.
std::string tempQdtPath() { return Module2::getTempFileName(); }
using platform::removeQuietly;
}  // namespace

bool writeDsToSObj(int32_t handle, const std::string& sObjName, NodeFlowWindow* flow) {
  const std::string temp = tempQdtPath();
  const bool made = writeDsToQdtFile(handle, temp) && writeQdtFileToSObj(temp, sObjName, flow);
  removeQuietly(temp);
  return made;
}

bool writeQdtFileToSObj(const std::string& path, const std::string& sObjName, NodeFlowWindow* flow) {
  auto& f = sObjectConversions().writeQdtFileToSObj;
  return f && f(path, sObjName, flow);
}

bool readFileToSObj(const std::string& path, const std::string& sObjName) {
  if (auto& f = sObjectConversions().readFileToSObj) return f(path, sObjName);
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".sgr") == 0)
    nodeservice::prtMessage("sgr.　ファイルを S-PLUS オブジェクトへ変換できません");
  return false;
}

bool writeSObjToQdtFile(const std::string& sObjName, const std::string& path) {
  auto& f = sObjectConversions().writeSObjToQdtFile;
  return f && f(sObjName, path);
}

int32_t writeSObjToDs(const std::string& sObjName, NodeFlowWindow* flow) {
  const std::string temp = tempQdtPath();
  const int32_t handle = writeSObjToQdtFile(sObjName, temp) ? readQdtFileToDs(temp, flow) : 0;
  removeQuietly(temp);
  return handle;
}

bool writeSObjToTextFile(const std::string& sObjName, const std::string& path) {
  auto& f = sObjectConversions().writeSObjToTextFile;
  return f && f(sObjName, path);
}

}  // namespace modTransDataFormat
