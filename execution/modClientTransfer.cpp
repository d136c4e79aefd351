// Files and folders moved between this client and the server as SOAP
// attachments, and server folders mirrored locally as empty placeholders.
#include <algorithm>
#include <exception>
#include <filesystem>

#include "execution/modClient.h"
#include "execution/modClientCall.h"
#include "model/NodeIOCommon.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace modClient {

using automation::Args;
using automation::SafeArray;
using automation::Variant;
using detail::backslashForm;
using detail::errorBox;
using detail::slashForm;
using detail::soapCall;

namespace {

// The array has exactly count slots whatever the length of texts: count 3 with two texts leaves
// slot 2 a default Variant, further texts are dropped, and a negative count gives an empty array.
SafeArray textArray(const std::vector<std::string>& texts, int32_t count) {
  SafeArray a(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(texts.size()); ++i) a.items[i] = Variant(texts[i]);
  return a;
}

// Saves the returned attachments in their order, the first to locals[0].
void saveAttachments(const Variant& attachments, const std::vector<std::string>& locals) {
  // No array means nothing to save and is not reported. Surplus attachments or surplus names are
  // passed over below.
  if (!attachments.isArray()) return;
  const auto& items = attachments.array().items;
  for (size_t i = 0; i < items.size() && i < locals.size(); ++i)
    automation::call(items[i].toObject(), "saveToFile", Args{Variant(locals[i]), Variant(true)});
}

// A relative entry that stays below the folder it is mirrored into.
bool staysBelow(const std::string& relative) {
  // A rooted right-hand side would make the path join in mirrorEntry drop the folders of
  // localRoot.
  if (relative.empty() || relative.front() == '/') return false;
  // Compared part by part, so "a/../b" is refused while a file named "a..b" passes.
  for (const auto& part : fs::path(relative))
    if (part == "..") return false;
  return true;
}

// The entry relative to root and folder when it names them.
std::string relativeEntry(const std::string& entry, const std::string& serverRoot, const std::string& folder) {
  // The comparison runs on backslash copies, so root and entry may differ in their separators.
  // Root "C:/srv" and folder "proj" turn the entry "C:\srv\proj\a\b.txt" into "a\b.txt".
  std::string e = backslashForm(entry);
  const std::string root = backslashForm(serverRoot);
  // An entry that does not contain the root is taken to be relative already and returned
  // unchanged.
  if (root.empty() || e.find(root) == std::string::npos) return entry;
  e = e.substr(e.find(root) + root.size());
  // With the separator left in front the entry would look rooted, and staysBelow would refuse it.
  if (!e.empty() && e.front() == '\\') e.erase(0, 1);
  const std::string sub = backslashForm(folder);
  if (!sub.empty() && e.compare(0, sub.size(), sub) == 0) {
    e.erase(0, sub.size());
    if (!e.empty() && e.front() == '\\') e.erase(0, 1);
  }
  // The entry keeps its own separators after the prefix.
  return entry.substr(entry.size() - e.size());
}

void mirrorEntry(const std::string& localRoot, const std::string& entry) {
  // Read before the separators are stripped below, as the trailing one is the only mark of a
  // folder: "a\b\" makes a folder, "a\b" an empty file.
  const bool folder = !entry.empty() && (entry.back() == '\\' || entry.back() == '/');
  std::string relative = slashForm(entry);
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  if (!staysBelow(relative)) return;
  const fs::path local = fs::path(localRoot) / relative;
  // With an error code these calls report no failure by exception; an entry that cannot be made is
  // simply left out.
  std::error_code ec;
  if (folder) {
    if (!fs::is_directory(local, ec)) fs::create_directories(local, ec);
    return;
  }
  // A file already there may hold fetched content, which an empty placeholder must not replace.
  if (fs::exists(local, ec)) return;
  fs::create_directories(local.parent_path(), ec);
  // The size of 0 matters: getSummaryFileFromServer takes an empty local file as one still to be
  // fetched.
  platform::writeFileBytes(local.string(), "");
}

}  // namespace

bool putFilesToServer(int32_t count, const std::vector<std::string>& locals,
                      const std::vector<std::string>& servers) {
  try {
    SafeArray attachments(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
      automation::ObjectPtr a = automation::createObjectOrThrow("MSSOAP.FileAttachment30");
      // at() throws when count is larger than the list, so a wrong count ends in the box below
      // before the server is called.
      automation::put(a, "fileName", Variant(locals.at(i)));
      attachments.items[i] = Variant(a);
    }
    // Name i and attachment i belong together; both arrays are built with count slots.
    Args args{Variant(textArray(servers, count)), Variant(std::move(attachments))};
    return soapCall("putAttachFiles", args).toBool();
  } catch (const std::exception& e) {
    errorBox(std::string("Cannot sent attach files. ng=") + e.what(), true);
    return false;
  }
}

