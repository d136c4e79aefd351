/*
 * Turns the folders of the user root and of the common folder into browser nodes, with an optional
 * description file in a folder steering which entries show and with which images.
 * buildWorkspaceTree starts one descent per area folder. readIconDescription then reads the
 * description, makes the folder's node, lists and filters the entries, adds the items and calls
 * itself for the subfolders. recordNodes_ ties the steps together: a folder must be entered there
 * before its subfolders are read, because they find their parent node through it. Some of the free
 * functions also serve the publication commands.
 */
#include "workspace/TreeBuilder.h"

#include <chrono>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "model/ProjectFolder.h"
#include "platform/Encoding.h"
#include "platform/FileNames.h"
#include "platform/LocalTime.h"
#include "platform/Paths.h"
#include "system/GUIConfig.h"
#include "system/Module1Outside.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "workspace/FileRoutines.h"
#include "workspace/WorkspaceServices.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace workspace {

namespace {

// Fields are kept exactly as written, blanks and empty ones included: "a,,b" gives "a", "" and
// "b", and an empty line gives one empty field.
std::vector<std::string> splitList(const std::string& line) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const auto comma = line.find(',', start);
    items.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

bool isBlank(const std::string& line) { return platform::trimBlanks(line).empty(); }

std::string numKey(int32_t key) { return "num" + std::to_string(key); }

// The image paired with an extension, pairs searched in order.
std::optional<std::string> pairedImage(const std::vector<std::string>& pairs, const std::string& ext) {
  // The bound i + 1 skips an extension left without an image at the end of an odd list. The
  // comparison is exact and the caller passes a lower-case extension, so a pair written in
  // capitals never matches.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    if (pairs[i] == ext) return pairs[i + 1];
  return std::nullopt;
}

// True for the folder itself as well. The '/' test keeps a sibling with a longer name out: "/a/bc"
// is not under "/a/b".
bool isUnder(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (shell::equalsNoCase(path, folder)) return true;
  return path.size() > folder.size() && path[folder.size()] == '/' &&
         shell::equalsNoCase(std::string_view(path).substr(0, folder.size()), folder);
}

// The fields run from year to second, so comparing two of these texts as strings compares their
// times; sortByProjectDate depends on that.
std::optional<std::string> modifiedText(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The file clock may count from another epoch than the system clock, so the time is converted
  // before to_time_t.
  const auto sys = std::chrono::file_clock::to_sys(t);
  return platform::localTimeText("%Y.%m.%d %H:%M:%S", std::chrono::system_clock::to_time_t(sys));
}

}  // namespace

BuildSettings BuildSettings::fromShell() {
  BuildSettings s;
  s.userRoot = initGS::systemUserRoot;
  // Without a GUIConfig the list stays empty, and the build then shows no user folders, only the
  // common area.
  if (GUIConfig* config = theGUIConfig()) s.topLevel = config->getObjBrowserTopLevel();
  s.commonFolder = Module1::commonFolder;
  s.canUseSplus = Module1::canUseSplus();
  s.projectOrder = Module1::browserProjectOrder;
  return s;
}

// An index of line.size() + 1 marks the end, while line.size() itself still means one more, empty
// field: "a," gives "a" and "". For the line "a,b", c with its quotes, the first field is a,b
// without them, the search for the next comma starts after the closing quote, and the second field
// is c.
std::vector<std::string> splitRecord(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      const auto close = line.find('"', i + 1);
      // A quote that is never closed takes the rest of the line. Text between a closing quote and
      // the next comma is dropped.
      field = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? line.size() : close + 1;
      const auto comma = line.find(',', i);
      i = comma == std::string::npos ? line.size() + 1 : comma + 1;
    } else {
      const auto comma = line.find(',', i);
      field = platform::trimBlanks(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
      i = comma == std::string::npos ? line.size() + 1 : comma + 1;
    }
    fields.push_back(field);
    if (i > line.size()) break;
  }
  return fields;
}

namespace {

// The names that match each pattern, pattern by pattern.
std::vector<std::string> matchEach(const std::vector<std::string>& all,
                                   const std::vector<std::string>& patterns) {
  std::vector<std::string> names;
  for (const std::string& p : patterns)
    for (const std::string& n : all)
      if (matchesWildcard(n, p)) names.push_back(n);
  return names;
}

}  // namespace

std::vector<std::string> listFilesByPatterns(const std::string& folder,
                                             const std::vector<std::string>& patterns) {
  return matchEach(listFileNames(folder), patterns);
}

