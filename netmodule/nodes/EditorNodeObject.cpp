/*
 * Creates a node's application object on demand and mirrors its start and end signals into the
 * running state; endApp does nothing before makeApp.
 */
#include "netmodule/nodes/EditorNodeObject.h"

#include "netmodule/windows/clsCVProApp.h"

namespace netnodes {

EditorNodeObject::EditorNodeObject(NodeProtocol protocol) : NodeObjectBase(std::move(protocol)) {}

EditorNodeObject::~EditorNodeObject() = default;

void EditorNodeObject::makeApp() {
  // Keeping an existing object also keeps the signals from being connected twice.
  if (app_) return;
  app_ = std::make_unique<cvmodule::clsCVProApp>();
  QObject::connect(app_.get(), &cvmodule::clsCVProApp::OnAppStart, [this] { setRunning(true); });
  QObject::connect(app_.get(), &cvmodule::clsCVProApp::OnAppEnd, [this] { setRunning(false); });
}

void EditorNodeObject::endApp() {
  if (app_) app_->ExitApp();
}

}  // namespace netnodes
