/*
 * Connects flow nodes with their add-ons, which are automation objects created by name. For a node
 * it creates the object, tells it the node's paths, asks for help file, icons, inputs, outputs,
 * formats and menu, and keeps the answers in the node's qelNodeIOMatchInfo. Those answers can be
 * saved to a text file beside the node's info file and read back without creating the object.
 * During set-up a failed call leaves the previous value standing, while the wrapper classes let
 * call errors reach their caller. install() hands these functions to the node services and the
 * model result hooks, through which a model result is saved.
 */
#include "model/AddOnActiveX.h"

#include <filesystem>

#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/InfoReaderAutomation.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "outside/OutsideObjects.h"
#include "system/SystemInit.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace addon {

namespace {

// Arguments for objects the workbench cannot hand over are Nothing.
Variant nothing() { return Variant(ObjectPtr()); }

// The link is a function that may be unset; the add-on then receives Nothing as its window.
Variant messageWindow() {
  auto& f = links().messageWindow;
  return f ? Variant(f()) : nothing();
}

std::string slashes(const std::string& path) { return platform::toSlashPath(path); }

// The first n texts of an array an object filled (all of them when n is
// above the array's size); none when the value is no array.
std::vector<std::string> texts(const Variant& v, int n) {
  std::vector<std::string> out;
  if (!v.isArray()) return out;
  const auto& items = v.array().items;
  // A zero or negative n gives no texts, and with n = 5 and three items the result has three.
  for (int i = 0; i < n && i < static_cast<int>(items.size()); ++i) out.push_back(items[i].toString());
  return out;
}

// Empty for an info without a node, so callers can pass the result on without testing the node
// themselves.
std::string infoPath(const qelNodeIOMatchInfo& info) {
  return info.myQelnode ? info.myQelnode->getMyInfoFullPath() : std::string();
}

std::string captionOf(const qelNodeIOMatchInfo& info) {
  return info.myQelnode ? info.myQelnode->captionN() : std::string();
}

// This is how a failed set-up shows, since setActiveXDetail returns nothing: the node's kind
// becomes Unknown.
void markUnknown(qelNodeIOMatchInfo& info) {
  if (info.myQelnode) info.myQelnode->capType = nodekind::Unknown;
}

// Creates the gate object that stands in for add-on procedures and gives it all paths in one
// initSet call. Returns null only when the gate object cannot be created; a failed initSet still
// returns the object.
ObjectPtr createAddOnProcObject(qelNodeIOMatchInfo& info, const std::string& orgTxtPath) {
  // A blank path keeps the one stored earlier, which matters because setActiveXDetail creates the
  // object with an empty path.
  if (!platform::trimBlanks(orgTxtPath).empty()) info.m_orgTxtPath = orgTxtPath;
  qelNode* nd = info.myQelnode;
  std::vector<std::string> inputs, outputs;
  // Inputs and outputs are numbered from 1. An input without a valid parent still adds an empty
  // path, so that the position in the list keeps matching the input number.
  for (int i = 1; i <= info.m_nInput; ++i) {
    qelNode* p = info.getParent(i);
    std::string path;
    if (p && p->isValid()) {
      // An input's file is the output file of the parent node, under the name of the parent output
      // it is connected to, resolved within the parent's own flow.
      const std::string out = p->myIoMatchInfo->getMyOutputName(info.getParentOutputNumber(i));
      path = modTransDataFormat::resolveDataFilePath(p->myNodeQdtPathName(out), p->getPrjFlow());
    }
    inputs.push_back(slashes(path));
  }
  for (int i = 1; i <= info.m_nOutput; ++i) {
    const std::string path = nd ? nd->myNodeQdtPathName(info.getMyOutputName(i)) : std::string();
    outputs.push_back(slashes(modTransDataFormat::resolveDataFilePath(path, nd ? nd->getPrjFlow() : nullptr)));
  }
  ObjectPtr obj = automation::createObject("prjAddOnGate.clsStart");
  if (!obj) return nullptr;
  // Arguments go by position, so their order is part of the agreement with the gate object. Each
  // count is taken from the list passed beside it. The message window follows in a call of its
  // own.
  automation::tryCall(obj, "initSet",
                      Args{infoPath(info), info.activeX_objectName, Module1::externalEditorPath, info.m_orgTxtPath,
                           propertyFilePath(), captionOf(info), nothing(), static_cast<int32_t>(inputs.size()),
                           automation::makeArray(inputs, 1), static_cast<int32_t>(outputs.size()),
                           automation::makeArray(outputs, 1), slashes(initGS::systemUserRoot),
                           slashes(initGS::systemRoot)});
  automation::tryCall(obj, "setMsgWindow", Args{messageWindow()});
  return obj;
}

// The icons an old detail file names "edit1.ico".."edit3.ico" for these
// objects are replaced by their own.
std::string replacementIcon(const std::string& objectName) {
  // Names are compared exactly. An empty result means there is no replacement, and the caller then
  // keeps the icons as read.
  if (objectName == "LinkModel.clsStartGNC") return "search_cluster_network.ico";
  if (objectName == "LinkModel.clsStartCrsp") return "search_multi_correspo.ico";
  if (objectName == "FoldCheck.clsStartNR") return "operate_normalize.ico";
  if (objectName == "ModelBlend.clsStart") return "search_class_unify.ico";
  if (objectName == "CorrStudy.clsStart") return "search_stat_relation.ico";
  return "";
}

// The spreadsheet link object's names; false when the details end here (the
// object has been disconnected then).
bool detailOfSheetBridge(qelNodeIOMatchInfo& info, const ObjectPtr& obj, bool doSetInOutInfo,
                         const std::string& orgFullPath) {
  // Fills the shared info reader, hands it to the object, and then asks for inputs and outputs in
  // one call. Both early exits disconnect the object themselves, because the caller returns at
  // once on false.
  qelNode* nd = info.myQelnode;
  const std::string ext = fs::path(orgFullPath).extension().string();
  // Only the exact extension .xls counts as a book; with another extension the path stays empty
  // and the details end below, without marking the node Unknown.
  const std::string book = ext == ".xls" ? orgFullPath : std::string();
  // The reader is one object shared by all nodes, so its fields must describe this node before it
  // is handed over as infoObject.
  clsInfoReader& reader = sharedInfoReader();
  reader.vNodeFunName = "Excel接続";
  reader.vNodeKey = nd ? nd->key() : 0;
  reader.vNodeIconName = captionOf(info);
  reader.vNodeMemo = nd ? nd->memoN() : std::string();
  automation::tryPut(obj, "infoObject", Variant(infoReaderAutomation::sharedReaderObject()));
  automation::tryCall(obj, "setMsgWindow", Args{messageWindow()});
  if (book.empty() || !platform::fileExists(book)) {
    automation::tryCall(obj, "disconnection");
    return false;
  }
  // A node with inputs uses its existing info file; without inputs or without that file the node's
  // default info path is passed.
  const std::string ifo = info.m_nInput > 0 && platform::fileExists(infoPath(info))
                              ? infoPath(info)
                              : (nd ? nd->myNodeInfoPathName("") : std::string());
  // Count, names and changeable flag come first for the outputs, then again for the inputs. The
  // object writes its answers into these same slots, which are read back by position below.
  Args a{int32_t(0), Variant(), Variant(info.activeX_outputChangeAble), int32_t(0), Variant(),
         Variant(info.activeX_inputChangeAble), ifo, book};
  // A failed call, a false answer and an answer that is no truth value all count as a refusal.
  auto r = automation::tryCall(obj, "getInputOutputInfo", a);
  bool ok = false;
  try {
    ok = r && r->toBool();
  } catch (...) {
    platform::logCaught("reading the sheet bridge answer; taken as no");
  }
  if (!ok) {
    nodeservice::prtMessage("SheetBridge の初期設定が失敗しました");
    markUnknown(info);
    automation::tryCall(obj, "disconnection");
    return false;
  }
  // Read into local lists first. If a value cannot be converted, reading stops there, what was
  // read before stays, and the set-up goes on.
  std::vector<std::string> outputs, inputs;
  try {
    outputs = texts(a.positional[1], a.positional[0].toLong());
    info.activeX_outputChangeAble = a.positional[2].toBool();
    inputs = texts(a.positional[4], a.positional[3].toLong());
    info.activeX_inputChangeAble = a.positional[5].toBool();
  } catch (...) {
    platform::logCaught("reading the add-on detail");
  }
  // The node takes its names from the book: for /data/sales.xls the name is sales.xls, the caption
  // sales and the memo the whole path.
  if (nd) {
    nd->name = platform::fileNameOf(book);
    nd->setCaptionN(fs::path(book).stem().string());
    nd->setMemoN(book);
  }
  // Without this flag the node's own input and output names stay, although the changeable flags
  // above were updated.
  if (doSetInOutInfo) {
    info.setIOInfoInput(inputs);
    info.setIOInfoOutput(outputs);
  }
  return true;
}

// An object's names through getInputInfo / getOutputInfo.
bool names(const ObjectPtr& obj, const char* member, std::vector<std::string>& out, bool& changeAble) {
  // The current flag goes in as the third argument, so an object that does not touch it leaves it
  // as it was. On false the names must not be used, since the list may already be filled when
  // converting the flag fails.
  Args a{int32_t(0), Variant(), Variant(changeAble)};
  if (!automation::tryCall(obj, member, a)) return false;
  try {
    out = texts(a.positional[1], a.positional[0].toLong());
    changeAble = a.positional[2].toBool();
  } catch (...) {
    return false;
  }
  return true;
}

void readString(const ObjectPtr& obj, const char* member, std::string& field) {
  // The present text goes in and is replaced only after a successful call and conversion, so an
  // add-on without this member keeps the old format.
  Args a{field};
  if (automation::tryCall(obj, member, a)) {
    try {
      field = a.positional[0].toString();
    } catch (...) {
      platform::logCaught("reading an add-on text field");
    }
  }
}

}  // namespace

