// The workbench's property file and the node info files.
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "netmodule/settings/EngineMessages.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "framework/ServerGlobals.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"

namespace cvmodule::modKBXUtil {

namespace {

// A whole number of 32 bits, blanks around allowed.
bool parseWholeNumber(const std::string& text, int32_t& value) {
  // Blanks are cut off by hand because the digit test below accepts nothing but an optional sign
  // and digits. " +42 " gives 42, while "4 2", "1.5" and a lone "-" are refused.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = text.find_last_not_of(" \t");
  const std::string t = text.substr(first, last - first + 1);
  const size_t digits = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (digits == t.size() || t.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  // strtoll reports overflow only through errno and does not reset it on success, so an old value
  // has to be cleared first. The limits below then refuse numbers such as 2147483648, which fit
  // the wider type but not 32 bits.
  errno = 0;
  const long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (errno == ERANGE || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

// What checkInfoFileVersion expects as the second line of an info file, in its plain and its
// add-on form, and the words that open its error message.
struct VersionLines {
  const char* plain;
  const char* addOn;
  const char* caption;
};

VersionLines versionLinesOf(const std::string& kind) {
  if (kind == "learning")
    return {"function=Model:CVModule.clsKBXILearning", "function=AddOn:Model:CVModule.clsKBXILearning",
            "ベイジアンネット構築:"};
  if (kind == "inference")
    return {"function=CVModule.clsKBXIInference", "function=AddOn:CVModule.clsKBXIInference",
            "ベイジアンネット推論:"};
  return {"", "", ""};
}

}  // namespace

// Each value stands on the second line of a pair, hence the odd indexes 1 to 15 and the 16 lines
// needed. An unreadable or short file, or a memory size that is not a whole number, gives false.
bool readNodePropertyFile(const std::string& path, NodeSystemInfo& record) {
  std::vector<std::string> lines;
  try {
    lines = toolbox::readLines(path, 16);
  } catch (const std::exception&) {
    return false;
  }
  // The values are gathered in a local record, so a failed read leaves both the caller's record
  // and the shared system values untouched.
  NodeSystemInfo read;
  if (lines.size() < 16 || !parseWholeNumber(lines[13], read.max_work_memory)) return false;
  read.systemRoot = lines[1];
  read.systemUserRoot = lines[3];
  read.systemCmd = lines[5];
  read.systemIcon = lines[7];
  read.systemTemp = lines[9];
  read.systemDummyData = lines[11];
  read.number_prt_format = lines[15];
  // From here on nothing is checked any more: the module-wide paths, the framework's globals and
  // the caller's record are all set from the same read.
  g_systemPaths = read;
  serverGlobals::systemTemp = read.systemTemp;
  serverGlobals::systemIcon = read.systemIcon;
  serverGlobals::systemUserRoot = read.systemUserRoot;
  serverGlobals::maxWorkMemory = read.max_work_memory;
  record = read;
  return true;
}

// Writes through the late-bound info reader into the file already open under fileNo. A failure is
// shown in a message box and not thrown, so the caller cannot tell that the header is incomplete.
void writeInfoHeader(const std::string& kind, const std::string& progId, const std::string& caption,
                     int16_t fileNo) {
  using automation::Variant;
  try {
    automation::call(g_infoReader, "print_message", {Variant(fileNo), Variant("##" + caption)});
    automation::call(g_infoReader, "print_info_header_message_core",
                     {Variant(fileNo), Variant(progId), Variant(int32_t{1}), Variant(caption), Variant(caption)});
    if (!kind.empty())
      automation::call(g_infoReader, "print_one_line", {Variant(fileNo), Variant("StartType"), Variant(kind)});
  } catch (...) {
    platform::msgBox(userText(errInfoOf(std::current_exception()).description), platform::vbOKOnly, modCVError::kTitle);
  }
}

bool checkInfoFileVersion(const std::string& kind, const std::string& infoFile) {
  // Only the second line decides. A file with fewer lines throws instead of returning false.
  const std::vector<std::string> lines = toolbox::readLines(infoFile, 2);
  if (lines.size() < 2) throw std::runtime_error(infoFile + ": input past end of file");
  const std::string& function = lines[1];
  const VersionLines expected = versionLinesOf(kind);
  // 14 is the length of "function=AddOn". An add-on line that does not match the expected one
  // exactly raises application error 3, whereas any other mismatch just returns false below.
  if (function.compare(0, 14, "function=AddOn") == 0) {
    if (function == expected.addOn) return true;
    modCVError::raiseAppError(
        3, std::string(expected.caption) + "パラメータ取得した結果がバージョン1.1.0より古いバージョンです", "");
  }
  return function == expected.plain;
}

void replaceByIfoMod(const std::string& modelPath) {
  const std::string modified = modUtility::removeExtension(modelPath) + ".ifomod";
  if (!platform::fileExists(modified)) return;
  // The modified file is removed only after the copy has succeeded; if the copy throws, it is
  // still there.
  std::filesystem::copy_file(modified, modelPath, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(modified);
}

void readInfoValues(const std::string& infoFile, const std::vector<std::string>& keys,
                    std::vector<std::string>& values, const std::string& separator) {
  // The list is enlarged but never cut, and a key that is not found keeps the value it came with,
  // so callers can fill in defaults beforehand.
  if (values.size() < keys.size()) values.resize(keys.size());
  for (const std::string& line : toolbox::readLines(infoFile)) {
    if (line.empty() || separator.empty()) continue;
    // The value is the piece between the first and the second separator. With "=" the line "a=b=c"
    // gives key "a" and value "b". When a key occurs on several lines, the last one wins.
    const size_t first = line.find(separator);
    if (first == std::string::npos) continue;  // no second piece to take
    const size_t from = first + separator.size();
    const size_t second = line.find(separator, from);
    const std::string key = line.substr(0, first);
    for (size_t k = 0; k < keys.size(); ++k) {
      if (keys[k] != key) continue;
      values[k] = line.substr(from, second == std::string::npos ? std::string::npos : second - from);
      break;
    }
  }
}

// getNodeRanges leaves these keys out, as they would otherwise become intervals of a numeric node.
// The comparison is exact, including case.
bool isReservedNodeAttr(const std::string& key) {
  return key == "description" || key == "size" || key == "position" || key == "discrete";
}

}  // namespace cvmodule::modKBXUtil
