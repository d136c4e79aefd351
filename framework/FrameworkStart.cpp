/*
 * Receives the workbench's settings and keeps them in program-wide variables. The constructor
 * registers the members that set the message window, flags, host and run server, while
 * readPropertyFile fills in folders and limits from a file. Since the values live outside the
 * object, instances in one process share them and the last write wins.
 */
#include "framework/FrameworkStart.h"

#include <filesystem>

#include "framework/MatrixData.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "platform/TextConvert.h"
#include "framework/modDLL.h"
#include "platform/Encoding.h"
#include "platform/automation/Automation.h"
#include "platform/Paths.h"

using automation::Args;
using automation::Variant;

namespace {
// Errors end in ec and are dropped, so true from readPropertyFile means that the file was read,
// not that its folders exist.
void createFolder(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::create_directories(path, ec);
}
}  // namespace

FrameworkStart::FrameworkStart() {
  method("setMsgWindow", [](Args& a) {
    serverGlobals::msgWindow = a[0].toObject();
    // A node-server program tells of a missing table file in that window.
    MatrixData::messagePrinter() = [](const std::string& text) {
      // The window is looked up when a message arrives, so a window set later is used and an unset
      // one silences the text.
      if (serverGlobals::msgWindow)
        automation::tryCall(serverGlobals::msgWindow, "prtMessage", Args{Variant(text)});
    };
    return Variant();
  });
  method("setIsStandAlone", [](Args& a) {
    serverGlobals::isStandAlone = a[0].toBool();
    return Variant();
  });
  method("setIsCalledByBatch", [](Args& a) {
    serverGlobals::isCalledByBatch = a[0].toBool();
    // The title is optional; a missing or empty one keeps the current title.
    if (a.size() > 1 && !a[1].toString().empty())
      serverGlobals::nodeRunServerTitle = a[1].toString();
    return Variant();
  });
  method("setHostInfo", [](Args& a) {
    serverGlobals::hostName = a[0].toString();
    serverGlobals::hostAddress = a[1].toString();
    return Variant();
  });
  property(
      "dllRunNode", [] { return Variant(modDLL::dllRunNode); },
      [](const Variant& v) { modDLL::dllRunNode = v.toObject(); });
}

bool FrameworkStart::readPropertyFile(const std::string& path) {
  const auto lines = platform::readTextLines(path);
  if (!lines) return false;
  using namespace serverGlobals;
  // Pairs go by position, so one extra line would shift all later pairs. With five lines, pairs
  // start at 0 and 2 and the last line is ignored.
  for (size_t i = 0; i + 1 < lines->size(); i += 2) {
    const std::string key = platform::trimSpace((*lines)[i]);
    const std::string value = platform::toSlashPath(platform::trimSpace((*lines)[i + 1]));
    if (key == "==systemRoot==") {
      systemRoot = value;
    } else if (key == "==systemUserRoot==") {
      systemUserRoot = value;
      createFolder(value);
    } else if (key == "==systemCmd==") {
      systemCmd = value;
    } else if (key == "==systemIcon==") {
      systemIcon = value;
    } else if (key == "==systemTemp==") {
      systemTemp = value;
      // Creating the subfolder creates the temp folder above it as well.
      createFolder(value + "/Zelto");
    } else if (key == "==kbxfmt==") {
      // Takes the line as read, because the trimming and slash conversion in value could alter a
      // format text.
      dataFormatText = (*lines)[i + 1];
    } else if (key == "==systemDummyData==") {
      systemDummyData = value;
    } else if (key == "==max_work_memory==") {
      // A value that does not parse leaves the previous limit in force.
      if (auto v = platform::parseLong(value)) maxWorkMemory = *v;
    }
  }
  return true;
}