// One instance for the whole program, made on first use; the window and form links are set on it
// from outside and may be empty.
AddOnLinks& links() {
  static AddOnLinks l;
  return l;
}

// ---------------------------------------------------------------- the object

std::string AutomationAddOn::getModelType(int16_t outputIndex) {
  // Only an add-on that makes models offers the member; one without it makes
  // none, which is no failure.
  try {
    return automation::call(object_, "getModelType", Args{outputIndex}).toString();
  } catch (const automation::Error& e) {
    // Only the missing member means that no model is made; any other error goes on to the caller.
    if (e.number() == automation::kMemberNotFound) return "";
    throw;
  }
}

// Uses call and not tryCall, so a failure here reaches the caller, unlike the disconnections
// during set-up.
void AutomationAddOn::disconnection() { automation::call(object_, "disconnection"); }

// The run object goes last, after the four texts; import takes the same order.
void AutomationAddOn::Export(const std::string& propertyFile, const std::string& infoPath,
                             const std::string& projectFolder, const std::string& caption) {
  automation::call(object_, "Export",
                   Args{propertyFile, infoPath, projectFolder, caption, Variant(modTransDataFormat::dllRunNode())});
}

void AutomationAddOn::import(const std::string& propertyFile, const std::string& infoPath,
                             const std::string& projectFolder, const std::string& caption) {
  automation::call(object_, "import",
                   Args{propertyFile, infoPath, projectFolder, caption, Variant(modTransDataFormat::dllRunNode())});
}

