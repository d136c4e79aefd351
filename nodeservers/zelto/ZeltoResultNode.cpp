/*
 * Binds the automation members of the result nodes and keeps the input list that a derived class's
 * run works on. loadObject reads the property file into the server globals first, then replaces
 * inputFiles_ and inputNames_ together, so index i means the same input in both, and getInputInfo
 * reports from them. run, show and disconnection go on to the virtual functions, while many other
 * members answer with fixed values because these nodes have no outputs.
 */
#include "nodeservers/zelto/ZeltoResultNode.h"

#include <filesystem>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "platform/TextConvert.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace zelto {

// Only the first and the last piece go, so inner dots survive: "n5.a.b.qdt" leaves "a.b.qdt" and
// then "a.b".
std::string inputNameOf(const std::string& path) {
  const std::string name = fs::path(platform::toSlashPath(path)).filename().string();
  const size_t first = name.find('.');
  if (first == std::string::npos) return "";
  const std::string rest = name.substr(first + 1);
  const size_t last = rest.rfind('.');
  return last == std::string::npos ? rest : rest.substr(0, last);
}

std::vector<std::string> uniqueInputNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    const std::string derived = inputNameOf(path);
    std::string name = derived;
    auto taken = [&names](const std::string& n) {
      for (const std::string& earlier : names)
        if (earlier == n) return true;
      return false;
    };
    // Each retry starts from derived, not from the last attempt, so a third "status" tries
    // "status(2)" and ends as "status(3)". The test runs against the finished names, so a file
    // whose own name is "status(2)" pushes the counter on too.
    for (int k = 2; taken(name); ++k) name = derived + "(" + std::to_string(k) + ")";
    names.push_back(name);
  }
  return names;
}

bool ZeltoResultNode::readPropertyFile(const std::string& path) {
  if (path.empty() || !platform::fileExists(path)) return false;
  const auto lines = platform::readTextLines(path);
  // A file that exists but yields no lines still counts as read; the globals keep their earlier
  // values.
  if (!lines) return true;
  using namespace serverGlobals;
  // With the error code a folder that cannot be made does not throw, and the reading goes on.
  auto createFolder = [](const std::string& folder) {
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);
  };
  // Keys and values alternate line by line, so the loop steps by two and ignores a last line
  // without a partner. An unknown key is passed over together with its value.
  for (size_t i = 0; i + 1 < lines->size(); i += 2) {
    const std::string& key = (*lines)[i];
    const std::string value = platform::toSlashPath((*lines)[i + 1]);
    if (key == "==systemRoot==") {
      systemRoot = value;
    } else if (key == "==systemUserRoot==") {
      systemUserRoot = value;
    } else if (key == "==systemCmd==") {
      systemCmd = value;
    } else if (key == "==systemIcon==") {
      systemIcon = value;
    } else if (key == "==max_work_memory==") {
      const auto v = platform::parseLong(platform::trimSpace(value));
      if (!v) break;  // a conversion error ends the reading
      maxWorkMemory = *v;
    } else if (key == "==kbxfmt==") {
      // Taken from the raw line, since value has been through toSlashPath and this setting is not
      // a path.
      dataFormatText = (*lines)[i + 1];
    } else if (key == "==systemDummyData==") {
      systemDummyData = value;
    } else if (key == "==systemTemp==") {
      systemTemp = value;
      createFolder(value);
      createFolder(value + "/Zelto");
    }
  }
  return true;
}

