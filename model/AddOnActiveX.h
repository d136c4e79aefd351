#pragma once
// Add-on node objects: the outside automation object of an add-on node is
// created by its ProgID through the automation registry, told about its node,
// asked for its details (help, icons, inputs and outputs, data formats,
// menus), and those details are kept in the node's add-on detail file
// (".actInfo") so that a project opens without starting every object.
// install() connects these routines to the node model's hooks.
#include <functional>
#include <memory>
#include <string>

#include "model/AddOnObject.h"
#include "platform/automation/Object.h"

class qelNode;
class qelNodeIOMatchInfo;
namespace shell {
class AddOnObject;
}

namespace addon {

// Objects of other subsystems handed to add-on objects.  Not connected: the
// argument is Nothing.
struct AddOnLinks {
  // The message window object (setMsgWindow).
  std::function<automation::ObjectPtr()> messageWindow;
  // The hidden text-measuring form of a node whose object is
  // "Tessel.KBXModule" (made once per node, setQelNodeObj).
  std::function<automation::ObjectPtr(qelNode&)> textWidthForm;
};
AddOnLinks& links();

// The late-bound object behind the node model's AddOnObject.  Every other
// member of the object is reached through object().
class AutomationAddOn : public AddOnObject {
 public:
  explicit AutomationAddOn(automation::ObjectPtr object) : object_(std::move(object)) {}
  const automation::ObjectPtr& object() const { return object_; }
  std::string getModelType(int16_t outputIndex) override;
  void disconnection() override;
  void Export(const std::string& propertyFile, const std::string& infoPath, const std::string& projectFolder,
              const std::string& caption) override;
  void import(const std::string& propertyFile, const std::string& infoPath, const std::string& projectFolder,
              const std::string& caption) override;

 private:
  automation::ObjectPtr object_;
};

// The property file handed to add-on objects.
std::string propertyFilePath();
// The add-on detail file of the node: its info file with ".actInfo"; "" for
// a node outside any work folder.
std::string detailFilePath(const qelNodeIOMatchInfo& info);

// The operations of the node's matching info (see qelNodeIOMatchInfo).
automation::ObjectPtr createObject(qelNodeIOMatchInfo& info, const std::string& orgTxtPath);
void setActiveXDetail(qelNodeIOMatchInfo& info, bool doSetInOutInfo, const std::string& orgFullPath);
void saveActiveXInfoToFile(qelNodeIOMatchInfo& info);
bool setActiveXDetailFromFile(qelNodeIOMatchInfo& info);
void importOldAddOn(qelNodeIOMatchInfo& info, const std::string& objectName, const std::string& caption);

// Connects the node model's add-on hooks and the shell's add-on factory.
void install();

// How saveZeltoModelResult reaches a node's add-on object: the object's
// name, the object (created with an empty argument, the node-run server
// connected) and the node's info file.  install() sets them.
struct ModelResultHooks {
  std::function<std::string(qelNode&)> activeXObjectName;
  std::function<std::shared_ptr<shell::AddOnObject>(qelNode&)> createActiveXObject;
  std::function<std::string(qelNode&)> infoFullPath;
};
ModelResultHooks& modelResultHooks();

// Saves the model result of a node whose add-on object is the optimisation
// node server's ("ZeltoSbm.clsStart") through that object, in the format
// text names; false for any other node.  A failing call is logged.
bool saveZeltoModelResult(qelNode* node, const std::string& text);

}  // namespace addon