// ---------------------------------------------------------------- paths

std::string propertyFilePath() { return initGS::systemUserRoot + "/systemInformationsForActiveX.txt"; }

// An empty result means there is no detail file; the save then writes nothing and the read reports
// false.
std::string detailFilePath(const qelNodeIOMatchInfo& info) {
  // A node outside any work folder has no detail file.
  if (!info.myQelnode || info.myQelnode->getSysWork().empty()) return "";
  // Only the last extension is replaced: work/node5.ifo becomes work/node5.actInfo in the same
  // folder.
  const fs::path ifo(infoPath(info));
  return ifo.parent_path().string() + "/" + ifo.stem().string() + ".actInfo";
}

// ---------------------------------------------------------------- creation

ObjectPtr createObject(qelNodeIOMatchInfo& info, const std::string& orgTxtPath) {
  // Add-on procedures run through the gate object and skip the steps below, as initSet already
  // gives them the info path. The other kinds do not use orgTxtPath.
  if (info.isAddOnProcIcon()) return createAddOnProcObject(info, orgTxtPath);
  ObjectPtr obj;
  // With two names, the first is the object actually created, and it is told the second, which it
  // is to work with.
  if (info.twoActiveXObjectNames()) {
    obj = automation::createObject(info.activeX_objectName1);
    if (!obj) return nullptr;
    automation::tryCall(obj, "initialSetForCommonActiveX",
                        Args{info.activeX_objectName2, propertyFilePath(), captionOf(info)});
  } else {
    obj = automation::createObject(info.activeX_objectName);
    if (!obj) return nullptr;
  }
  automation::tryCall(obj, "setMyInfoPath", Args{infoPath(info)});
  // Only this object gets the form for the node, and only when a form link is set.
  if (info.activeX_objectName == "Tessel.KBXModule" && info.myQelnode) {
    if (auto& form = links().textWidthForm) {
      ObjectPtr f = form(*info.myQelnode);
      automation::tryCall(obj, "setQelNodeObj", Args{Variant(f)});
    }
  }
  return obj;
}

