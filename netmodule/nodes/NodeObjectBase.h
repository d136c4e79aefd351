#pragma once
// What the workbench's network node objects (learning, inference, CPT
// update) answer alike in the workbench's add-on node protocol: the result
// handles, help, icons, input and output names and formats, menus, the
// running flag, the message window and the stored host settings, and the
// end of the module process.  Each node class names its own values and
// adds loadObject, Run and Show.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace netnodes {

// The values a node class answers with.
struct NodeProtocol {
  int32_t helpContext = 0;                 // in "CVModule.chm"
  std::string icon;                        // all three icon images
  bool iconNumber = false;                 // getIconImageFileName has a fourth argument (set to 0)
  std::vector<std::string> inputs;         // names, from index 1
  std::vector<std::string> outputs;        // names, from index 1
};

class NodeObjectBase : public automation::Dispatch {
 public:
  // The help file the node objects name, in the program's folder.
  static constexpr const char* kHelpFile = "CVModule.chm";

  bool running() const { return running_; }
  // The node executed by the workbench, and the node opened by the user.
  virtual bool Run() = 0;
  virtual void Show() = 0;

 protected:
  explicit NodeObjectBase(NodeProtocol protocol);

  // The output file that decides getResult (with g_resultInvalid clear).
  virtual std::string resultFile() const = 0;
  // EndApp: closes the editor when one was opened; errors are ignored.
  virtual void endApp() {}

  void setRunning(bool running) { running_ = running; }
  // Sets the program's help file to "<program folder>/CVModule.chm".
  static void nameHelpFile();
  // Element i (counted from the lower bound) of a file array handed to
  // loadObject; "" when there is none.
  static std::string fileAt(const automation::Variant& files, size_t i);
  // True when the file lies in the workbench's temporary folder (either
  // path separator).
  static bool inTempFolder(const std::string& file);
  // Checks an info file of the temporary folder with the kind; only the
  // version message of an add-on line of another class (application error
  // 3) reaches the caller.
  static void checkTempInfoFile(const std::string& kind, const std::string& infoFile);
  // Writes the info file anew through g_infoReader: the header of the kind,
  // class and caption, then the entries `entries` prints to the file number.
  static void rewriteInfoFile(const std::string& infoFile, const std::string& kind, const std::string& function,
                              const std::string& caption, const std::function<void(int16_t)>& entries);

 private:
  automation::Variant getResult(automation::Args& a) const;

  NodeProtocol protocol_;
  bool running_ = false;
  bool isStandAlone_ = false;
  std::string hostName_, hostAddress_;
  automation::ObjectPtr nodeObject_;
};

}  // namespace netnodes
