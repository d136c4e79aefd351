// Drops on the object browser's tree: an icon dragged from the active flow
// window, or files and folders dragged from the desktop.
#include <QMimeData>
#include <QUrl>

#include "flow/PrjFlow.h"
#include "flow/PrjFlowDataViews.h"
#include "model/NodeServices.h"
#include "workspace/TreeDrops.h"
#include "workspace/gui/TrVw.h"

namespace workspace {

namespace {

// What a flow canvas carries for a dragged icon: its key (-1 for the
// selection frame, which is not an icon).
constexpr const char* kFlowIconMime = "application/x-kbx-flow-icon";

qelNode* draggedNode(const QMimeData& data) {
  const int key = data.data(kFlowIconMime).toInt();
  if (key <= 0 || !nodeServices().activeEditProjectFlow) return nullptr;
  auto* flow = dynamic_cast<PrjFlow*>(nodeServices().activeEditProjectFlow());
  UsrIcon* icon = flow ? flow->icon(key) : nullptr;
  return icon ? flowdata::getQelNodeFromUsrIcon(*flow, *icon) : nullptr;
}

}  // namespace

void dropOnTree(TrVw& browser, TreeNode* target, const QMimeData& data) {
  TreeNode* selected = nullptr;
  if (data.hasFormat(kFlowIconMime)) {
    qelNode* node = draggedNode(data);
    if (!node) return;
    selected = treedrops::dropNode(browser.browser(), target, *node);
  } else if (data.hasUrls()) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls())
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    selected = treedrops::dropFiles(browser.browser(), target, paths);
  }
  if (!selected) return;
  browser.refresh();
  browser.selectNode(selected);
}

}  // namespace workspace
