#include "execution/gui/SplusNodeWindows.h"

#include "execution/SplusNodeRun.h"
#include "shell/gui/ShellGui.h"
#include "shell/repWindow.h"

namespace execution::splusNode {

void installSplusNodeWindows() {
  install();
  // A report window deletes itself when it closes.
  splusNodeHooks().showReport = [](const std::string& path, const std::string& caption) {
    auto* report = new repWindow;
    if (!path.empty()) report->loadFile(path);
    report->setWindowTitle(QString::fromStdString(caption));
    initGS::centerOnScreen(*report);
    initGS::setWindowTopmost(*report, true);
    report->show();
  };
}

}  // namespace execution::splusNode
