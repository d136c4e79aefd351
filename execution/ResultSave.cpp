#include "execution/ResultSave.h"

#include <filesystem>
#include <fstream>

#include "execution/NodeRunConnection.h"
#include "execution/TextTail.h"
#include "model/CapType.h"
#include "model/ModelFile.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/FailureFrames.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;

namespace execution::resultSave {
namespace {

std::string withoutLast4(const std::string& s) { return s.substr(0, lastCharsStart(s, 4)); }
std::string last4(const std::string& s) { return s.substr(lastCharsStart(s, 4)); }

int outputCount(const qelNode& node) { return node.myIoMatchInfo ? node.myIoMatchInfo->m_nOutput : 0; }
std::string outputName(const qelNode& node, int j) { return node.myIoMatchInfo->getMyOutputName(j); }

// With confirm, an existing target is kept unless the user agrees.
bool mayWrite(const std::string& target, bool confirm) {
  if (!confirm || !platform::fileExists(target)) return true;
  return platform::msgBox("ファイル(" + target + ")はすでに存在します。\r\n既存のファイルと置き換えますか",
                          platform::vbYesNo) == platform::vbYes;
}

// Walks the elements of a data-folder node: element n is current while
// `each` runs with the resolved path of its data-sheet file ("" when that
// file is missing); stops after the last element whose file exists, or when
// `each` answers false.  The current element is put back afterwards.
template <class F>
bool forEachElement(qelNode& node, F&& each) {
  const int32_t entered = node.folderElmsRunIter;
  bool ok = true;
  for (int n = 1;; ++n) {
    node.folderElmsRunIter = n;
    const std::string qdt = node.myNodeQdtPathName(outputName(node, 1));
    if (!platform::fileExists(qdt)) break;
    std::string resolved = connection::resolveDataFilePath(qdt, node.getPrjFlow());
    if (!platform::fileExists(resolved)) resolved.clear();
    if (!each(n, resolved)) {
      ok = false;
      break;
    }
  }
  node.folderElmsRunIter = entered;
  return ok;
}

bool makeFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

// A result file copied to where the user asked: "" when made, else why
// not, naming the target.  The copy replaces the target only when whole: a
// refused one leaves the old file as it was and nothing of the new.
std::string copyResultFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return platform::frameText<platform::Frame::NotRead>(from);
  platform::FileReplacement out(to);
  char buffer[1 << 16];
  while (out.ok() && in) {
    in.read(buffer, sizeof buffer);
    out.write(std::string_view(buffer, static_cast<size_t>(in.gcount())));
  }
  if (in.bad()) return platform::frameText<platform::Frame::NotRead>(from);
  if (out.commit()) return "";
  return platform::writeFailureText(to, out.error());
}

// A text the writer made: "" when it is there, else why not.
std::string textWritten(const std::string& failure, const std::string& target) {
  if (!failure.empty()) return failure;
  return platform::fileExists(target) ? "" : platform::frameText<platform::Frame::NotWritten>(target);
}

// The resolved data-sheet file of output j, made from the result's other
// form first when it has none; "" when there is none.  `refusal` (when
// given) gets the errno of a file the disk refused, untold.
std::string resultQdtFile(qelNode& node, int j, int* refusal = nullptr) {
  std::shared_ptr<NodeIOData> r = node.getMyResult(j);
  if (!r) return "";
  std::string qdt = r->getQdtPathName();
  if (qdt.empty()) qdt = r->getDataAsQdtPath(node.myNodeQdtPathName(outputName(node, j)), node.getPrjFlow(), refusal);
  if (qdt.empty()) return "";
  const std::string resolved = connection::resolveDataFilePath(qdt, node.getPrjFlow());
  return platform::fileExists(resolved) ? resolved : std::string();
}

}  // namespace

std::string outputFileName(const std::string& chosen, int outputs, const std::string& name, bool binary) {
  if (outputs <= 1) return chosen;
  const std::string ext = binary ? ".qdt" : (chosen.size() >= 4 && chosen.ends_with(".txt") ? ".txt" : ".csv");
  return withoutLast4(chosen) + "." + name + ext;
}

std::string folderOfElements(const std::string& chosen) { return withoutLast4(chosen); }

std::string elementFileName(const std::string& chosen, int n) {
  return (fs::path(folderOfElements(chosen)) / ("elm" + std::to_string(n) + last4(chosen))).string();
}

bool writeResultToBinary(qelNode& node, const std::string& file, bool confirm, std::string& refused) {
  refused.clear();
  if (node.capType == nodekind::Module) {
    qelNode* out = node.m_module_project ? node.m_module_project->getModuleOutputNode() : nullptr;
    return out && writeResultToBinary(*out, file, confirm, refused);
  }
  const int outputs = outputCount(node);
  if (outputs < 1) return false;
  if (node.capType == nodekind::DataFolder) {
    if (!makeFolder(folderOfElements(file))) return false;
    return forEachElement(node, [&](int n, const std::string& qdt) {
      if (qdt.empty()) return false;
      refused = copyResultFile(qdt, elementFileName(file, n));
      return refused.empty();
    });
  }
  if (!node.getMyResult(1)) return false;
  for (int j = 1; j <= outputs; ++j) {
    const std::string target = outputFileName(file, outputs, outputName(node, j), true);
    if (!mayWrite(target, confirm)) continue;
    // A table the disk refused is told by the user's file and the reason.
    int refusal = 0;
    const std::string source = resultQdtFile(node, j, &refusal);
    if (refusal != 0) refused = platform::writeFailureText(target, refusal);
    if (source.empty()) return false;
    refused = copyResultFile(source, target);
    if (!refused.empty()) return false;
  }
  return true;
}

