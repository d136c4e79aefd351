/*
 * Carries out the icon-menu commands in which an outside automation object works on the current
 * node. For renaming inputs and outputs and for the object's own menu items, the node's loadObject
 * arguments are gathered, the object is created and loaded, its task method is called, and
 * disconnection closes the exchange. The spreadsheet button takes another path: a batch program is
 * published first, then its path and names go to a bridge object. installAddOnResultCommands puts
 * these handlers in front of the earlier menu handler.
 */
#include "flow/PrjFlowAddOnResultCommands.h"

#include <filesystem>

#include "execution/AddOnRun.h"
#include "execution/NodeRunConnection.h"
#include "flow/FlowCommands.h"
#include "flow/PrjFlow.h"
#include "flow/RunCommands.h"
#include "model/AddOnActiveX.h"
#include "model/BatchFiles.h"
#include "model/DataFormatLink.h"
#include "model/InfoReaderAutomation.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/ContextMenus.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
namespace addonrun = execution::addOnRun;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace prjresult {

namespace {

// What loadObject of an add-on object is given for the node.
struct LoadArguments {
  int32_t nInput = 0, nOutput = 0;
  std::vector<std::string> inputFile, outputFile;
  std::vector<int32_t> inputDsp, outputDsp;
  std::string infoFile;
};

// The node's loadObject arguments and its object; null when the arguments
// cannot be made, or after the message when the object cannot.
ObjectPtr nodeObject(qelNode& nd, LoadArguments& a) {
  if (!addonrun::addOnActiveXLoadObjInfos(nd, a.nInput, a.inputFile, a.inputDsp, a.nOutput, a.outputFile,
                                          a.outputDsp, a.infoFile, false, {}))
    return nullptr;
  // The slash form matters later: keepInfoFile compares this path as text with another one in
  // slash form.
  a.infoFile = platform::toSlashPath(a.infoFile);
  ObjectPtr obj = addon::createObject(*nd.myIoMatchInfo, "");
  if (!obj) nodeservice::prtMessage("Add-On Object（ \"" + nd.myIoMatchInfo->activeX_objectName + "\" ）が見つかりません");
  return obj;
}

bool loadObject(const ObjectPtr& obj, const LoadArguments& a) {
  return addonrun::answeredTrue(automation::tryCall(
      obj, "loadObject",
      Args{addon::propertyFilePath(), a.nInput, Variant(automation::makeArray(a.inputFile)),
           Variant(automation::makeArray(a.inputDsp)), a.nOutput, Variant(automation::makeArray(a.outputFile)),
           Variant(automation::makeArray(a.outputDsp)), a.infoFile}));
}

void handWindowAndMode(const ObjectPtr& obj) {
  automation::tryCall(obj, "setMsgWindow", Args{addonrun::messageWindowArgument()});
  automation::tryCall(obj, "setIsStandAlone", Args{Variant(Module2::isStandAlone())});
}

// The names an object gave with their count; none when the count is not a number.
std::vector<std::string> texts(const Variant& v, const Variant& count) {
  try {
    // toLong can throw on a count that is no number; catching it here lets the calling command go
    // on to its disconnection call.
    return addonrun::firstTexts(v, count.toLong());
  } catch (...) {
    return {};
  }
}

// The caption of the index-th item under "その他" as the icon menu shows it;
// the node's own list when the menu has none.
std::string otherItemCaption(qelNode& nd, int index) {
  const std::string caption = shell::contextMenu("mnuPrjIconFunc").item("mnuOthersProcSub" + std::to_string(index)).caption;
  const auto& kept = nd.myIoMatchInfo->activeX_MenuCaption;
  // An empty caption, or one that is just the index, counts as not filled in. With index 2 and
  // caption "2" the result is kept[2] if the list has at least three entries, otherwise "2"
  // itself. Index 0 never reads the list.
  if ((caption.empty() || caption == std::to_string(index)) && index > 0 && index < static_cast<int>(kept.size()))
    return kept[index];
  return caption;
}

// The info file is named after the first output: a new first name takes
// the node's settings along instead of leaving them under the old name.
void keepInfoFile(qelNode& nd, const std::string& before) {
  const std::string after = platform::toSlashPath(nd.getMyInfoFullPath());
  std::error_code ec;
  // The file moves only when the name changed, the old file exists and nothing stands under the
  // new name, so existing settings are not overwritten.
  if (after == before || !fs::is_regular_file(before, ec) || fs::exists(after, ec)) return;
  fs::rename(before, after, ec);
}

}  // namespace

std::vector<std::string> publishedNames(const std::string& mapFile) {
  std::vector<std::string> names;
  const auto text = platform::readTextFile(mapFile);
  if (!text) return names;
  const platform::CsvText csv = platform::readCsvText(*text);
  // Record 0 is the header. A record without fields still adds an empty string, so the n-th name
  // stays that of the n-th record.
  for (size_t i = 1; i < csv.records.size(); ++i)
    names.push_back(csv.records[i].fields.empty() ? std::string() : csv.records[i].fields[0]);
  return names;
}

void mnuReSpecIOName(PrjFlow& f) {
  qelNode* nd = f.curNode();
  LoadArguments a;
  ObjectPtr obj = nd ? nodeObject(*nd, a) : nullptr;
  if (!obj) return;
  handWindowAndMode(obj);
  automation::tryPut(obj, "infoObject", Variant(infoReaderAutomation::sharedReaderObjectFor(*nd)));
  if (loadObject(obj, a)) {
    // Entries 1 to 4 are places for results: input count, input names, output count and output
    // names, read back from names.positional after the call.
    Args names{a.infoFile, int32_t(0), Variant(), int32_t(0), Variant()};
    if (addonrun::answeredTrue(automation::tryCall(obj, "resetIOName", names))) {
      qelNodeIOMatchInfo& io = *nd->myIoMatchInfo;
      // Inputs are set before the node's own matching runs, and outputs before the children are
      // matched again. The arrows come last, because their crosses show the matching state.
      io.setIOInfoInput(texts(names.positional[2], names.positional[1]));
      nd->tryAutoNodeIOMatch();
      io.setIOInfoOutput(texts(names.positional[4], names.positional[3]));
      // Must follow setIOInfoOutput, since the file name comes from the first output; a.infoFile
      // still holds the path from before the renaming.
      keepInfoFile(*nd, a.infoFile);
      nd->tryChildrenAutoNodeIOMatch();
      f.reCreateAllArrow();
    }
  } else {
    nodeservice::prtMessage("「" + nd->captionN() + "」のパラメータ設定が失敗しました");
  }
  automation::tryCall(obj, "disconnection");
}

void mnuOthersProcSub(PrjFlow& f, int index) {
  qelNode* nd = f.curNode();
  LoadArguments a;
  ObjectPtr obj = nd ? nodeObject(*nd, a) : nullptr;
  if (!obj) return;
  if (loadObject(obj, a)) {
    execution::connection::connectDllRunNode();
    automation::tryPut(obj, "dllRunNode", Variant(modTransDataFormat::dllRunNode()));
    handWindowAndMode(obj);
    const std::string item = otherItemCaption(*nd, index);
    if (!addonrun::answeredTrue(automation::tryCall(obj, "RunMenu", Args{item})))
      nodeservice::prtMessage("「" + nd->captionN() + "/" + item + "」のメニュー処理できませんでした");
  } else {
    nodeservice::prtMessage("「" + nd->captionN() + "」のパラメータ初期設定が失敗しました");
  }
  automation::tryCall(obj, "disconnection");
}

void mnuMakeButtonInExcel(PrjFlow& f) {
  qelNode* nd = f.curNode();
  if (!nd) return;
  // The batch program of the project with this node published as well.
  std::string program;
  // The program's path comes back through the second argument; if it is empty or names no file,
  // the command ends below without making a button.
  runcmd::mnuBatchProc(f, program, nd);
  std::error_code ec;
  if (program.empty() || !fs::is_regular_file(platform::toSlashPath(program), ec)) return;
  const std::string folder = fs::path(platform::toSlashPath(program)).parent_path().string();
  const std::vector<std::string> names = publishedNames(folder + "/" + sFunctions::kMapFile);
  const std::string book = nd->getExcelFilePath();
  // The calls in this block may throw, so one catch covers creating the object, handing over the
  // reader and making the button; an answer of false gets its own message.
  try {
    ObjectPtr obj = automation::createObjectOrThrow("SheetBridge.clsStart");
    automation::put(obj, "infoObject", Variant(infoReaderAutomation::sharedReaderObjectFor(*nd)));
    const Variant made = automation::call(
        obj, "make_run_Button",
        Args{initGS::systemCmd + "/kobixstudioApp.xla", nd->captionN(), book, initGS::systemCmd,
             int32_t(names.size()), Variant(automation::makeArray(names)), program, int32_t(nd->key())});
    if (!made.toBool()) nodeservice::prtMessage("Excel (" + book + ") に実行ボタン作成に失敗しました");
  } catch (const std::exception&) {
    nodeservice::prtMessage("Excel (" + book + ") に実行ボタン作成にエラーが発生しました");
  }
}

void installAddOnResultCommands() {
  auto& fc = flowCommands();
  // The earlier handler is copied into the lambda because the assignment below replaces it.
  // Commands not named here pass on to it; without one they do nothing.
  auto previous = fc.menuCommand;
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    if (command == "mnuReSpecIOName") return mnuReSpecIOName(f);
    if (command == "mnuOthersProcSub") return mnuOthersProcSub(f, arg);
    if (command == "mnuMakeButtonInExcel") return mnuMakeButtonInExcel(f);
    if (command == "mnuPrjIconDataPutServerCommon") return mnuPrjIconDataPutServerCommon(f);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace prjresult
