#pragma once
// The record of one workspace item (folder, file, project, palette node
// kind); it travels with the item when it is dropped on a flow or opened.
#include <cstdint>
#include <memory>
#include <string>

class IconInfo {
 public:
  int32_t key = 0;              // number in the object browser's pool; 0 outside it
  std::string iconPath;         // file or folder; a palette kind: its description folder
  std::string captionN;         // a palette kind: category "." name; a file: its name
  std::shared_ptr<IconInfo> parentIcon;
  std::string iconImageName;    // base name of an ".ico" file of the icon folder
  int16_t capType = 0;          // node kind the item creates; 0 for files and folders
  std::string activeXDefPath;   // definition file of an add-on kind
  std::string sSystemFunPath;   // browser path of an S system function item
  std::string treeFullPath;     // tree path the record was last taken from

  // Copies every field of source, the parent reference included.
  void makeClone(const IconInfo& source);
  // The text shown for the item.
  std::string getDisplayCapName() const;
  // The path the item stands for: "" when iconPath does not exist, the first
  // line of a link file (".rf1"), else iconPath.
  std::string getRealPath() const;
};