// Asks a freshly created object for all its details and disconnects it at the end. The order
// counts: the object learns its info path on creation and the original path before it is asked for
// icons, names, formats and menu. With doSetInOutInfo false the node's input and output names are
// left alone.
void setActiveXDetail(qelNodeIOMatchInfo& info, bool doSetInOutInfo, const std::string& orgFullPath) {
  ObjectPtr obj = createObject(info, "");
  if (!obj) {
    nodeservice::prtMessage("ActiveX Object ( " + info.activeX_objectName + ") が見つかりません");
    markUnknown(info);
    return;
  }
  Args help{info.activeX_helpFile, info.activeX_helpContext};
  // Set only once both values were converted, so that the command folder is not put before a help
  // file name the object never reported.
  bool helpReported = false;
  if (automation::tryCall(obj, "getHelpInfo", help)) {
    try {
      info.activeX_helpFile = help.positional[0].toString();
      info.activeX_helpContext = help.positional[1].toLong();
      helpReported = true;
    } catch (...) {
      platform::logCaught("reading the add-on help file");
    }
  }
  automation::tryCall(obj, "setOrgFullPath", Args{propertyFilePath(), infoPath(info), orgFullPath});
  // A help file that is not there as reported is one of the command folder.
  if (helpReported && !platform::fileExists(info.activeX_helpFile))
    info.activeX_helpFile = initGS::systemCmd + "/" + info.activeX_helpFile;

  // The object answers with bare file names; the icon folder is put before each, and saving strips
  // it again.
  Args icons{info.activeX_iconImageFilePath1, info.activeX_iconImageFilePath2, info.activeX_iconImageFilePath3};
  if (automation::tryCall(obj, "getIconImageFileName", icons)) {
    try {
      info.activeX_iconImageFilePath1 = initGS::systemIcon + "/" + icons.positional[0].toString();
      info.activeX_iconImageFilePath2 = initGS::systemIcon + "/" + icons.positional[1].toString();
      info.activeX_iconImageFilePath3 = initGS::systemIcon + "/" + icons.positional[2].toString();
    } catch (...) {
      platform::logCaught("reading the add-on icon images");
    }
  }

  if (info.activeX_objectName == "SheetBridge.clsStart") {
    // On false the object is already disconnected, so nothing more may be asked of it.
    if (!detailOfSheetBridge(info, obj, doSetInOutInfo, orgFullPath)) return;
  } else {
    std::vector<std::string> inputs, outputs;
    // The query comes first in the condition on purpose: it also refreshes the changeable flag,
    // which is wanted even when the names are not taken over.
    if (names(obj, "getInputInfo", inputs, info.activeX_inputChangeAble) && doSetInOutInfo)
      info.setIOInfoInput(inputs);
    if (names(obj, "getOutputInfo", outputs, info.activeX_outputChangeAble) && doSetInOutInfo)
      info.setIOInfoOutput(outputs);
  }
  readString(obj, "getInputFormat", info.inputDataFormat);
  readString(obj, "getOutputFormat", info.outputDataFormat);
  Args menu{info.activeX_nMenu, Variant()};
  if (automation::tryCall(obj, "getPopupMenu", menu)) {
    try {
      // The reported count only limits how many captions are read. The stored count is that of the
      // captions received: 4 reported with 3 in the array gives 3.
      const int32_t n = menu.positional[0].toLong();
      std::vector<std::string> captions = texts(menu.positional[1], n);
      info.activeX_nMenu = static_cast<int32_t>(captions.size());
      // Captions are numbered from 1, so slot 0 holds an empty text.
      info.activeX_MenuCaption.assign(1, "");
      info.activeX_MenuCaption.insert(info.activeX_MenuCaption.end(), captions.begin(), captions.end());
    } catch (...) {
      platform::logCaught("reading the add-on menu");
    }
  }
  automation::tryCall(obj, "disconnection");
}

// ---------------------------------------------------------------- detail file

