#pragma once
// ZeltoDisplay.clsStart: the result-display node.  `run` opens one data-sheet
// window in which every input is a sheet; inputs from a model node that
// include "status" add the model's solution text as the sheet "solfile".
// The program lives while such a window is open.  The text forms of the
// data sheets it shows are temporary files the window removes when it
// closes.
#include <string>
#include <vector>

#include "nodeservers/zelto/ZeltoResultNode.h"

namespace zelto {
class RunScratchFiles;
}

namespace ZeltoDisplay {

inline constexpr const char* kProgId = "ZeltoDisplay.clsStart";

// The sheets a run hands to the data-sheet window (paths, names and
// protection flags, one entry a sheet).
struct Sheets {
  std::vector<std::string> paths, names;
  std::vector<bool> protectedFlags;
};

class clsStart : public zelto::ZeltoResultNode {
 public:
  clsStart();
  bool run() override;
  bool openedWindow() const { return openedWindow_; }

  // The newest "<stem>.*.ifo" beside path (of equal times the first listed),
  // else path.
  static std::string findInfoFiles(const std::string& path);
  // Copies the solution block of a model node's info file (the lines after
  // the fourth up to "end of solfile.sol") into output.  False only when the
  // info file is missing; a broken file stops the copy and is still true
  // (output is not made when the first three lines do not read).
  static bool readInfoFile(const std::string& infoPath, const std::string& output);

 protected:
  void disconnect() override;

 private:
  bool addSolutionSheet(Sheets& sheets, zelto::RunScratchFiles& scratch) const;
  // The window's title: the node kind and the name of the first input's
  // node body (a model node's model), without a folder or extension.
  std::string windowCaption() const;
  bool openedWindow_ = false;
};

}  // namespace ZeltoDisplay
