/*
 * Keeps one process-wide set of values for a load module: its data files, a text and two window
 * positions. They live in a function-local static that the setters and getters share. Before
 * anything is stored, the getters give zeros and an empty text.
 */
#include "system/ZeltoCommon.h"

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace ZeltoCommon {
namespace {

struct Values {
  int32_t nDataFile = 0;
  std::vector<std::string> dataFile;  // files 1..n as elements 0..n-1
  std::string text;
  float nextDataSheetLeft = 0, nextDataSheetTop = 0;
  float runWindowLeft = 0, runWindowTop = 0;
};

Values& values() {
  static Values v;
  return v;
}

}  // namespace

bool isZeltoGui() { return Module2::getAppTitle() == "ZELTO"; }

bool ZeltoCommon_setEnvironmentForLoadModule(int32_t nDataFile, const std::vector<std::string>& dataFile,
                                             const std::string& text) {
  std::string log = "Begin of ZeltoCommon_setEnvironmentForLoadModule()\r\nnDataFile = " + std::to_string(nDataFile);
  for (int32_t i = 1; i <= nDataFile; ++i)
    log += "dataFile(" + std::to_string(i) + ") = " +
           (static_cast<size_t>(i) <= dataFile.size() ? dataFile[i - 1] : std::string());
  Module1::appendDebugLog(log);

  Values& v = values();
  v.nDataFile = nDataFile;
  // Sized by the count and not by the list: a count of 3 with two names gives three elements, and
  // the loop below fails at i = 3 at the latest. A negative count gives no elements.
  v.dataFile.assign(nDataFile > 0 ? static_cast<size_t>(nDataFile) : 0, std::string());
  for (int32_t i = 1; i <= nDataFile; ++i) {
    // a list shorter than its count names no file for the rest
    const bool given = static_cast<size_t>(i) <= dataFile.size();
    if (!given || !platform::fileExists(dataFile[i - 1])) {
      platform::msgBox("internal error : ZeltoCommon::ZeltoCommon_setEnvironmentForLoadModule()");
      // The new count and the names accepted so far stay stored, while the text keeps its earlier
      // value.
      return false;
    }
    v.dataFile[i - 1] = dataFile[i - 1];
  }
  v.text = text;
  Module1::appendDebugLog("End of ZeltoCommon_setEnvironmentForLoadModule()");
  return true;
}

bool getEnvironmentForLoadModule(int32_t& nDataFile, std::vector<std::string>& dataFile, std::string& text) {
  const Values& v = values();
  nDataFile = v.nDataFile;
  // With a count of 0 the caller's list is left as it was, so callers must go by the count and not
  // by the size of the list.
  if (v.nDataFile > 0) dataFile = v.dataFile;
  text = v.text;
  return true;
}

std::string getInstallRootPath() { return platform::toSlashPath(initGS::systemRoot); }
std::string getModelFileExtension() { return "sbm"; }
std::string getDataFileExtension() { return "dat"; }

void getNextDataSheetPosition(float& left, float& top) {
  left = values().nextDataSheetLeft;
  top = values().nextDataSheetTop;
}

void setNextDataSheetPosition(float left, float top) {
  values().nextDataSheetLeft = left;
  values().nextDataSheetTop = top;
}

void setRunWindowPosition(float left, float top) {
  values().runWindowLeft = left;
  values().runWindowTop = top;
}

void getRunWindowPosition(float& left, float& top) {
  left = values().runWindowLeft;
  top = values().runWindowTop;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // These four characters keep a special meaning inside double quotes in a POSIX shell, so a$b
    // becomes "a\$b".
    if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out + "\"";
}

void resetForTest() { values() = Values{}; }

}  // namespace ZeltoCommon
