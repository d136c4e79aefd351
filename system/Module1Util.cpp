/*
 * Refuses unusable names and paths with a message, hands out temporary file names and clears
 * leftovers, converts texts and tables, appends to a debug log and finds this machine's IPv4
 * address. The name checks share one list of refused characters, and the folder write test builds
 * on the temporary-name routine. The debug log path is process-wide state, and nothing is logged
 * until it is set. Cleaning and the version check first ask Module2 for the package mode and turn
 * to the client object in client/server mode alone.
 */
#include "system/Module1Util.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "framework/MatrixData.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "system/ClientPackage.h"
#include "system/GUIConfig.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "platform/TextConvert.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace Module1 {
namespace {
std::string g_debugLogPath;

// The order decides which character is reported: for "a&b,c" it is the comma, although the
// ampersand comes first in the name.
const char* const kForbidden[] = {",", ":", "\"", "&"};

// A temporary name as the file-system object gives one: "rad" + 5 hex + ".tmp".
std::string randomTempName() {
  // Seeded once per process. A name can still repeat, which the existence test in makeUniqTempPath
  // catches.
  static std::mt19937 gen{std::random_device{}()};
  static const char* hex = "0123456789ABCDEF";
  std::string s = "rad";
  for (int i = 0; i < 5; ++i) s += hex[gen() % 16];
  return s + ".tmp";
}
}  // namespace

// ---- Names, paths and files -----------------------------------------------

bool hasNoForbiddenChar(const std::string& name, std::string& found) {
  for (const char* c : kForbidden) {
    if (name.find(c) != std::string::npos) {
      found = c;
      return false;
    }
  }
  return true;
}

namespace {
bool refuseForbidden(const std::string& text) {
  std::string c;
  if (hasNoForbiddenChar(text, c)) return true;
  shellHooks::prtMessage(" " + c + " が含まれている名前は使用出来ません。");
  return false;
}
}  // namespace

bool checkName(const std::string& name) {
  if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos) {
    shellHooks::prtMessage("「\\」または「/」が含まれている名前は使用できません。");
    return false;
  }
  return refuseForbidden(name);
}

bool hasNoDoubleBackslash(const std::string& path) {
  if (path.find("\\\\") == std::string::npos) return true;
  shellHooks::prtMessage("「\\」が２つ続けて含まれているパスは使用できません。");
  return false;
}

bool checkPathName(const std::string& path) {
  if (!hasNoDoubleBackslash(path)) return false;
  return refuseForbidden(path);
}

// Draws names until one is free. The extension follows the ".tmp" of the random part, so "qdt"
// gives something like "rad3F0A1.tmp.qdt".
std::string makeUniqTempPath(const std::string& folder, const std::string& extension) {
  if (!platform::folderExists(folder)) return {};
  std::string path;
  do {
    path = folder + "/" + randomTempName();
    if (!extension.empty()) path += "." + extension;
  } while (platform::pathExists(path));
  return path;
}

// Tests the permission by really creating a file and deleting it again; a missing folder, or a
// file that cannot be removed, counts as not writable.
bool canWriteFolder(const std::string& folder) {
  std::string path = makeUniqTempPath(folder, "");
  if (path.empty()) return false;
  {
    // The inner block closes the stream before the file is removed.
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
  }
  std::error_code ec;
  return fs::remove(path, ec) && !ec;
}

std::string getShortPath(const std::string& path) { return platform::shortPathName(path); }

bool writeOneLineFile(const std::string& path, const std::string& text) {
  std::error_code ec;
  if (fs::exists(path, ec)) fs::remove(path, ec);
  return platform::writeTextLines(path, {text});
}

void cleanTempFolder() {
  const std::string& temp = initGS::systemTemp;
  std::error_code ec;
  if (!temp.empty() && fs::is_directory(temp, ec)) {
    // Names are collected first and deleted after the loop, because it is unspecified whether a
    // directory iterator sees changes made while it runs.
    std::vector<fs::path> files, folders;
    for (auto& e : fs::directory_iterator(temp, ec)) {
      std::string name = e.path().filename().string();
      if (e.is_directory(ec)) {
        if (shell::endsWithNoCase(name, ".tmp")) folders.push_back(e.path());
      } else if (shell::endsWithNoCase(name, ".tmp") || shell::endsWithNoCase(name, ".qdt") ||
                 shell::endsWithNoCase(name, ".qModel")) {
        files.push_back(e.path());
      }
    }
    for (auto& f : files) fs::remove(f, ec);
    for (auto& d : folders) fs::remove_all(d, ec);
  }
  // Stand-alone mode ends here. In client/server mode the matching folder on the server is cleaned
  // too, by the ".tmp" pattern alone.
  if (Module2::isStandAlone()) return;
  shell::ClientPackage* client = shell::clientPackage();
  if (!client) return;
  try {
    std::string serverTemp = client->toServerPath(temp);
    for (const std::string& name : client->makeServerDirImage(serverTemp, "*.tmp")) {
      std::string p = serverTemp + "/" + name;
      if (client->serverFileExists(p)) client->serverRemoveFile(p);
    }
  } catch (...) {
    platform::logCaught("cleaning the server temporary folder");
  }
}

