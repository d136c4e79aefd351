#pragma once
// The windows the node servers' shared members open, installed by the
// program's window library (ZeltoWindowsGui); without them a chooser is a
// cancel and the property window cannot be shown.
#include <functional>
#include <string>

namespace zelto {

struct Windows {
  // The modal file chooser: true with the chosen path when left with OK.
  std::function<bool(const std::string& caption, const std::string& defaultPath, std::string& chosen)> chooseFile;
  // Shows the modeless property window with the path; true when shown.
  std::function<bool(const std::string& label, const std::string& path)> showProperty;
};

Windows& windows();

}  // namespace zelto
