#pragma once
// The record of one object-browser item (a folder, a file, a project or a
// palette node kind).  It travels with the item when the item is dropped on a
// flow or opened.
#include <cstdint>
#include <memory>
#include <string>

class IconInfo {
 public:
  int32_t key = 0;              // number in the browser's record pool; 0 outside it
  std::string iconPath;         // file or folder; for a palette kind its catalogue folder
  std::string captionN;         // "category.name" for a palette kind, the file name for a file
  std::shared_ptr<IconInfo> parentIcon;
  std::string iconImageName;    // base name of an icon file of the icon folder
  int16_t capType = 0;          // node kind the item creates; 0 for plain files and folders
  std::string activeXDefPath;   // definition file of an add-on node kind
  std::string sSystemFunPath;   // browser path of an S system function item
  std::string treeFullPath;     // tree path of the node the record was last taken from

  // Copies every field, the parent reference included.
  void makeClone(const IconInfo& source);
  // The text shown for the item (see the .cpp for the cases).
  std::string getDisplayCapName() const;
  // "" when iconPath does not exist; the target written in a ".rf1" link;
  // otherwise iconPath.
  std::string getRealPath() const;
};