bool writeResultToText(qelNode& node, const std::string& file, bool confirm, const std::string& separator,
                       const std::string& precision, int16_t quote, bool header, std::string& refused) {
  refused.clear();
  const int outputs = outputCount(node);
  if (outputs < 1) return false;
  NodeFlowWindow* flow = node.getPrjFlow();
  // A text the writer could not make is a failure, never a silent skip.
  if (node.capType == nodekind::DataFolder) {
    if (!makeFolder(folderOfElements(file))) return false;
    return forEachElement(node, [&](int n, const std::string& qdt) {
      if (qdt.empty()) return false;
      NodeIOData element;
      element.setQdtPathName(qdt);
      const std::string target = elementFileName(file, n);
      refused = textWritten(element.writeDataAsText(target, flow, separator, precision, quote != 0, true), target);
      return refused.empty();
    });
  }
  if (!node.getMyResult(1)) return false;
  for (int j = 1; j <= outputs; ++j) {
    const std::string target = outputFileName(file, outputs, outputName(node, j), false);
    if (!mayWrite(target, confirm)) continue;
    std::shared_ptr<NodeIOData> r = node.getMyResult(j);
    if (!r) return false;
    refused = platform::fileExists(r->getTxtPathName())
                  ? copyResultFile(r->getTxtPathName(), target)
                  : textWritten(r->writeDataAsText(target, flow, separator, precision, quote != 0, header), target);
    if (!refused.empty()) return false;
  }
  return true;
}

namespace {

// A save's answer; a file that was not written is told in the message
// window (once: the caller adds nothing about the disk).
bool told(bool saved, const std::string& refused) {
  if (!refused.empty()) nodeservice::prtMessage(platform::frameText<platform::Frame::ResultNotSavedLine>(refused));
  return saved;
}

}  // namespace

bool saveResultToBinary(qelNode& node, const std::string& file, bool confirm) {
  std::string refused;
  const bool saved = writeResultToBinary(node, file, confirm, refused);
  return told(saved, refused);
}

bool saveResultToText(qelNode& node, const std::string& file, bool confirm, const std::string& separator,
                      const std::string& precision, int16_t quote, bool header) {
  std::string refused;
  const bool saved = writeResultToText(node, file, confirm, separator, precision, quote, header, refused);
  return told(saved, refused);
}

bool saveResultToDB(qelNode& node, int16_t kind, const std::string& source, const std::string& user,
                    const std::string& password, const std::string& table, std::string* refused) {
  const int outputs = outputCount(node);
  if (outputs < 1) return false;
  if (kind == kDbAccess) return exportResultToDb(kind, "", source, user, password, table);
  if (node.capType == nodekind::DataFolder) {
    return forEachElement(node, [&](int n, const std::string& qdt) {
      return !qdt.empty() &&
             exportResultToDb(kind, qdt, source, user, password, table + "." + std::to_string(n), refused);
    });
  }
  if (!node.getMyResult(1)) return false;
  for (int j = 1; j <= outputs; ++j) {
    const std::string name = outputs == 1 ? table : table + "." + outputName(node, j);
    int refusal = 0;
    const std::string qdt = resultQdtFile(node, j, &refusal);
    if (refusal != 0) {
      // Told by the user's table and the reason, never by the work file.
      platform::logFailure("the export of " + node.name + " met a refused write, errno " + std::to_string(refusal));
      if (refused) *refused = platform::writeFailureText(databaseTableName(source, name), refusal);
      return false;
    }
    if (qdt.empty()) return false;
    if (!exportResultToDb(kind, qdt, source, user, password, name, refused)) return false;
  }
  return true;
}

bool saveDecisionRuleToText(qelNode& node, const std::string& file) {
  const std::string target = file.ends_with(".rul") ? file : file + ".rul";
  if (outputCount(node) < 1) return false;
  std::shared_ptr<NodeIOData> first = node.getMyResult(1);
  if (!first) return false;
  const std::string qdt = first->getQdtPathName();
  if (qdt.empty()) return false;
  const std::string rule = withoutLast4(qdt) + ".rul";
  if (!platform::fileExists(rule)) return false;
  const std::string refused = copyResultFile(rule, target);
  return told(refused.empty(), refused);
}

bool dumpToQModelFile(qelNode& node, const std::string& file) {
  if (!node.HasResult()) return false;
  const fs::path info = node.getMyInfoFullPath();
  const std::string body =
      (info.parent_path() / info.stem()).string() + (node.isEnsembleModel() ? ".modlist" : ".mod");
  std::error_code ec;
  fs::remove(file, ec);
  std::string failed;
  try {
    failed = initGS::packModelFile(node.getPrjFlow(), node.capType, body, info.string(), file, node.name);
  } catch (const std::exception& e) {
    failed = e.what();
  }
  if (!failed.empty()) nodeservice::prtMessage("モデルを渡せませんでした：" + failed + "。");
  return failed.empty() && platform::fileExists(file);
}

Services& services() {
  static Services s;
  return s;
}

}  // namespace execution::resultSave
