#pragma once
// The node-form factory: a node asks here for the dialog of its kind code
// instead of making it.  One shared instance per dialog class, made on first
// use and reused; a private instance only on request.  Every dialog handed
// out is reset (initEnvSet), made topmost and placed near the main window's
// top-left corner.
//
// The dialog classes belong to later subsystems; each registers a maker for
// its class name (registerNodeForm).  A class of the table whose maker is not
// registered yet gives no dialog, with a message window line.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace modNewForm {

// What the factory does with a dialog.  initEnvSet may throw (a dialog
// without it, or one that fails): the factory ignores that.  Unloading a
// dialog destroys its NodeForm.
class NodeForm {
 public:
  virtual ~NodeForm() = default;
  virtual void initEnvSet() = 0;
  virtual void setTopmost(bool on) = 0;
  virtual void move(double left, double top) = 0;  // twips
  virtual void setVisible(bool visible) = 0;
};

using NodeFormMaker = std::function<std::unique_ptr<NodeForm>()>;

// One row of the kind table.
struct NodeFormKind {
  int capType;
  const char* className;
};
// The kinds that have a dialog, in kind order (34, 35 and 71 share one class).
const std::vector<NodeFormKind>& nodeFormKinds();
// The dialog classes in the order unloadNodeForms unloads them (23).
const std::vector<std::string>& nodeFormClasses();
// The class of a kind, or none for a kind without a dialog.
std::optional<std::string> nodeFormClass(int capType);

void registerNodeForm(const std::string& className, NodeFormMaker maker);
void unregisterNodeForm(const std::string& className);
bool isNodeFormRegistered(const std::string& className);

// The main window's left, top, width and height in twips; false while there
// is none.  The main window installs it.
using MainWindowRect = std::function<bool(double& left, double& top, double& width, double& height)>;
void setMainWindowRect(MainWindowRect rect);

// The dialog of the kind, shared or (newInstance) private; nullptr for a kind
// without a dialog.  A private dialog lives until releaseNodeForm.
NodeForm* getNodeForm(int capType, bool newInstance);
// Hides the kind's shared dialog, unloads any other dialog given.
void releaseNodeForm(int capType, NodeForm* form);
// Forgets every shared instance without unloading it.
void resetNodeForms();
// Unloads every shared instance that exists, then forgets them.
void unloadNodeForms();
// The shared instance of a class while it exists.
NodeForm* sharedNodeForm(const std::string& className);

}  // namespace modNewForm