bool getFilesFromServer(int32_t count, const std::vector<std::string>& servers,
                        const std::vector<std::string>& locals) {
  try {
    Args args{Variant(count), Variant(textArray(servers, count)), Variant()};
    const bool ok = soapCall("getAttachFiles", args).toBool();
    // Local files are written only after the server answered true, so a refusal leaves them as
    // they were.
    if (ok) saveAttachments(args[2], locals);
    return ok;
  } catch (const std::exception& e) {
    errorBox(e.what(), true);
    return false;
  }
}

bool putFileToServer(const std::string& path) {
  if (!clientServerMode()) return false;
  return putFilesToServer(1, {path}, {toServerPath(path)});
}

bool getFileFromServer(const std::string& path) {
  if (!clientServerMode()) return false;
  return getFilesFromServer(1, {toServerPath(path)}, {path});
}

// Fetches the content behind a placeholder. A missing file gives false, a file with content gives
// true without asking the server, and only an empty one leads to a call.
bool getSummaryFileFromServer(const std::string& path, const std::string& delimiter) {
  std::error_code ec;
  if (!platform::fileExists(path)) return false;
  const auto size = fs::file_size(path, ec);
  if (ec) return false;
  if (size > 0) return true;
  if (!clientServerMode()) return false;
  try {
    Args args{Variant(toServerDataPath(path)), Variant(toServerPath(initGS::systemTemp + "/clientCCTempTxtFile.tmp")),
              Variant(delimiter), Variant()};
    if (!soapCall("getAttachSummaryFiles", args).toBool()) return false;
    if (!args[3].isArray() || args[3].array().items.empty()) return false;
    // One name is given, so only the first attachment is saved, over the placeholder.
    saveAttachments(args[3], {path});
    return true;
  } catch (const std::exception& e) {
    errorBox(e.what(), true);
    return false;
  }
}

bool makeServerDirImage(const std::string& localRoot, const std::string& serverRoot, const std::string& folder,
                        int32_t& count, std::vector<std::string>& entries) {
  bool ok = false;
  try {
    Args args{Variant(serverRoot), Variant(folder), Variant(count), Variant()};
    ok = soapCall("getDirImage", args).toBool();
    count = args[2].toLong();
    entries.clear();
    if (args[3].isArray())
      for (const auto& v : args[3].array().items) entries.push_back(v.toString());
    // Keeps the loop inside entries: a count of 12 with 10 texts becomes 10, and the caller gets
    // the lowered count too.
    if (count > static_cast<int32_t>(entries.size())) count = static_cast<int32_t>(entries.size());
    for (int32_t i = 0; i < count; ++i) {
      entries[i] = relativeEntry(entries[i], serverRoot, folder);
      // An empty localRoot asks for the listing alone; nothing is created locally.
      if (!localRoot.empty()) mirrorEntry(localRoot, entries[i]);
    }
  } catch (const std::exception& e) {
    errorBox(e.what(), true);
  }
  return ok;
}

bool putFolderToServer(const std::string& localFolder, const std::string& serverFolder) {
  // The folder itself comes first and its subfolders follow. serverFolders is built in the same
  // order, and the sending loop relies on equal indexes.
  std::vector<std::string> folders{localFolder};
  std::vector<std::string> below;
  int16_t n = 0;
  NodeIOCommon::NodeIOCommon_getSubFolderList(localFolder, below, n);
  folders.insert(folders.end(), below.begin(), below.begin() + n);

  const std::string localBack = backslashForm(localFolder);
  const std::string serverBack = backslashForm(serverFolder);
  std::vector<std::string> serverFolders;
  for (const auto& f : folders) serverFolders.push_back(serverBack + backslashForm(f).substr(localBack.size()));

  // A server that never makes a folder must not keep the client in a loop.
  bool allPresent = false;
  // A folder whose parent is still missing may need a later pass. Three folders allow four passes,
  // three to create and a last one to find all present.
  for (size_t pass = 0; pass <= folders.size() && !allPresent; ++pass) {
    allPresent = true;
    for (const auto& sf : serverFolders) {
      if (serverFolderExists(sf)) continue;
      allPresent = false;
      // The result is ignored because the next pass asks whether the folder is there.
      serverCreateDir(sf);
    }
  }
  if (!allPresent) return false;

  for (size_t i = 0; i < folders.size(); ++i) {
    std::error_code ec;
    // Not recursive, since each subfolder has its own place in folders.
    for (fs::directory_iterator it(folders[i], ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      const std::string name = it->path().filename().string();
      // One file per call, and the first failure ends the transfer; files sent before it stay on
      // the server.
      if (!putFilesToServer(1, {folders[i] + "/" + name}, {serverFolders[i] + "\\" + name})) return false;
    }
  }
  return true;
}

}  // namespace modClient
