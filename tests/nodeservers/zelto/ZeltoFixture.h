#pragma once
// Test support for the optimisation node servers: a scratch system root,
// user root and temp folder with the property file the workbench writes, and
// the calls the workbench makes with their array arguments.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "platform/automation/Automation.h"

namespace zeltotest {

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

struct Folders {
  std::string root, sysRoot, userRoot, temp, propertyFile, work;

  explicit Folders(const std::string& name = "zelto")
      : root(testsupport::freshFolder(name)),
        sysRoot(root + "/sys"),
        userRoot(root + "/user"),
        temp(root + "/user/temp"),
        propertyFile(root + "/systemInformationsForActiveX.txt"),
        work(root + "/work") {
    fs::create_directories(sysRoot);
    fs::create_directories(work);
    writeProperty({"==systemRoot==", sysRoot, "==systemUserRoot==", userRoot, "==systemCmd==",
                   std::string(KBX_BUILD_ROOT) + "/Cmd", "==systemIcon==", std::string(KBX_BUILD_ROOT) + "/Icon",
                   "==systemTemp==", temp, "==systemDummyData==", root + "/dummy", "==max_work_memory==", "300",
                   "==number_prt_format==", "%.6f"});
  }

  void writeProperty(const std::vector<std::string>& lines) const {
    std::ofstream out(propertyFile, std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
  }
};

// loadObject(propertyFile, nInput, inputFile(), inputDsp(), nOutput, outputFile(), outputDsp(), iFile)
inline bool loadObject(const automation::ObjectPtr& obj, const std::string& propertyFile, int32_t nOutput,
                       const std::string& infoFile, int32_t nInput = 0) {
  Args a{Variant(propertyFile),
         Variant(nInput),
         Variant(automation::makeArray(std::vector<std::string>(2))),
         Variant(automation::makeArray(std::vector<int32_t>(2))),
         Variant(nOutput),
         Variant(automation::makeArray(std::vector<std::string>(2))),
         Variant(automation::makeArray(std::vector<int32_t>(2))),
         Variant(infoFile)};
  return automation::call(obj, "loadObject", a).toBool();
}

// A fresh server object of the program behind the ProgID (the build's
// registrations).
inline automation::ObjectPtr createServer(const char* progId) {
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  return automation::createObjectOrThrow(progId);
}

inline bool callBool(const automation::ObjectPtr& obj, const char* member, Args&& args = {}) {
  return automation::call(obj, member, args).toBool();
}

// export / import (propertyFile, infoFilePath, projectPath, captionName, dllRunNodeObj)
inline bool projectCall(const automation::ObjectPtr& obj, const char* member, const std::string& propertyFile,
                        const std::string& infoFile, const std::string& project, const std::string& caption,
                        const automation::ObjectPtr& server = nullptr) {
  return callBool(obj, member,
                  {Variant(propertyFile), Variant(infoFile), Variant(project), Variant(caption), Variant(server)});
}

// The info file's lines as written (CR LF ends).
inline std::vector<std::string> infoLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = testsupport::readFile(path);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace zeltotest
