/*
 * Loads, holds to and saves the user's settings as a text file in which a value's line number is
 * its only key. loadSystemParameters sets defaults first, lets readParameterFile overwrite them
 * line by line, then writes the result back and rotates the message log. The values live in shared
 * variables and partly in the GUI configuration, which may be absent, so its uses are guarded.
 * Reading and writing must keep the same line order. A second file gives paths and number settings
 * as marker and value pairs.
 */
#include "system/SysParameters.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/RealText.h"
#include "platform/SystemInfo.h"
#include "system/GUIConfig.h"
#include "system/StartUpHooks.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "platform/TextConvert.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace Module1 {
namespace {

// Colours of a first start without a defaults file of the system root.
constexpr int32_t kFallbackBoardColor = 12648447;
constexpr int32_t kFallbackArrowColor = 16711680;

// The end of the parameter file, or a value that cannot be converted, ends
// the reading; what was read so far stays.
struct StopReading {};

// Hands out the lines in order, one per call. A line is consumed before it is converted, and a
// missing or unconvertible one throws StopReading, so readParameterFile needs no error checks of
// its own.
class LineReader {
 public:
  explicit LineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool atEnd() const { return next_ >= lines_.size(); }
  std::string text() {
    if (atEnd()) throw StopReading{};
    return lines_[next_++];
  }
  int32_t asLong() {
    auto v = platform::parseLong(text());
    if (!v) throw StopReading{};
    return *v;
  }
  int16_t asInteger() {
    auto v = platform::parseInteger(text());
    if (!v) throw StopReading{};
    return *v;
  }
  float asSingle() {
    auto v = platform::parseNumber(text());
    if (!v) throw StopReading{};
    return static_cast<float>(*v);
  }
  bool asBool() {
    auto v = platform::parseBool(text());
    if (!v) throw StopReading{};
    return *v;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

GUIConfig* config() { return theGUIConfig(); }

void setDisplayAndRunDefaults() {  // lines 8 to 15, 28 and 29
  dataViewOnTop = 1;
  beepAtRunEnd = 0;
  messageLogOn = 0;
  dataViewSummary = 1;
  messageTimeStamp = 1;
  reconnectToOneInputIcon = 0;
  doubleClickRerunAndView = 0;
  hideMainWindowWhileRunning = 0;
  scriptEditorOnTop = 1;
}

void setEditorAndColourDefaults() {  // lines 16 to 27 and 33
  for (float& v : scriptEditorPlacement) v = 0;
  scriptDoubleClickEdits = 0;
  autoSaveOn = 0;
  autoSaveMinutes = 0;
  externalEditorPath.clear();
  boardBackColor = config() ? config()->projectBoardBackColor() : kFallbackBoardColor;
  arrowLineWidth = 1;
  arrowLineColor = config() ? config()->iconArrowColorNormal() : kFallbackArrowColor;
  browserProjectOrder = 1;
}

// Line 21: a common folder that exists and can be prepared replaces the
// current one; a missing one is reported and the default stays.
void takeCommonFolder(const std::string& line) {
  std::string path = platform::toSlashPath(platform::trimBlanks(line));
  if (!platform::folderExists(path)) {
    platform::msgBox("共通ディレクトリ(\"" + path + "\")を開けません。ディフォルトを使用する");
    return;
  }
  // The preparation runs even for the folder already in use. When the paths differ only in case,
  // the present spelling stays. With no service installed the answer is false and the folder is
  // not changed.
  if (startUpHooks::setupCommonFolder(path) && !shell::equalsNoCase(path, commonFolder))
    commonFolder = path;
}

void readParameterFile(LineReader& in) {
  int32_t mem = in.asLong();  // line 1
  // Zero or less keeps the size worked out from the physical memory.
  if (mem > 0) maxWorkMemory = mem;
  numberDecimals = in.asInteger();
  numberFormatExponent = in.asInteger();
  messageMaxChars = in.asLong();
  maxOpenProjects = in.asLong();
  std::string open = in.text(), save = in.text();  // lines 6, 7
  if (!platform::trimBlanks(open).empty()) lastOpenFolder = platform::trimBlanks(open);
  if (!platform::trimBlanks(save).empty()) lastSaveFolder = platform::trimBlanks(save);

  // A file may end between groups: the return is then quiet and the remaining defaults hold. An
  // end inside a group throws StopReading instead, which the caller logs; the lines already taken
  // still count.
  if (in.atEnd()) return;
  dataViewOnTop = in.asInteger();  // lines 8 to 12
  beepAtRunEnd = in.asInteger();
  messageLogOn = in.asInteger();
  dataViewSummary = in.asInteger();
  messageTimeStamp = in.asInteger();
  if (in.atEnd()) return;
  bool notice = in.asBool();  // lines 13 to 15
  if (config()) config()->setShinChokuShowFlag(notice);
  reconnectToOneInputIcon = in.asInteger();
  doubleClickRerunAndView = in.asInteger();

  if (in.atEnd()) return;
  for (float& v : scriptEditorPlacement) {  // lines 16 to 27
    float f = in.asSingle();
    // Negative placements become 0; so does a NaN, since it fails the comparison.
    v = f > 0 ? f : 0;
  }
  scriptDoubleClickEdits = in.asInteger();
  takeCommonFolder(in.text());
  autoSaveOn = in.asInteger();
  autoSaveMinutes = in.asInteger();
  externalEditorPath = platform::trimBlanks(in.text());
  boardBackColor = in.asLong();
  arrowLineWidth = in.asInteger();
  arrowLineColor = in.asLong();

  if (in.atEnd()) return;
  hideMainWindowWhileRunning = in.asInteger();  // line 28
  if (in.atEnd()) return;
  scriptEditorOnTop = in.asInteger();  // line 29
  if (in.atEnd()) return;
  int32_t w = in.asLong(), h = in.asLong(), c = in.asLong();  // lines 30 to 32
  memoDefaultWidth = w;
  memoDefaultHeight = h;
  memoDefaultBackColor = c;
  if (in.atEnd()) return;
  browserProjectOrder = in.asInteger();  // line 33
}

// Keeps one earlier log: the copy replaces the last ".bak". File errors go into ec and do not stop
// the start.
void rotateMessageLog() {
  std::error_code ec;
  std::string log = messageLogPath();
  if (!platform::fileExists(log)) return;
  fs::copy_file(log, log + ".bak", fs::copy_options::overwrite_existing, ec);
  fs::remove(log, ec);
}

}  // namespace

std::string sysParametersPath() { return initGS::systemUserRoot + "/sysParameters.txt"; }
std::string propertyFilePath() {
  return initGS::systemUserRoot + "/systemInformationsForActiveX.txt";
}
std::string messageLogPath() { return initGS::systemUserRoot + "/message_window.log"; }

int32_t physicalMBFromBytes(uint64_t total) {
  // The legacy query reports at most 4 GB - 1 and the caller reads the count
  // as a signed 32-bit number.
  if (total > 0xFFFFFFFFull) total = 0xFFFFFFFFull;
  // From 2 GB up the signed reading is no longer the true size: 1 GB gives 1024, 3 GB gives -1024,
  // and 8 GB is capped, reads as -1 byte and gives 0. workMemoryFromPhysical has a case for such
  // results.
  int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(total));
  return bytes / 1024 / 1024;
}

void getPhysicalMemoryMB(int32_t& mb) { mb = physicalMBFromBytes(platform::memoryStatus().totalPhys); }

// Half the physical memory, held between 300 and 1500: 1024 gives 512 and 400 gives 300. A half of
// zero or less says nothing of the real size and gives 500.
int32_t workMemoryFromPhysical(int32_t physicalMB) {
  int32_t m = physicalMB / 2;
  if (m <= 0) return 500;
  if (m < 300) return 300;
  if (m > 1500) return 1500;
  return m;
}

std::string numberPrintFormat() {
  // Three decimals give "%.3f", or "%.3e" when the exponent flag is not 0.
  return "%." + std::to_string(numberDecimals) + (numberFormatExponent != 0 ? "e" : "f");
}

// The 33 entries stand in the order readParameterFile takes them. A new value belongs at the end,
// behind its own atEnd test there, or the lines of existing files shift.
std::vector<std::string> systemParameterLines() {
  auto n = [](long v) { return std::to_string(v); };
  bool notice = config() ? config()->getShinChokuShowFlag() : false;
  return {n(maxWorkMemory),
          n(numberDecimals),
          n(numberFormatExponent),
          n(messageMaxChars),
          n(maxOpenProjects),
          lastOpenFolder,
          lastSaveFolder,
          n(dataViewOnTop),
          n(beepAtRunEnd),
          n(messageLogOn),
          n(dataViewSummary),
          n(messageTimeStamp),
          notice ? "True" : "False",
          n(reconnectToOneInputIcon),
          n(doubleClickRerunAndView),
          platform::singleText(scriptEditorPlacement[0]),
          platform::singleText(scriptEditorPlacement[1]),
          platform::singleText(scriptEditorPlacement[2]),
          platform::singleText(scriptEditorPlacement[3]),
          n(scriptDoubleClickEdits),
          commonFolder,
          n(autoSaveOn),
          n(autoSaveMinutes),
          externalEditorPath,
          n(boardBackColor),
          n(arrowLineWidth),
          n(arrowLineColor),
          n(hideMainWindowWhileRunning),
          n(scriptEditorOnTop),
          n(memoDefaultWidth),
          n(memoDefaultHeight),
          n(memoDefaultBackColor),
          n(browserProjectOrder)};
}

// Each marker line is followed by its value, with paths in native form.
std::vector<std::string> propertyFileLines() {
  auto p = [](const std::string& s) { return platform::toNativePath(s); };
  return {"==systemRoot==",      p(initGS::systemRoot),
          "==systemUserRoot==",  p(initGS::systemUserRoot),
          "==systemCmd==",       p(initGS::systemCmd),
          "==systemIcon==",      p(initGS::systemIcon),
          "==systemTemp==",      p(initGS::systemTemp),
          "==systemDummyData==", p(initGS::systemDummyData),
          "==max_work_memory==", std::to_string(maxWorkMemory),
          "==number_prt_format==", numberPrintFormat()};
}

void saveSystemParameters() {
  // Without the user's folder nothing is written and no error is raised.
  if (!platform::folderExists(initGS::systemUserRoot)) return;
  if (!platform::writeTextLines(sysParametersPath(), systemParameterLines()))
    throw WriteError("cannot write " + sysParametersPath());
  // Comes second, so a failure of the parameter file leaves this one as it was.
  if (!platform::writeTextLines(propertyFilePath(), propertyFileLines()))
    throw WriteError("cannot write " + propertyFilePath());
}

void loadSystemParameters() {
  int32_t physical = 0;
  getPhysicalMemoryMB(physical);
  maxWorkMemory = workMemoryFromPhysical(physical);
  numberDecimals = config() ? config()->getNumberFormatFDigit() : 0;
  numberFormatExponent = 0;
  messageMaxChars = 10000;
  maxOpenProjects = 5;
  memoDefaultWidth = 700;
  memoDefaultHeight = 1000;
  memoDefaultBackColor = 16777215;

  const bool existed = platform::fileExists(sysParametersPath());
  if (!existed) {
    if (config() && platform::fileExists(initGS::systemRoot + "/sys_default_set.txt")) {
      boardBackColor = config()->projectBoardBackColor();
      arrowLineColor = config()->iconArrowColorNormal();
    } else {
      boardBackColor = kFallbackBoardColor;
      arrowLineColor = kFallbackArrowColor;
    }
    arrowLineWidth = 1;
  } else {
    setDisplayAndRunDefaults();
    setEditorAndColourDefaults();
    // A file that cannot be read becomes an empty list: the first read then throws and the
    // defaults stay.
    LineReader in(platform::readTextLines(sysParametersPath()).value_or(std::vector<std::string>{}));
    try {
      readParameterFile(in);
    } catch (const StopReading&) {
      // the reading stopped at a line it cannot take; what was read holds
      platform::logCaught("reading the system parameters");
    }
  }

  try {
    // Written back after every load, so a file that ended early is filled up with the defaults in
    // force.
    saveSystemParameters();
  } catch (const WriteError&) {
    // On a first start a failed write is passed over. With an existing file the error goes to the
    // caller, and the log is not rotated.
    if (existed) throw;
  }
  rotateMessageLog();
}

}  // namespace Module1
