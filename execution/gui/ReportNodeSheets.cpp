// The report node's sheets in a data-sheet window, shown for printing.
#include "execution/gui/ReportNodeSheets.h"

#include "datasheet/DataNodeEdit.h"
#include "commonui/sheet/DataSheet.h"
#include "execution/ReportNodeRun.h"
#include "model/qelNode.h"

namespace execution::reporting {

// The hook is assigned after installReportNode(), so this assignment is the one that stands.
void installReportNodeSheets() {
  installReportNode();
  reportNodeHooks().showSheets = [](qelNode& node, const ReportSheets& sheets, const std::string& caption) {
    auto* window = new DataSheet;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->parFileName = node.getMyInfoFullPath();
    // The three lists run in parallel and the count comes from paths alone, so names and
    // protectedFlags need an entry for each path.
    if (!window->loadObjectForTextDirectPrint(static_cast<int16_t>(sheets.paths.size()), sheets.paths, sheets.names,
                                              sheets.protectedFlags)) {
      // The window was never shown; close() still disposes of it through WA_DeleteOnClose.
      window->close();
      return false;
    }
    window->setWindowTitle(QString::fromStdString(caption));
    return datasheet::showDataSheetForEdit(*window, node);
  };
}

}  // namespace execution::reporting