void saveActiveXInfoToFile(qelNodeIOMatchInfo& info) {
  // Labels and values alternate, and the reader skips labels unchecked, so the order here must
  // stay the same as in setActiveXDetailFromFile. Help and icon files are stored by name only,
  // because the reader puts the current folders before them.
  std::vector<std::string> lines = {
      "==activeX_objectName==", info.activeX_objectName,
      "==activeX_helpFile==", platform::fileNameOf(info.activeX_helpFile),
      "==activeX_helpContext==", std::to_string(info.activeX_helpContext),
      "==activeX_iconImageFilePath1==", platform::fileNameOf(info.activeX_iconImageFilePath1),
      "==activeX_iconImageFilePath2==", platform::fileNameOf(info.activeX_iconImageFilePath2),
      "==activeX_iconImageFilePath3==", platform::fileNameOf(info.activeX_iconImageFilePath3),
      "==activeX_inputChangeAble==", info.activeX_inputChangeAble ? "True" : "False",
      "==activeX_outputChangeAble==", info.activeX_outputChangeAble ? "True" : "False",
      "==inputDataFormat==", info.inputDataFormat,
      "==outputDataFormat==", info.outputDataFormat,
      "==activeX_MenuCaption==", std::to_string(info.activeX_nMenu)};
  // The captions follow the count without labels of their own, starting at slot 1.
  for (int i = 1; i <= info.activeX_nMenu && i < static_cast<int>(info.activeX_MenuCaption.size()); ++i)
    lines.push_back(info.activeX_MenuCaption[i]);
  const std::string path = detailFilePath(info);
  if (!path.empty()) platform::writeTextLines(path, lines);
}