// ---- Texts and numbers ----------------------------------------------------

bool isLongString(const std::string& text) { return platform::parseLong(text).has_value(); }
bool isDoubleString(const std::string& text) { return platform::parseNumber(text).has_value(); }

std::string dollarToNewLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '$') out += "\r\n";
    else out += c;
  }
  return out;
}

// Takes a carriage return and line feed as one break: "a\r\nb" gives "a$b", which dollarToNewLine
// expands again.
std::string newLineToDollar(const std::string& text) {
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!isBreak(c)) {
      out += c;
      continue;
    }
    if (i + 1 == text.size()) break;  // a single break at the very end
    if (isBreak(text[i + 1])) ++i;
    out += '$';
  }
  return out;
}

bool trimCsvCells(const std::string& csvPath) {
  // Line by line, so that an empty line is kept and never ends the table.
  auto lines = platform::readTextLines(csvPath);
  if (!lines) return false;
  bool any = false;
  for (std::string& line : *lines) {
    if (line.empty()) continue;
    std::vector<std::string> cells = MatrixData::splitLine(line);
    // One non-empty line without exactly two cells rejects the whole table; nothing has been
    // written yet, so the file keeps its old content.
    if (cells.size() != 2) return false;
    line = platform::trimSpace(cells[0]) + "," + platform::trimSpace(cells[1]);
    any = true;
  }
  return any && platform::writeTextLines(csvPath, *lines);
}

std::string getModuleInputCaption() { return "外部からの入力"; }
std::string getModuleOutputCaption() { return "外部への出力"; }
std::string getSystemVersionNumber() { return "2.2"; }

std::string getVersionNumber() {
  GUIConfig* config = theGUIConfig();
  return config ? config->getVersionNumber() : std::string();
}

// ---- Debug log --------------------------------------------------------------

void setDebugLogPath(const std::string& path) { g_debugLogPath = path; }
std::string getDebugLogPath() { return g_debugLogPath; }

void appendDebugLog(const std::string& text) {
  if (text.empty() || g_debugLogPath.empty()) return;
  std::ofstream out(g_debugLogPath, std::ios::binary | std::ios::app);
  if (!out) return;
  out << text << "\r\n\r\n";
}

// ---- Address of this machine --------------------------------------------------

std::string formatIPv4(uint32_t address) {
  return std::to_string(address & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) + "." +
         std::to_string((address >> 16) & 0xFF) + "." + std::to_string((address >> 24) & 0xFF);
}

bool resolveHostAddress(const std::string& name, std::string& hostName, std::string& address) {
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
  // The canonical name may be missing, and then the name asked for is reported. It is copied
  // before freeaddrinfo releases the list that holds it.
  hostName = result->ai_canonname ? platform::trimBlanks(result->ai_canonname) : name;
  uint32_t raw = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
  address = formatIPv4(raw);  // network order in memory gives the dotted form
  ::freeaddrinfo(result);
  return true;
}

// Looks up twice: the first pass settles which name to ask for, the second resolves that name into
// the results. Both outputs stay untouched when either lookup fails.
bool getLocalIPAddress(std::string& hostName, std::string& address) {
  std::string reported, ignored;
  if (!resolveHostAddress("localhost", reported, ignored)) return false;
  // Windows reports the machine's name for "localhost"; here it stays
  // "localhost", so the machine's own name is taken instead.
  if (shell::equalsNoCase(reported, "localhost") || reported.rfind("localhost.", 0) == 0) {
    std::string own = platform::hostName();
    if (!own.empty()) reported = own;
  }
  return resolveHostAddress(reported, hostName, address);
}

int32_t hexToLong(const std::string& text) {
  // Unsigned arithmetic wraps at 32 bits, so a long run of digits keeps its last eight. "FF" gives
  // 15 * 16 + 15 = 255, "FFFFFFFF" gives -1 after the cast, and an empty text gives 0.
  uint32_t v = 0;
  for (char c : text) {
    uint32_t d = 16;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    v = v * 16 + d;
  }
  return static_cast<int32_t>(v);
}

bool serverVersionMatches() {
  // Stand-alone mode has no server to disagree with. In client/server mode a missing client object
  // or a throwing call counts as a mismatch.
  if (Module2::isStandAlone()) return true;
  shell::ClientPackage* client = shell::clientPackage();
  if (!client) return false;
  try {
    return client->getServerVersion() == getVersionNumber();
  } catch (...) {
    return false;
  }
}

}  // namespace Module1
