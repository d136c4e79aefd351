/*
 * Carries out file and folder work, text conversion and node checks for the shell, with most
 * failures answered by a return value. Single-file operations write what went wrong to the debug
 * dump. The folder operations clear write protection over the whole tree and try again, since one
 * pass may get only part of the way. The notice window and the node checks reach the rest of the
 * program through hooks and the flow host, and do nothing when these are not set.
 */
#include "system/initGSUtil.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "framework/modInfo.h"
#include "framework/modOthers.h"
#include "platform/Paths.h"
#include "system/FlowHost.h"
#include "system/FsMove.h"
#include "system/ShellHooks.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace initGS {
namespace {
std::string g_iconCopyFolder;

const char* kRule = "====================";

void sleepBetweenTries() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
}  // namespace

int shellAndWait(const std::string& commandLine) {
  return modOthers::shellAndWait(commandLine, 0);
}

bool myCopyFile(const std::string& src, const std::string& dst) {
  // A write-protected target would refuse to be overwritten.
  if (platform::fileExists(dst)) shell::makeWritable(dst);
  std::error_code ec;
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  shellHooks::writeDebugLines(
      {"Error: myCopyFile", ec.message(), "  srcF =" + src, "  destF=" + dst, kRule});
  return false;
}

bool myDeleteFile(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone is still deleted. A
  // path that does not exist counts as success.
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  shell::makeWritable(path);
  fs::remove(path, ec);
  if (!ec) return true;
  shellHooks::writeDebugLines({"Error: myDeleteFile", ec.message(), "  srcF=" + path, kRule});
  return false;
}

bool myMoveFile(const std::string& src, const std::string& dst) {
  // The result is not checked: if dst could not be deleted, the move below decides between success
  // and failure.
  myDeleteFile(dst);
  try {
    shell::moveEntry(src, dst);
    return true;
  } catch (const fs::filesystem_error& e) {
    shellHooks::writeDebugLines(
        {"Error: myMoveFile", e.code().message(), "  srcFile=" + src, "  destF=" + dst, kRule});
    return false;
  }
}

bool myDeleteFolder(const std::string& path) {
  std::string description;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    std::error_code ec;
    // Repeated on each try, because a write-protected folder keeps its entries from being removed.
    clearAttributesTree(path);
    fs::remove_all(path, ec);
    // Success is judged by the path being gone, not by ec, so a folder that never existed gives
    // true on the first try.
    if (!fs::exists(path)) return true;
    description = ec ? ec.message() : "the folder still exists";
    if (attempt < 3) sleepBetweenTries();
  }
  shellHooks::writeDebugLines(
      {"Error: myDeleteFolder", description, "  folderPath=" + path, kRule});
  return false;
}

bool myMoveFolder(const std::string& src, const std::string& dst) {
  if (platform::pathExists(dst)) myDeleteFolder(dst);
  for (int attempt = 0; attempt < 100; ++attempt) {
    try {
      shell::moveEntry(src, dst);
    } catch (const fs::filesystem_error&) {
      platform::logCaught("moving a folder; tried again");
    }
    // Only the disappearance of src ends the loop with success; a move that ended without an
    // exception is not enough.
    if (!platform::pathExists(src)) return true;
    if (platform::pathExists(dst)) {  // a partial move
      // What arrived at dst is removed again, so that the next try starts without a half-filled
      // target.
      clearAttributesTree(dst);
      std::error_code ec;
      fs::remove_all(dst, ec);
    }
    clearAttributesTree(src);
    sleepBetweenTries();
  }
  return false;
}

void clearAttributesTree(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  shell::makeWritable(folder);
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are passed over, so that their targets, which may lie outside the tree, are left
    // alone.
    if (!it->is_symlink(ec)) shell::makeWritable(it->path().string());
  }
}

void setIconCopyFolder(const std::string& folder) { g_iconCopyFolder = folder; }
std::string getIconCopyFolder() { return g_iconCopyFolder; }

std::string replaceBackslash(const std::string& text, const std::string& replacement) {
  return modOthers::replaceBackslash(text, replacement);
}

std::string replaceWithBackslash(const std::string& text, char character) {
  return modInfo::replaceCharByBackslash(text, std::string(1, character));
}

// Quotes have no special meaning. "a,,b" gives count 3 with "a", "" and "b" in items[1] to
// items[3]; an empty line gives count 1 with one empty field.
void splitCsvLine(int& count, std::vector<std::string>& items, const std::string& line) {
  items.assign(101, std::string());
  count = 0;
  size_t start = 0;
  while (true) {
    size_t comma = line.find(',', start);
    ++count;
    // The list starts with indexes 0 to 100, so field 101 is the first that makes it grow, to 201
    // elements.
    if (static_cast<size_t>(count) >= items.size()) items.resize(items.size() + 100);
    items[count] = line.substr(start, comma == std::string::npos ? std::string::npos
                                                                 : comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

std::string appendCsvItem(bool notFirst, const std::string& list, const std::string& item) {
  return notFirst ? list + "," + item : list + item;
}

// With vectorName "df" the formula $a + "x" becomes df$a + \"x\". Line breaks are dropped, which
// joins a formula of several lines into one.
std::string toSColumnFormula(const std::string& formula, const std::string& vectorName) {
  std::string out;
  for (char c : formula) {
    if (c == '"') out += "\\\"";
    else if (c == '\r' || c == '\n') continue;
    else if (c == '$') out += vectorName + "$";
    else out += c;
  }
  return out;
}

void createSplashMsg() {
  if (auto& f = shellHooks::hooks().createSplashMsg) f();
}
void showSplashMsg() {
  if (auto& f = shellHooks::hooks().showSplashMsg) f();
}
void hideSplashMsg() {
  if (auto& f = shellHooks::hooks().hideSplashMsg) f();
}
void unloadSplashMsg() {
  if (auto& f = shellHooks::hooks().unloadSplashMsg) f();
}

// Order and length count: {"a", "b"} and {"b", "a"} differ.
bool namesDiffer(const std::vector<std::string>& have, const std::vector<std::string>& want) {
  return have != want;
}

void compareNodeIONames(qelNode* node, bool& inputsDiffer, bool& outputsDiffer,
                        const std::vector<std::string>& inNames,
                        const std::vector<std::string>& outNames) {
  inputsDiffer = outputsDiffer = false;
  shell::FlowHost* host = shell::flowHost();
  if (!node || !host) return;
  inputsDiffer = namesDiffer(host->inputNames(*node), inNames);
  outputsDiffer = namesDiffer(host->outputNames(*node), outNames);
}

int getFileModifiedTime(const std::string& path, std::string& upTime) {
  struct stat st {};
  // Folders and other entries that are not regular files also give 1, and upTime then keeps its
  // old value.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
  std::time_t t = st.st_mtime;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  // checkDataFileUpdated compares these texts, so after a change of format the times that nodes
  // already hold would all count as different.
  std::snprintf(buf, sizeof buf, "%d/%d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  upTime = buf;
  return 0;
}

bool checkDataFileUpdated(const std::string& path, qelNode* node, PrjFlow* flow) {
  if (!platform::fileExists(path)) return false;
  shell::FlowHost* host = shell::flowHost();
  if (!host || !node) return false;
  std::string resolved = host->resolveDataFilePath(path, flow);
  std::string now;
  if (getFileModifiedTime(resolved, now) != 0) return false;
  // Any difference counts, so a file replaced by an older one is reported as well.
  if (now == host->upTime(*node)) return false;
  host->setUpTime(*node, now);
  return true;
}

}  // namespace initGS
