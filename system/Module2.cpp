/*
 * Tells in which mode and edition the program runs, and offers file, text, version and help
 * routines to the shell. The mode comes from a package-type file; the first question reads it, and
 * later ones use the answer cached in a process-wide variable until that is reset. Number texts
 * are counted up and down digit by digit, so no integer type limits their length. Settings,
 * windows and help are reached through objects and hooks that may be absent, and a routine then
 * does nothing or gives a default.
 */
#include "system/Module2.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/TextConvert.h"
#include "framework/modInfo.h"
#include "platform/CRand.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/TempName.h"
#include "system/FlowHost.h"
#include "system/FsMove.h"
#include "system/GUIConfig.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace Module2 {
namespace {
enum class Mode { NotRead, ClientServer, StandAlone };
Mode g_mode = Mode::NotRead;
std::string g_appTitle;

constexpr size_t kPackageFileSize = 10000;
}  // namespace

// ---- Package type and edition -------------------------------------------

bool standAloneFromFile(const std::string& path) {
  // Stand-alone is the answer whenever the file cannot tell: it is missing, cannot be opened or
  // has fewer than 11 bytes.
  if (!platform::fileExists(path)) return true;
  int edition = 0;
  bool standAlone = true;
  if (!readPackageTypeFile(edition, standAlone, path)) return true;
  return standAlone;
}

bool isStandAlone() {
  // Once a mode is cached the file is not read again, so a change made by writePackageTypeFile
  // shows only after resetPackageTypeCache.
  if (g_mode == Mode::ClientServer) return false;
  if (g_mode == Mode::StandAlone) return true;
  g_mode = Mode::ClientServer;
  bool standAlone = standAloneFromFile(getPackageTypeFilePath());
  g_mode = standAlone ? Mode::StandAlone : Mode::ClientServer;
  return standAlone;
}

void resetPackageTypeCache() { g_mode = Mode::NotRead; }

int getProductKind() {
  GUIConfig* config = theGUIConfig();
  // Takes the title from the settings object, not the one stored by setAppTitle; without settings
  // the answer is 1.
  return (config && config->getAppTitle() == "ZELTO") ? 2 : 1;
}

std::string getAppTitle() { return g_appTitle; }
void setAppTitle(const std::string& title) { g_appTitle = title; }

std::string getPackageTypeFilePath() {
  return platform::programFolder() + "/package_type_info.bin";
}

bool readPackageTypeFile(int& edition, bool& standAlone, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char bytes[11];
  // A file shorter than 11 bytes fails here, before either output is written. The unsigned cast
  // below keeps an edition above 127 from turning negative.
  if (!in.read(bytes, sizeof bytes)) return false;
  edition = static_cast<unsigned char>(bytes[0]);
  standAlone = bytes[10] != 0;
  return true;
}