// Restores what saveActiveXInfoToFile wrote, without creating the add-on. All values are read and
// converted into locals before the first field is set, so a short or unreadable file returns false
// with info unchanged.
bool setActiveXDetailFromFile(qelNodeIOMatchInfo& info) {
  const std::string path = detailFilePath(info);
  if (path.empty() || !platform::fileExists(path)) return false;
  auto read = platform::readTextLines(path);
  if (!read) return false;
  const std::vector<std::string>& lines = *read;
  size_t at = 0;
  // Each value follows its label line, which is skipped unchecked.
  auto value = [&]() -> const std::string& {
    // Each call consumes a label and a value: the first returns the second line, and after the
    // eleven values the position is 22, where the captions begin. A file ending early throws and
    // is caught below.
    if (at + 2 > lines.size()) throw std::runtime_error("short add-on detail file");
    at += 2;
    return lines[at - 1];
  };
  try {
    const std::string objectName = value();
    const std::string help = value();
    const int32_t context = Variant(value()).toLong();
    // Initialisers of one declaration run from left to right, so the icons are taken in file
    // order; as arguments of one function call they would have no such guarantee.
    std::string icon1 = value(), icon2 = value(), icon3 = value();
    const bool inputChangeAble = Variant(value()).toBool();
    const bool outputChangeAble = Variant(value()).toBool();
    const std::string inFormat = value();
    const std::string outFormat = value();
    const int32_t nMenu = Variant(value()).toLong();
    std::vector<std::string> captions{""};
    for (int i = 1; i <= nMenu; ++i) {
      if (at >= lines.size()) throw std::runtime_error("short add-on detail file");
      captions.push_back(lines[at++]);
    }
    // Only the first icon is tested, but a replacement is used for all three.
    if (icon1 == "edit1.ico" || icon1 == "edit2.ico" || icon1 == "edit3.ico") {
      const std::string own = replacementIcon(objectName);
      if (!own.empty()) icon1 = icon2 = icon3 = own;
    }
    info.activeX_objectName = objectName;
    info.activeX_helpFile = initGS::systemCmd + "/" + help;
    info.activeX_helpContext = context;
    info.activeX_iconImageFilePath1 = initGS::systemIcon + "/" + icon1;
    info.activeX_iconImageFilePath2 = initGS::systemIcon + "/" + icon2;
    info.activeX_iconImageFilePath3 = initGS::systemIcon + "/" + icon3;
    info.activeX_inputChangeAble = inputChangeAble;
    info.activeX_outputChangeAble = outputChangeAble;
    info.inputDataFormat = inFormat;
    info.outputDataFormat = outFormat;
    // A negative count reads no captions and is stored as 0; slot 0 of the list is filled in
    // either case.
    info.activeX_nMenu = nMenu < 0 ? 0 : nMenu;
    info.activeX_MenuCaption = captions;
  } catch (...) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- old nodes

void importOldAddOn(qelNodeIOMatchInfo& info, const std::string& objectName, const std::string& caption) {
  // Creates the object directly by name, so it gets no info path or other set-up beforehand;
  // import carries everything it needs. If the object cannot be created, nothing happens.
  ObjectPtr obj = automation::createObject(objectName);
  if (!obj) return;
  // Empty when the node is missing or belongs to no flow.
  const std::string project = info.myQelnode && info.myQelnode->getPrjFlow()
                                  ? info.myQelnode->getPrjFlow()->getPrjPath()
                                  : std::string();
  automation::tryCall(obj, "import",
                      Args{propertyFilePath(), infoPath(info), project, caption,
                           Variant(modTransDataFormat::dllRunNode())});
  automation::tryCall(obj, "disconnection");
}

// ---------------------------------------------------------------- hooks

namespace {

// The add-on object as the shell saves a model result through it.
class ShellAddOn : public shell::AddOnObject {
 public:
  explicit ShellAddOn(ObjectPtr object) : object_(std::move(object)) {}
  bool saveResult(const std::string& propertyFile, const std::string& infoFile, const std::string& text) override {
    // Here the run object comes first, unlike in Export and import. Errors pass through to
    // saveZeltoModelResult, which makes the call inside an attempt.
    return automation::call(object_, "saveResult",
                            Args{Variant(modTransDataFormat::dllRunNode()), propertyFile, infoFile, text})
        .toBool();
  }
  void disconnection() override { automation::call(object_, "disconnection"); }

 private:
  ObjectPtr object_;
};

}  // namespace

// Fills the function slots of the node services and the model result hooks. While
// activeXObjectName is unset, saveZeltoModelResult finds no object name and returns false.
void install() {
  auto& ns = nodeServices();
  ns.createActiveXObject = [](qelNodeIOMatchInfo& info, const std::string& orgTxtPath) -> std::shared_ptr<::AddOnObject> {
    // A null result tells the caller that the add-on could not be created; no wrapper is made
    // around an empty object.
    ObjectPtr obj = createObject(info, orgTxtPath);
    return obj ? std::make_shared<AutomationAddOn>(obj) : nullptr;
  };
  ns.setActiveXDetail = setActiveXDetail;
  ns.saveActiveXInfoToFile = saveActiveXInfoToFile;
  ns.setActiveXDetailFromFile = setActiveXDetailFromFile;
  ns.importOldAddOn = importOldAddOn;

  auto& f = modelResultHooks();
  f.activeXObjectName = [](qelNode& node) { return node.myIoMatchInfo->activeX_objectName; };
  f.infoFullPath = [](qelNode& node) { return node.getMyInfoFullPath(); };
  f.createActiveXObject = [](qelNode& node) -> std::shared_ptr<shell::AddOnObject> {
    // saveResult passes the run object to the add-on, so it is connected here first if that has
    // not happened yet.
    if (modTransDataFormat::dllRunNode() == nullptr) modTransDataFormat::connectDllRunNode();
    ObjectPtr obj = createObject(*node.myIoMatchInfo, "");
    return obj ? std::make_shared<ShellAddOn>(obj) : nullptr;
  };
}

// The single shared set of hooks. Its functions can be replaced one by one, and
// saveZeltoModelResult tests each for being set before calling it.
ModelResultHooks& modelResultHooks() {
  static ModelResultHooks hooks;
  return hooks;
}

// True means that the node belongs to this add-on, not that the result was saved: a missing object
// or a refused saveResult also gives true. False means that the node is null or has another object
// name.
bool saveZeltoModelResult(qelNode* node, const std::string& text) {
  if (!node) return false;
  auto& f = modelResultHooks();
  // Stays empty when the hook is unset or fails, which then counts as another kind of node.
  std::string name;
  platform::attempt([&] {
    if (f.activeXObjectName) name = f.activeXObjectName(*node);
  });
  if (name != "ZeltoSbm.clsStart") return false;
  platform::attempt([&] {
    if (!f.createActiveXObject) return;
    auto object = f.createActiveXObject(*node);
    if (!object) return;
    std::string info = f.infoFullPath ? f.infoFullPath(*node) : std::string();
    platform::attempt([&] {
      object->saveResult(initGS::systemUserRoot + "/systemInformationsForActiveX.txt", info, text);
    });
    // Runs in an attempt of its own, after the one around saveResult, so that a failed save does
    // not keep the object connected.
    platform::attempt([&] { object->disconnection(); });
  });
  return true;
}

}  // namespace addon
