#pragma once
// Which picture an icon shows for its node: a file of the icon folder chosen
// by the node's kind and, for data and script nodes, by its files.
#include <string>

class qelNode;

struct IconPictureChoice {
  std::string file;     // full path of the picture file
  bool shellIcon = false;  // load it as the file's large shell icon (add-on nodes)
  std::string message;  // message-window line to print, "" for none
};

// The picture of the node.  A script, S-Script or R-Script node whose
// definition file is missing everywhere becomes kind 100 (unknown).
IconPictureChoice chooseIconPicture(qelNode& node, const std::string& iconFolder, const std::string& userRoot);