std::vector<std::string> listSubfoldersByPatterns(const std::string& folder,
                                                  const std::vector<std::string>& patterns) {
  return matchEach(listFolderNames(folder), patterns);
}

int countFilesByPattern(const std::string& folder, const std::string& pattern) {
  return static_cast<int>(listFilesByPatterns(folder, {pattern}).size());
}

int countSubfoldersByPattern(const std::string& folder, const std::string& pattern) {
  return static_cast<int>(listSubfoldersByPatterns(folder, {pattern}).size());
}

std::vector<FolderEntry> listFolderEntries(const std::string& folder,
                                           const std::vector<std::string>& patterns,
                                           bool folderItemsMode) {
  std::vector<FolderEntry> entries;
  const std::vector<std::string> subfolders = listFolderNames(folder);
  // In file mode all subfolders are branches and only files are matched against the patterns.
  if (!folderItemsMode) {
    for (const std::string& s : subfolders) entries.push_back({s, true});
    for (const std::string& f : listFilesByPatterns(folder, patterns)) entries.push_back({f, false});
    return entries;
  }
  const std::vector<std::string> items = listSubfoldersByPatterns(folder, patterns);
  for (const std::string& s : subfolders) {
    // In folder-items mode a subfolder that matches a pattern becomes a leaf and is not descended
    // into; the others stay branches and plain files are not listed. With "*.pr0", the subfolder
    // "a.pr0" is an item and "old" a branch.
    const bool item = std::find(items.begin(), items.end(), s) != items.end();
    entries.push_back({s, !item});
  }
  return entries;
}

std::string getTopFolderUnder(const std::string& folder, const std::string& path) {
  if (!isUnder(path, folder) || path.size() <= folder.size()) return path;
  // With folder "/c/P" and path "/c/P/x/y.pr0" the rest is "x/y.pr0" and the answer "/c/P/x".
  const std::string rest = path.substr(folder.size() + 1);
  const auto sep = rest.find('/');
  return folder + "/" + (sep == std::string::npos ? rest : rest.substr(0, sep));
}

void hideInvisibleProjects(const std::string& folder, std::vector<FolderEntry>& entries) {
  auto tools = services().tools;
  if (!tools) return;
  std::vector<FolderEntry> kept;
  for (const FolderEntry& e : entries) {
    // When the question throws, this value stands, so the project stays in the list.
    bool visible = true;
    try {
      visible = tools->isVisiblePrj(getTopFolderUnder(folder, folder + "/" + e.name));
    } catch (...) {
      platform::logCaught("asking whether a project is visible");
    }
    if (visible) kept.push_back(e);
  }
  entries = std::move(kept);
}

std::string getProjectImageName(const std::string& projectPath) {
  auto tools = services().tools;
  if (!tools) return "module";
  int offset = 0;
  try {
    offset = tools->getProjImageOffsetIconNo(projectPath);
  } catch (...) {
    return "module";
  }
  // Offsets other than 0 and 1, negative ones included, count as protected.
  return offset == 0 ? "module" : offset == 1 ? "project_public" : "project_protected";
}

void sortByProjectDate(const std::string& folder, std::vector<FolderEntry>& entries) {
  // All dates are collected before the first swap, so an early return leaves the entries in their
  // listing order.
  std::vector<std::string> dates;
  for (const FolderEntry& e : entries) {
    const std::string path = folder + "/" + e.name;
    if (!platform::folderExists(path)) return;  // a plain file: listing order stays
    const std::string def = path + "/projDefFile.txt";
    auto d = modifiedText(platform::fileExists(def) ? def : path);
    if (!d) return;
    dates.push_back(*d);
  }
  for (size_t i = 0; i < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j)
      if (dates[j] > dates[i]) {
        // The two lists run in parallel and must be swapped together. Dates 1, 3, 2 become 3, 1, 2
        // in the first round and 3, 2, 1 in the second.
        std::swap(dates[i], dates[j]);
        std::swap(entries[i], entries[j]);
      }
}

void colourPublishedProjects(const WorkspaceTree& tree) {
  auto& hook = services().updateColorForPubProjects;
  if (!hook) return;
  TreeNode* parent = nullptr;
  const TreeNode* projects = tree.getTreeFolderNodeByName(std::string(kCommonArea) + "\\プロジェクト", parent);
  if (!projects) return;
  // The loop walks the folder's own child list, so the hook may change images but must not add or
  // remove children here.
  for (const TreeNode* child : projects->children) hook(WorkspaceTree::fullPath(child));
}

