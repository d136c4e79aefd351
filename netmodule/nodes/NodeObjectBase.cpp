/*
 * Registers by name the calls the workbench makes on a node object, and gives the node classes
 * their shared helpers for file arguments and info files. The constructor binds names to lambdas.
 * Most answer from the stored NodeProtocol or store a host setting, while Run, Show and EndApp
 * lead into the virtual methods of the derived class. Two process-wide values link the parts:
 * g_resultInvalid can veto a result file that exists, and g_infoReader must hold a reader before
 * rewriteInfoFile is called.
 */
#include "netmodule/nodes/NodeObjectBase.h"

#include <algorithm>

#include "netmodule/options/AppHelpFile.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"
#include "platform/FailureLog.h"

namespace netnodes {

using automation::Args;
using automation::SafeArray;
using automation::Variant;

namespace {

// names(1..n+1): the names from index 1 and one empty slot after them.
SafeArray namesFromOne(const std::vector<std::string>& names) {
  // SafeArray takes the element count and then the lower bound, so {"MAP", "Belief"} gives indices
  // 1 to 3 with index 3 empty, while items itself counts from 0.
  SafeArray a(names.size() + 1, 1);
  for (size_t i = 0; i < names.size(); ++i) a.items[i] = Variant(names[i]);
  for (size_t i = names.size(); i < a.items.size(); ++i) a.items[i] = Variant(std::string());
  return a;
}

}  // namespace

// The parameter is moved from here, so the body reads protocol_ only. The lambdas keep this, which
// ties them to the object's address.
NodeObjectBase::NodeObjectBase(NodeProtocol protocol) : protocol_(std::move(protocol)) {
  // Shared by the messageBox property and the setMsgWindow method, so both set the same
  // process-wide window.
  const auto setHostWindow = [](const Variant& v) { cvmodule::g_hostMsgWindow() = v.toObject(); };
  propertyPut("messageBox", setHostWindow);
  propertyPut("nodeObject", [this](const Variant& v) { nodeObject_ = v.toObject(); });
  property("isRunning", [this] { return Variant(running_); });
  propertyPut("dllRunNode", [](const Variant&) {});
  method("StartApp", [](Args&) { return Variant(); });
  // An exception from endApp is logged and goes no further, so the caller gets a normal answer
  // either way.
  method("EndApp", [this](Args&) {
    try {
      endApp();
    } catch (...) {
      platform::logCaught("ending the application");
    }
    return Variant();
  });
  // The process ends once this call has been answered.
  method("disconnection", [](Args&) {
    automation::endServer();
    return Variant();
  });
  method("Run", [this](Args&) { return Variant(Run()); });
  method("Show", [this](Args&) {
    Show();
    return Variant();
  });
  method("getResult", [this](Args& a) { return getResult(a); }, {"dsp"});
  method("getHelpInfo", [this](Args& a) {
    a.ref(0) = Variant(kHelpFile);
    a.ref(1) = Variant(protocol_.helpContext);
    return Variant();
  }, {"helpFile", "helpContext"});
  method("setMsgWindow", [setHostWindow](Args& a) {
    setHostWindow(a[0]);
    return Variant();
  }, {"msg"});
  method("setIsStandAlone", [this](Args& a) {
    isStandAlone_ = a[0].toBool();
    return Variant();
  }, {"isStandAlone"});
  method("setHostInfo", [this](Args& a) {
    hostName_ = a[0].toString();
    hostAddress_ = a[1].toString();
    return Variant();
  }, {"hname", "haddress"});
  std::vector<std::string> iconParams = {"image1", "image2", "image3"};
  // The fourth name has to be registered under the same condition that guards a.ref(3) below, so
  // that the handler writes only to arguments it declared.
  if (protocol_.iconNumber) iconParams.push_back("number");
  method("getIconImageFileName", [this](Args& a) {
    for (size_t i = 0; i < 3; ++i) a.ref(i) = Variant(protocol_.icon);
    if (protocol_.iconNumber) a.ref(3) = Variant(int32_t{0});
    return Variant(std::string());
  }, iconParams);
  method("getInputInfo", [this](Args& a) {
    a.ref(0) = Variant(static_cast<int32_t>(protocol_.inputs.size()));
    // The count before this excludes the empty slot: for {"model", "table"} nInput is 2 while the
    // array has three elements.
    a.ref(1) = Variant(namesFromOne(protocol_.inputs));
    a.ref(2) = Variant(false);
    return Variant(true);
  }, {"nInput", "inputName", "changeAble"});
  method("getOutputInfo", [this](Args& a) {
    a.ref(0) = Variant(static_cast<int32_t>(protocol_.outputs.size()));
    a.ref(1) = Variant(namesFromOne(protocol_.outputs));
    a.ref(2) = Variant(false);
    return Variant(true);
  }, {"nOutput", "outputName", "changeAble"});
  const auto kbxFormat = [](Args& a) {
    a.ref(0) = Variant("kbx");
    return Variant(true);
  };
  method("getInputFormat", kbxFormat, {"format"});
  method("getOutputFormat", kbxFormat, {"format"});
  // No menu entries: the count is 0, but the caption array still has one element at index 1.
  method("getPopupMenu", [](Args& a) {
    a.ref(0) = Variant(int32_t{0});
    a.ref(1) = Variant(SafeArray(1, 1));
    return Variant(false);
  }, {"nMenu", "menuCaption"});
  method("RunMenu", [](Args&) { return Variant(true); }, {"menuCaption"});
  method("export", [](Args&) { return Variant(false); }, {"infoFilePath", "exportTargetDir"});
  method("import", [](Args&) { return Variant(false); }, {"infoFilePath", "importTargetDir"});
  method("dispProperty", [](Args&) { return Variant(true); }, {"infoFilePath", "msgWin"});
}

Variant NodeObjectBase::getResult(Args& a) const {
  // The results are files, not data-store handles.
  a.ref(0) = Variant(automation::makeArray(std::vector<int32_t>{0, 0}));
  // An existing file is not enough. After a cancelled dialog the file of an earlier run may still
  // be there, and g_resultInvalid keeps it from being reported.
  return Variant(platform::fileExists(resultFile()) && !cvmodule::g_resultInvalid);
}

std::string NodeObjectBase::fileAt(const Variant& files, size_t i) {
  // The index goes straight into items, so the array's own lower bound does not matter. A value
  // that is no array, or one that is too short, gives an empty name and no error.
  if (!files.isArray() || i >= files.array().items.size()) return {};
  return files.array().items[i].toString();
}

bool NodeObjectBase::inTempFolder(const std::string& file) {
  const auto slashed = [](std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  };
  const std::string temp = slashed(cvmodule::g_sysInfo.systemTemp);
  // Compares as many leading characters as the folder name has, case included: with "C:/tmp", the
  // file "C:\tmp\a.ifo" matches on its first six characters once its separators are turned.
  return slashed(file).compare(0, temp.size(), temp) == 0;
}

void NodeObjectBase::checkTempInfoFile(const std::string& kind, const std::string& infoFile) {
  if (!inTempFolder(infoFile)) return;
  try {
    cvmodule::modKBXUtil::checkInfoFileVersion(kind, infoFile);
  } catch (const cvmodule::AppError&) {
    // This handler must stay ahead of the catch-all, which would otherwise log the version message
    // and hide it from the caller.
    throw;
  } catch (...) {
    platform::logCaught("checking the information file version");
  }
}

void NodeObjectBase::rewriteInfoFile(const std::string& infoFile, const std::string& kind,
                                     const std::string& function, const std::string& caption,
                                     const std::function<void(int16_t)>& entries) {
  // The local copy keeps the open, the entries and the close on one reader object, even if the
  // global is replaced meanwhile.
  const automation::ObjectPtr reader = cvmodule::g_infoReader;
  const int16_t fileNo = automation::call(reader, "open_output_info_file", {Variant(infoFile)}).toInt();
  cvmodule::modKBXUtil::writeInfoHeader(kind, function, caption, fileNo);
  entries(fileNo);
  automation::call(reader, "close_info_file", {Variant(fileNo)});
}

void NodeObjectBase::nameHelpFile() { cvmodule::appHelpFile() = platform::programFolder() + "/" + kHelpFile; }

}  // namespace netnodes