ZeltoResultNode::ZeltoResultNode(std::string program, int32_t helpContext) : program_(std::move(program)) {
  method("StartApp", [](Args&) { return Variant(); });
  method("EndApp", [](Args&) { return Variant(); });
  method("loadObject", [this](Args& a) { return Variant(loadObject(a[0].toString(), a[1].toLong(), a[2])); });
  method("run", [this](Args&) { return Variant(run()); });
  // Does the same work as run but drops its result and returns an empty Variant.
  method("show", [this](Args&) {
    run();
    return Variant();
  });
  method("getResult", [](Args&) { return Variant(false); });
  method("isRunning", [](Args&) { return Variant(false); });
  property("helpFile", {}, [](const Variant& v) { serverGlobals::helpFile = v.toString(); });
  property("helpContext", {}, [](const Variant& v) { serverGlobals::helpContext = v.toLong(); });
  method("disconnection", [this](Args&) {
    disconnect();
    return Variant();
  });
  method("getIconImageFileName", [](Args& a) {
    a.ref(0) = Variant("rep1.ico");
    a.ref(1) = Variant("rep2.ico");
    a.ref(2) = Variant("rep2.ico");
    return Variant(true);
  });
  method("getInputInfo", [this](Args& a) {
    // The extra empty element goes into a copy, so inputNames_ stays as it is and the count in
    // argument 0 leaves that element out.
    std::vector<std::string> names = inputNames_;
    names.emplace_back();
    a.ref(0) = Variant(static_cast<int32_t>(inputNames_.size()));
    a.ref(1) = Variant(automation::makeArray(names, 1));
    a.ref(2) = Variant(true);
    return Variant(true);
  });
  method("getInputFormat", [](Args& a) {
    a.ref(0) = Variant("kbx,zelto.dat,zelto.txt,zelto.csv");
    return Variant(true);
  });
  method("getOutputInfo", [](Args& a) {
    a.ref(0) = Variant(int32_t{0});
    a.ref(2) = Variant(false);
    return Variant(true);
  });
  method("getOutputFormat", [](Args& a) {
    a.ref(0) = Variant("");
    return Variant(true);
  });
  method("getPopupMenu", [](Args& a) {
    a.ref(0) = Variant(int32_t{0});
    return Variant(false);
  });
  method("RunMenu", [](Args&) { return Variant(false); });
  method("export", [](Args&) { return Variant(true); });
  method("import", [](Args&) { return Variant(true); });
  method("deletableInfoFile", [](Args&) { return Variant(true); });
  // helpContext is captured by value because the constructor's parameter is gone by the time the
  // member is called.
  method("getHelpInfo", [helpContext](Args& a) {
    a.ref(0) = Variant("Zelto.HLP");
    a.ref(1) = Variant(helpContext);
    return Variant();
  });
  method("dispProperty", [](Args&) { return Variant(); });
  method("mnuEdit", [](Args&) { return Variant(true); });
  method("activeXInitMakeInfoFile", [](Args&) { return Variant(true); });
  method("outputFormatChanged", [](Args&) { return Variant(false); });
  // Keep this list in step with the registrations above: each name registered there is in it,
  // along with dllRunNode, setMsgWindow, setIsStandAlone and setHostInfo, which this constructor
  // does not register.
  keepOnly({"StartApp", "EndApp", "loadObject", "run", "show", "getResult", "dllRunNode", "isRunning", "helpFile",
            "helpContext", "disconnection", "setMsgWindow", "setIsStandAlone", "setHostInfo",
            "getIconImageFileName", "getInputInfo", "getInputFormat", "getOutputInfo", "getOutputFormat",
            "getPopupMenu", "RunMenu", "export", "import", "deletableInfoFile", "getHelpInfo", "dispProperty",
            "mnuEdit", "activeXInitMakeInfoFile", "outputFormatChanged"});
}

bool ZeltoResultNode::loadObject(const std::string& propertyFile, int32_t nInput, const Variant& inputFile) {
  // On failure the input list of an earlier call stays untouched.
  if (!readPropertyFile(propertyFile)) return false;
  std::vector<std::string> files;
  if (nInput >= 1) {
    const automation::SafeArray* list = inputFile.isArray() ? &inputFile.array() : nullptr;
    for (int32_t i = 0; i < nInput; ++i) {
      const size_t at = static_cast<size_t>(i);
      // files always gets nInput elements: with nInput 3 and an array of two, the third path is
      // "". Without an array all of them are empty.
      files.push_back(list && at < list->size() ? list->items[at].toString() : std::string());
    }
  }
  // The names must be derived before the move on the next line empties files.
  inputNames_ = uniqueInputNames(files);
  inputFiles_ = std::move(files);
  return true;
}

bool ZeltoResultNode::nodeRunServerOrMessage() const {
  if (modDLL::dllRunNode) return true;
  platform::msgBox(program_ + ".exe の dllRunNode が Nothing になっています。", platform::vbOKOnly);
  return false;
}

}  // namespace zelto