// The tree is held by reference and must outlive the builder.
TreeBuilder::TreeBuilder(WorkspaceTree& tree, BuildSettings settings)
    : tree_(tree), settings_(std::move(settings)) {}

TreeNode* TreeBuilder::nodeOfRecord(const IconInfoPtr& info) const {
  if (!info) return nullptr;
  auto it = recordNodes_.find(info->key);
  return it == recordNodes_.end() ? nullptr : it->second;
}

void TreeBuilder::buildWorkspaceTree() {
  // Node pointers from an earlier build must not be found again under a record key.
  recordNodes_.clear();
  // A project whose save was killed half-way comes back before the listing.
  projectfolder::recoverInterruptedSaves(settings_.userRoot + "/プロジェクト", true);
  projectfolder::recoverInterruptedSaves(settings_.commonFolder + "/プロジェクト", true);
  for (const std::string& name : settings_.topLevel) {
    const std::string folder = settings_.userRoot + "/" + name;
    if (platform::fileExists(folder + "/" + kDescriptionFile))
      readIconDescription(folder, nullptr, name, FolderLists{});
  }
  // The common area has no description of its own, so its record and node are made by hand; the
  // entry in recordNodes_ is what lets the calls below find their parent.
  auto common = makePaletteIconInfo(settings_.commonFolder, kCommonArea, "close");
  recordNodes_[common->key] = tree_.add(nullptr, "", kCommonArea, "close");
  std::vector<std::string> subs = {"プロジェクト", "スクリプト"};
  if (settings_.canUseSplus) subs.push_back("S-スクリプト");
  subs.push_back("データ");
  for (const std::string& s : subs)
    readIconDescription(settings_.commonFolder + "/" + s, common, s, FolderLists{});
  // These paths are taken out after the descent because the description files may have put them
  // in.
  if (!settings_.canUseSplus) {
    for (const char* path : {"外部ソフト\\S-PLUS", "外部ソフト\\S-スクリプト", "表示\\S-PLUSグラフ表示",
                             "表示\\ブラッシングとスピン", "統計(S-PLUS)"})
      tree_.removeTreeEntry(path);
  }
  // Colouring needs the finished nodes, so it comes after the descent.
  if (services().tools) colourPublishedProjects(tree_);
}

// A record holds parent key, text, key and an optional kind. No parent key makes a root, a text
// equal to the key makes a plain branch without a record, and the remaining lines make items with
// one.
void TreeBuilder::addRecord(const std::string& line, const std::string& folder, const std::string& tag) {
  const std::vector<std::string> f = splitRecord(line);
  if (f.size() < 3) return;
  const std::string& parentKey = f[0];
  const std::string& text = f[1];
  const std::string& key = f[2];
  int kind = 0;
  try {
    if (f.size() > 3 && !f[3].empty()) kind = std::stoi(f[3]);
  } catch (...) {
    platform::logCaught("reading an icon kind; 0 is used");
  }
  if (parentKey.empty()) {
    TreeNode* root = tree_.add(nullptr, key, text, "close");
    root->sorted = key != "統計関数" && key != "データ操作" && key != "データ探索";
    // Only the first root of a file is kept; the folder's listed entries will hang below it.
    if (!currentRootFolderNode_) currentRootFolderNode_ = root;
    return;
  }
  TreeNode* parent = tree_.findByKey(parentKey);
  // A parent has to be in the tree already, so a record placed before its parent's is dropped.
  if (!parent) return;
  if (text == key) {
    advanceTreeNodeCount();
    tree_.add(parent, key, text, "close");
    return;
  }
  // The caption doubles as the node key: parent "A" and text "B" give "A.B", the key a later
  // record must name to hang below this item.
  const std::string caption = parentKey + "." + text;
  auto info = makePaletteIconInfo(folder, caption, tag == "outPG" ? "outPG." + key : tag);
  info->capType = static_cast<int16_t>(kind);
  recordNodes_[info->key] = tree_.add(parent, caption, text, info->iconImageName);
}

