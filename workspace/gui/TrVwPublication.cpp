#include "workspace/gui/TrVwPublication.h"

#include "workspace/Publication.h"
#include "workspace/WorkspaceServices.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/WorkspaceGui.h"

namespace workspace {

void installPublication() {
  connectPublicationSteps();
  browserMenuMembers()["TrVwPastePublication"] = [](TrVw& browser) {
    // A copied folder rebuilds the window's tree; new nodes and images are
    // shown by a refill.
    pastePublication(browser.browser(), browser.selectedNode(), [&browser] { browser.makeTree(); });
    browser.refresh();
  };
  // The rebuild colours the children of "共通\プロジェクト" of the tree it
  // fills: the browser's own.
  services().updateColorForPubProjects = [](const std::string& treePath) {
    if (TrVw* browser = objectBrowser()) updateColorForPubProjects(browser->browser().tree(), treePath);
  };
}

}  // namespace workspace
