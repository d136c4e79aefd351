#pragma once
// A user root made from the shipped default tree, a common folder made from
// the shipped template, and a few files of every kind the tree shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScratchFiles.h"
#include "system/StartUpState.h"
#include "system/SystemInit.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "workspace/CommonFolder.h"
#include "workspace/IconInfoPool.h"
#include "workspace/ObjectBrowser.h"
#include "workspace/WorkspaceServices.h"

namespace wsfixture {

namespace fs = std::filesystem;
using testsupport::writeFile;

inline const std::vector<std::string> kTopLevel = {
    "データ", "データベース", "データ操作", "データ探索", "表示", "スクリプト", "外部ソフト",
    "統計(S-PLUS)", "プロジェクト", "アドオン", "分析結果", "空き"};

struct Fixture {
  std::string root;
  std::string user;
  std::string common;

  explicit Fixture(const std::string& name) {
    root = testsupport::freshFolder(name);
    user = root + "/user";
    common = root + "/common";
    fs::copy(std::string(KBX_INSTALL_SOURCE) + "/Users/default", user, fs::copy_options::recursive);
    fs::create_directories(common);
    EXPECT_TRUE(workspace::setupCommonFolder(common, std::string(KBX_INSTALL_SOURCE) + "/共通"));
    initGS::systemUserRoot = user;
    initGS::systemProjects = user + "/プロジェクト";
    initGS::systemRoot = std::string(KBX_INSTALL_SOURCE);
    initGS::systemIcon = std::string(KBX_INSTALL_SOURCE) + "/BrowserIcon";
    initGS::debugMessageLog = user + "/debugMessageLog.txt";
    Module1::commonFolder = common;
    Module1::browserProjectOrder = 1;
    workspace::services() = workspace::Services{};
    // A folder of the list without a catalogue file.
    fs::remove(user + "/分析結果/kbxIconDescription.df1");
    // Data: a CSV file, a link to a CSV file elsewhere, a file no pattern
    // shows, and a subfolder without its own catalogue.
    writeFile(user + "/データ/天気.csv", "a,b\r\n1,2\r\n");
    writeFile(user + "/データ/売上リンク.rf1", root + "/elsewhere/売上.csv\r\n");
    writeFile(user + "/データ/メモ.xyz", "x");
    fs::create_directories(user + "/データ/月別");
    writeFile(user + "/データ/月別/一月.txt", "x");
    fs::create_directories(user + "/スクリプト/作業");
    writeFile(user + "/アドオン/変換.ado", "x");
    fs::create_directories(user + "/プロジェクト/a.pr0");
    writeFile(user + "/プロジェクト/a.pr0/projDefFile.txt", "x");
    fs::create_directories(user + "/プロジェクト/グループ/b.pr0");
    fs::create_directories(common + "/プロジェクト/共有.pr0");
    writeFile(common + "/データ/共有.csv", "x");
  }

  workspace::BuildSettings settings(bool splus = false) const {
    workspace::BuildSettings s;
    s.userRoot = user;
    s.topLevel = kTopLevel;
    s.commonFolder = common;
    s.canUseSplus = splus;
    s.projectOrder = Module1::browserProjectOrder;
    return s;
  }
};

// The item (not folder) and the folder node of a tree path.
inline workspace::TreeNode* itemAt(const workspace::ObjectBrowser& b, const std::string& path) {
  workspace::TreeNode* parent = nullptr;
  return b.getTreeNodeByName(path, parent);
}
inline workspace::TreeNode* folderAt(const workspace::ObjectBrowser& b, const std::string& path) {
  workspace::TreeNode* parent = nullptr;
  return b.getTreeFolderNodeByName(path, parent);
}

// The window-free browser over a fixture's tree, with look-ups by tree path.
struct Browser {
  Fixture f;
  workspace::ObjectBrowser b;
  explicit Browser(const std::string& name, bool splus = false) : f(name) {
    b.setSettingsSource([this, splus] { return f.settings(splus); });
    b.makeTree();
  }
  workspace::TreeNode* item(const std::string& path) { return itemAt(b, path); }
  workspace::TreeNode* folder(const std::string& path) { return folderAt(b, path); }
};

// One row a node: its tree path, key and image.
inline std::string rowsOf(const workspace::WorkspaceTree& tree, const std::string& topText) {
  std::ostringstream out;
  std::function<void(const workspace::TreeNode*)> walk = [&](const workspace::TreeNode* n) {
    out << workspace::WorkspaceTree::fullPath(n) << " | " << n->key << " | " << n->image << "\n";
    for (const auto* c : n->children) walk(c);
  };
  for (const auto* r : tree.roots())
    if (r->text == topText) walk(r);
  return out.str();
}

}  // namespace wsfixture