// lists comes by value: what this folder's description changes reaches its subfolders but not its
// siblings.
void TreeBuilder::readIconDescription(const std::string& folder, const IconInfoPtr& parentInfo,
                                      const std::string& caption, FolderLists lists) {
  IconInfoPtr info;
  try {
    info = makePaletteIconInfo(folder, caption, "close");
    info->parentIcon = parentInfo;
  } catch (...) {
    return;
  }
  bool heldRecords = false;
  // Forgets the root of the file read before, which could otherwise be taken for this folder's
  // node.
  currentRootFolderNode_ = nullptr;
  std::optional<std::vector<std::string>> lines;
  if (platform::fileExists(folder + "/" + kDescriptionFile)) lines = platform::readTextLines(folder + "/" + kDescriptionFile);
  if (lines) {
    // Reads stop where the file ends: what follows counts as missing.
    const auto& L = *lines;
    auto has = [&](size_t n) { return L.size() >= n; };
    bool gavePatterns = false;
    if (has(2)) {
      if (!isBlank(L[1])) {
        lists.patterns = splitList(L[1]);
        lists.folderItemsMode = false;
        gavePatterns = true;
      }
      if (has(4)) {
        if (!isBlank(L[3])) lists.pairs = splitList(L[3]);
        if (has(6)) {
          if (!gavePatterns) {
            lists.folderItemsMode = true;
            if (!isBlank(L[5])) lists.patterns = splitList(L[5]);
          }
          if (has(8) && !gavePatterns && !isBlank(L[7])) lists.pairs = splitList(L[7]);
          if (has(10)) {
            const std::string tag = L[9];
            for (size_t i = 10; i < L.size(); ++i) {
              if (isBlank(L[i])) continue;
              heldRecords = true;
              try {
                addRecord(L[i], folder, tag);
              } catch (...) {
                platform::logCaught("adding a record to the tree");
              }
            }
          }
        }
      }
    }
  }

  TreeNode* folderNode = nullptr;
  if (parentInfo) {
    TreeNode* parentNode = nodeOfRecord(parentInfo);
    // Without a parent node the whole branch is left out.
    if (!parentNode) return;
    folderNode = tree_.add(parentNode, numKey(info->key), caption, info->iconImageName);
  } else if (!heldRecords || !currentRootFolderNode_) {
    folderNode = tree_.add(nullptr, "", caption, "close");
  } else {
    // Read before the recursion below, since each nested call resets this member.
    folderNode = currentRootFolderNode_;
  }
  // Has to precede the recursion: the subfolders look up this node through info.
  recordNodes_[info->key] = folderNode;

  std::vector<FolderEntry> entries = listFolderEntries(folder, lists.patterns, lists.folderItemsMode);
  const std::string commonProjects = settings_.commonFolder + "/プロジェクト";
  const bool inCommonProjects = shell::equalsNoCase(folder, commonProjects);
  if (inCommonProjects) hideInvisibleProjects(folder, entries);
  // Applies at each level below the user's project folder, not just the top one.
  if (isUnder(folder, settings_.userRoot + "/プロジェクト") && settings_.projectOrder == 2 &&
      !entries.empty())
    sortByProjectDate(folder, entries);

  // Items go in first and subfolders in a second pass, whatever order the sort left between the
  // two kinds.
  for (const FolderEntry& e : entries) {
    if (e.isFolder) continue;
    try {
      const std::string itemPath = folder + "/" + e.name;
      std::string image;
      std::string itemCaption = e.name;
      if (lists.folderItemsMode) {
        if (inCommonProjects) image = getProjectImageName(getTopFolderUnder(folder, itemPath));
        else if (lists.pairs.size() >= 2) image = lists.pairs[1];
      } else {
        const std::string ext = lowerAscii(platform::extensionOf(e.name));
        image = pairedImage(lists.pairs, ext).value_or("file");
        if (ext == "rf1") {
          // Only the caption follows the linked file; the record's path remains that of the link.
          itemCaption = linkShownName(e.name, readFirstLine(itemPath));
        }
      }
      auto item = makePaletteIconInfo(itemPath, itemCaption, image);
      item->parentIcon = info;
      std::string text = item->captionN;
      // Shortens the node's text only, the record keeps its full caption: "x.ado" shows as "x",
      // while a bare ".ado" stays.
      if (text.size() > 4 && shell::equalsNoCase(platform::extensionOf(text), "ado")) text.resize(text.size() - 4);
      recordNodes_[item->key] = tree_.add(folderNode, numKey(item->key), text, item->iconImageName);
    } catch (...) {
      platform::logCaught("adding an item to the tree");
    }
  }
  for (const FolderEntry& e : entries) {
    if (!e.isFolder) continue;
    readIconDescription(folder + "/" + e.name, info, e.name, lists);
  }
}

}  // namespace workspace