bool writePackageTypeFile(int edition, int modeByte, const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  platform::CRand rnd(static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string bytes(kPackageFileSize, '\0');
  for (char& b : bytes) {
    double r = rnd.next() / 32768.0;  // [0, 1)
    // Rounds to the nearest integer, with a tie going to the even one in the default rounding
    // mode: 16384 / 32768 = 0.5 gives 0, while 16385 gives 1.
    b = static_cast<char>(std::nearbyint(r));
  }
  // Set after the filler, which would otherwise overwrite both bytes; readPackageTypeFile looks at
  // these same two offsets, 0 and 10.
  bytes[0] = static_cast<char>(edition);
  bytes[10] = static_cast<char>(modeByte);
  return platform::writeFileBytes(path, bytes);
}

// ---- Temp names -----------------------------------------------------------

std::string getTempFileName() { return platform::getTempFileName(initGS::systemTemp, "0"); }

// ---- Files and folders ----------------------------------------------------

void moveFileOver(const std::string& src, const std::string& dst) {
  if (src.empty() || dst.empty() || !platform::fileExists(src)) return;
  if (platform::pathExists(dst)) {
    shell::makeWritable(dst);
    fs::remove(dst);
  }
  shell::moveEntry(src, dst);
}

void moveFolderOver(const std::string& src, const std::string& dst) {
  if (src.empty() || dst.empty() || !platform::pathExists(src)) return;
  if (platform::pathExists(dst)) initGS::myDeleteFolder(dst);
  // When deleting could not clear the target, the source is copied over what remains, replacing
  // files of the same name; files found just in the target stay.
  if (platform::pathExists(dst)) {
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  } else {
    try {
      shell::moveEntry(src, dst);
    } catch (const fs::filesystem_error&) {
      platform::logCaught("moving a folder");
    }
    if (!platform::pathExists(dst)) {
      std::error_code ec;
      fs::copy(src, dst, fs::copy_options::recursive, ec);
    }
  }
  if (platform::pathExists(src)) initGS::myDeleteFolder(src);
}

// ---- Result file sets -----------------------------------------------------

void deleteResultFiles(const std::string& base) {
  auto del = [&](const char* ext) {
    std::string p = base + ext;
    if (platform::pathExists(p)) initGS::myDeleteFile(p);
  };
  del(".qdt");
  del(".sta");
  // The .atr file goes together with its .adt: when no .adt exists, an .atr is left in place.
  if (platform::fileExists(base + ".adt")) {
    del(".adt");
    del(".atr");
  }
  del(".ans");
}

// ---- Paths and strings ----------------------------------------------------

std::string toBackslashPath(const std::string& text) {
  return modInfo::toBackslashPath(text);
}

std::string leftOfChar(const std::string& text, const std::string& separator) {
  size_t p = text.find(separator);
  return p == std::string::npos ? text : text.substr(0, p);
}

std::string rightOfChar(const std::string& text, const std::string& separator) {
  size_t p = text.find(separator);
  return p == std::string::npos ? std::string() : text.substr(p + separator.size());
}

std::string firstTwoFields(const std::string& text, const std::string& separator) {
  size_t first = text.find(separator);
  if (first == std::string::npos) return text;
  // The search resumes behind the first separator: "a,b,c" gives "a,b", while a text with fewer
  // than two separators comes back whole.
  size_t second = text.find(separator, first + separator.size());
  return second == std::string::npos ? text : text.substr(0, second);
}

// Compares plain text: case counts and the prefix need not end at a folder border, so "/tmp/run12"
// starts with "/tmp/run1". An empty prefix matches.
bool pathStartsWith(const std::string& path, const std::string& prefix) {
  return path.compare(0, prefix.size(), prefix) == 0 && path.size() >= prefix.size();
}

std::vector<std::string> splitByChar(const std::string& text, char separator) {
  return platform::splitAt(text, separator);
}

std::vector<std::string> splitByComma(const std::string& line) {
  return modInfo::splitCommaList(line);
}

namespace {
std::string dropLeadingZeros(std::string s) {
  size_t p = s.find_first_not_of('0');
  return p == std::string::npos ? std::string() : s.substr(p);
}
}  // namespace

// Adds one from the right, turning each 9 into 0 until a digit can take the carry: "199" becomes
// "200". With "99" the carry runs past the front, leaving "00", and a 1 is put before it. Empty
// text counts as 0 and gives "1".
std::string incrementNumberString(const std::string& digits) {
  std::string s = digits.empty() ? "0" : digits;
  int i = static_cast<int>(s.size()) - 1;
  for (; i >= 0; --i) {
    if (s[i] == '9') {
      s[i] = '0';
    } else {
      ++s[i];
      break;
    }
  }
  if (i < 0) s.insert(s.begin(), '1');
  return dropLeadingZeros(s);
}

// Borrows from the right: "100" becomes "099" and, without the leading zero, "99". Going down from
// "1" yields the empty text, which incrementNumberString takes as 0 again.
std::string decrementNumberString(const std::string& digits) {
  std::string s = digits;
  for (int i = static_cast<int>(s.size()) - 1; i >= 0; --i) {
    if (s[i] == '0') {
      s[i] = '9';
    } else {
      --s[i];
      break;
    }
  }
  return dropLeadingZeros(s);
}

// ---- Windows --------------------------------------------------------------

void resetFlowColors() {
  shell::FlowHost* host = shell::flowHost();
  if (!host) return;
  for (PrjFlow* flow : Module1::getOpenPrjFlows()) host->resetColors(*flow);
}

void showDataTypeForm(const std::string& dataFile, const std::string& title) {
  if (auto& f = shellHooks::hooks().showDataTypeForm) f(dataFile, title);
}

// ---- Versions -------------------------------------------------------------

std::string getVersionNumberFileName() { return "KBXVersionNumber.txt"; }

std::string readVersionNumber(const std::string& folder) {
  auto lines = platform::readTextLines(folder + "/" + getVersionNumberFileName());
  if (!lines) return "1.2";
  return lines->empty() ? std::string() : platform::trimBlanks(lines->front());
}

int getVersionMajor() {
  GUIConfig* config = theGUIConfig();
  if (!config) return 0;
  const std::string& v = config->getVersionNumber();
  // For "2.2" the part before the dot gives 2; without a dot substr takes the whole text. atoi
  // gives 0 for a part that does not start with a number.
  return std::atoi(v.substr(0, v.find('.')).c_str());
}

// ---- Help topics ----------------------------------------------------------

int nodeHelpContext(const std::string& caption) {
  // Built at the first call and kept. The caption must match a key exactly, and since the contexts
  // listed are positive, -1 can mark an unknown one.
  static const std::map<std::string, int> table = {
      {"サンプリング", 504}, {"グルーピング", 527}, {"クリーニング", 505},
      {"フィルタリング", 506}, {"ソート", 507}, {"マージ", 508},
      {"ファイル変換", 509}, {"ファイル分割", 510}, {"列属性変更", 525},
      {"集計", 521}, {"k-NN分析", 514}, {"OPTICS", 517},
      {"K-Means法", 515}, {"BIRCH", 516}, {"Neural Network", 511},
      {"Support Vector Machine", 524}, {"Radial Basis Function Network", 512},
      {"Decision Tree", 513}, {"Sabrelモデル", 2510}, {"スクリプト", 2012},
      {"予測", 522}, {"Feature Selection", 523}, {"アソシエーション分析", 518},
      {"時系列アソシエーション分析", 526}, {"関連性ダイアグラム分析", 519},
      {"インタラクティブルール分析", 520}, {"S-PLUSグラフ表示", 1504},
      {"グラフ表示", 1508}, {"テーブル表示", 1502}, {"レポート表示", 1503},
      {"関連性ダイアグラム表示", 1505}, {"決定木表示", 1506},
      {"ブラッシングとスピン", 1507}, {"表示", 1521}, {"Excel", 1522},
      {"テーブル選択", 1003}, {"データ入力", 1002}, {"データインポート", 1004},
      {"SQL", 1005}, {"S-スクリプト", 2013}};
  auto it = table.find(caption);
  return it == table.end() ? -1 : it->second;
}

void showNodeHelp(const std::string& caption, bool inFront) {
  int context = nodeHelpContext(caption);
  if (context < 0) {
    shellHooks::prtMessage("HELPファイルが存在しません。");
    return;
  }
  if (auto& f = shellHooks::hooks().prtHelp) f(context, inFront);
}

}  // namespace Module2
