#pragma once
// What the object browser's context menu offers on a node: the enabled
// state of every item of the tree menu by the node's area, whether it is an
// area root, a folder or an item, whether the cut node may be pasted there,
// and in the common area the user's permission on the node's file.
#include <cstdint>
#include <optional>
#include <string>

namespace workspace {

class ObjectBrowser;
struct TreeNode;

// The file-permission object asked about common-area files.
inline constexpr const char* kFileRightsProgId = "FileRights.clsFileRights";

struct TreeMenuState {
  bool openProject = false, exportProject = false, edit = false, cut = false, paste = false,
       publication = false, del = false, rename = false, newFolder = false, help = false;
  // "共通へコピー", or "取り込み" in the common area.
  std::string publicationCaption = "共通へコピー";
  bool operator==(const TreeMenuState&) const = default;
};

// True when the cut node may be pasted into target: both in the same area,
// or an area and the common area's folder of that area.
bool pasteAllowedAt(const TreeNode* cutNode, const TreeNode* target);

// The permission object's answer for a file or folder: below 2 full rights,
// 2 read only, more no rights; 0 when the object cannot be made or fails.
int16_t pathIsFullControl(const std::string& fname);

// The items for the node, `paste` being the paste flag; nullopt when the
// node's area has no menu.
std::optional<TreeMenuState> prepareTreeMenu(const ObjectBrowser& browser, const TreeNode* node, bool paste);

}  // namespace workspace
