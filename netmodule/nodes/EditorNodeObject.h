#pragma once
// A node object that keeps the module's application object (the editor and
// the batch jobs) and follows its start and end signals with the running
// flag; EndApp closes its editor.
#include <memory>

#include "netmodule/nodes/NodeObjectBase.h"

namespace cvmodule {
class clsCVProApp;
}

namespace netnodes {

class EditorNodeObject : public NodeObjectBase {
 public:
  ~EditorNodeObject() override;
  cvmodule::clsCVProApp* app() const { return app_.get(); }

 protected:
  explicit EditorNodeObject(NodeProtocol protocol);
  // Makes the application object when there is none.
  void makeApp();
  void endApp() override;

 private:
  std::unique_ptr<cvmodule::clsCVProApp> app_;
};

}  // namespace netnodes
