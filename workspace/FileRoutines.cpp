/*
 * Lists, matches, copies and searches files of the workspace and appends to an opt-in debug log.
 * The two-sided copies work on the local disk first and then, outside stand-alone mode, repeat the
 * copy through services().serverFiles. Pattern copies and the recursive search both take sorted
 * names from listNames and test them with matchesWildcard. The log functions share
 * initGS::debugMessageLog as the log's path.
 */
#include "workspace/FileRoutines.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/Encoding.h"
#include "platform/LocalTime.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "system/Module2.h"
#include "system/SystemInit.h"
#include "workspace/WorkspaceServices.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace workspace {

namespace {

// "?" stands for one character: a whole UTF-8 sequence, not one byte.
size_t charLength(const std::string& s, size_t i) {
  // The top bits of the lead byte give the length: 0xE3 has 14 in its upper half, so it counts 3
  // bytes. The caller must keep i below s.size().
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut off at the end of the string must not carry the index past it.
  return std::min(n, s.size() - i);
}

// Walks name and pattern side by side and recurses only after a "*", to try the rest of the
// pattern at each later character. With "a*c" and "abc" the rest "c" fails at index 1 and matches
// at index 2.
bool matchFrom(const std::string& name, size_t n, const std::string& pat, size_t p) {
  while (p < pat.size()) {
    if (pat[p] == '*') {
      while (p < pat.size() && pat[p] == '*') ++p;
      // A trailing "*" accepts whatever is left of the name, even nothing.
      if (p == pat.size()) return true;
      // Steps by whole characters, so a match never starts inside a UTF-8 sequence. At the end of
      // the name there is no character to measure, and a step of 1 ends the loop.
      for (size_t k = n; k <= name.size(); k += (k < name.size() ? charLength(name, k) : 1))
        if (matchFrom(name, k, pat, p)) return true;
      return false;
    }
    if (n >= name.size()) return false;
    if (pat[p] == '?') {
      n += charLength(name, n);
      ++p;
      continue;
    }
    if (platform::lowerAscii(pat[p]) != platform::lowerAscii(name[n])) return false;
    ++p;
    ++n;
  }
  // The name must be used up too: "a" does not match "ab".
  return n == name.size();
}

// A folder that cannot be opened gives an empty list, and an error on the way ends the listing
// with the names found so far.
std::vector<std::string> listNames(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so that one entry of unreadable type does not end the whole loop
    // through ec.
    std::error_code e2;
    const bool isDir = it->is_directory(e2);
    if (folders ? isDir : it->is_regular_file(e2)) names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting gives callers a repeatable order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string toServerForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace

bool matchesWildcard(const std::string& name, const std::string& pattern) {
  return matchFrom(name, 0, pattern, 0);
}

std::vector<std::string> listFileNames(const std::string& folder) { return listNames(folder, false); }
std::vector<std::string> listFolderNames(const std::string& folder) { return listNames(folder, true); }

// The outcome of the local copy is not looked at, so the server steps run after a failed one too.
bool copyFileBothSides(const std::string& source, const std::string& destination) {
  std::error_code ec;
  fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
  auto server = services().serverFiles;
  if (Module2::isStandAlone() || !server) return true;
  platform::attempt([&] {
    const std::string from = toServerForm(server->toServerPath(source));
    const std::string to = toServerForm(server->toServerPath(destination));
    // Equal server paths must skip this block, because removing the target would remove the
    // source.
    if (from != to) {
      // The old target may be a file or a folder, so both removals are tried before the copy.
      platform::attempt([&] { server->removeFile(to); });
      platform::attempt([&] { server->removeFolder(to); });
      platform::attempt([&] { server->copyFile(from, to); });
    }
    std::error_code e2;
    const auto size = fs::file_size(source, e2);
    // Uploads the local file when the server still has no target, for instance because it had no
    // source to copy. This also runs when from and to are equal; an empty file is not uploaded.
    if (!e2 && size > 0 && !server->fileExists(to)) server->putFile(source, to);
  });
  return true;
}

bool copyFolderBothSides(const std::string& source, const std::string& destination) {
  std::error_code ec;
  fs::copy(source, destination,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  auto server = services().serverFiles;
  if (Module2::isStandAlone() || !server) return true;
  platform::attempt([&] {
    const std::string from = toServerForm(server->toServerPath(source));
    const std::string to = toServerForm(server->toServerPath(destination));
    // Leaves only the lambda; the function still answers true.
    if (from == to) return;
    platform::attempt([&] { server->removeFile(to); });
    platform::attempt([&] { server->removeFolder(to); });
    platform::attempt([&] { server->copyFolder(from, to); });
  });
  return true;
}

void copyFilesByPatterns(const std::string& sourceFolder, const std::string& destinationFolder,
                         const std::vector<std::string>& patterns,
                         const std::string& fallbackFolder) {
  // The names are read once, so files that appear during the copying are not picked up.
  const std::vector<std::string> names = listFileNames(sourceFolder);
  for (const std::string& pattern : patterns) {
    for (const std::string& name : names) {
      if (!matchesWildcard(name, pattern)) continue;
      const std::string src = sourceFolder + "/" + name;
      std::error_code ec;
      // file_size sets ec on failure, so an unreadable size does not count as a placeholder. An
      // empty "a.csv" is taken from fallbackFolder + "/a.csv".
      const bool placeholder = fs::file_size(src, ec) == 0 && !ec;
      const std::string from = placeholder ? fallbackFolder + "/" + name : src;
      fs::copy_file(from, destinationFolder + "/" + name, fs::copy_options::overwrite_existing, ec);
    }
  }
}

// Appends to the collection without clearing it, which lets all levels of the recursion share one
// list.
void findFilesRecursive(const std::string& folder, const std::string& pattern,
                        std::vector<std::string>& collection) {
  for (const std::string& name : listFileNames(folder))
    if (matchesWildcard(name, pattern)) collection.push_back(folder + "/" + name);
  for (const std::string& sub : listFolderNames(folder))
    findFilesRecursive(folder + "/" + sub, pattern, collection);
}

std::string readFirstLine(const std::string& path) {
  const auto lines = platform::readTextLines(path);
  if (!lines || lines->empty()) return {};
  return lines->front();
}

// "sales.rf1" linking to "D:/data/in.csv" shows as "sales.csv"; a target without a dot leaves just
// "sales".
std::string linkShownName(const std::string& linkName, const std::string& target) {
  const std::string link = fs::path(linkName).filename().string();
  const std::string file = fs::path(platform::toSlashPath(target)).filename().string();
  const auto linkDot = link.rfind('.'), fileDot = file.rfind('.');
  const std::string stem = linkDot == std::string::npos ? link : link.substr(0, linkDot);
  return fileDot == std::string::npos ? stem : stem + file.substr(fileDot);
}

void writeDebugMessageLog(const std::string& text, bool withTime) {
  const std::string& log = initGS::debugMessageLog;
  // Opening in append mode would create the file, so its existence is tested first.
  if (log.empty() || !platform::fileExists(log)) return;
  // Binary mode keeps the written "\r\n" as it is on every platform.
  std::ofstream out(log, std::ios::app | std::ios::binary);
  if (!out) return;
  if (withTime) {
    out << "=========== time = " << platform::localTimeText("%Y/%m/%d, %H:%M:%S") << "\r\n";
  }
  out << text << "\r\n";
}

// The timed heading is written even for a null object; the object's lines follow it.
void dumpObjectToDebugLog(const std::string& text, const DebugDumpable* object) {
  writeDebugMessageLog(text, true);
  const std::string& log = initGS::debugMessageLog;
  if (!object || log.empty() || !platform::fileExists(log)) return;
  std::vector<std::string> lines;
  object->dumpToFile(lines);
  std::ofstream out(log, std::ios::app | std::ios::binary);
  for (const std::string& l : lines) out << l << "\r\n";
}

}  // namespace workspace
