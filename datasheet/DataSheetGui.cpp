/*
 * Fills the workbench's hooks with lambdas that open the diagram table and the column-type dialog,
 * then installs the data node editing; the hooks do this work only once installDataSheetGui has
 * run.
 */
#include "datasheet/DataSheetGui.h"

#include "datasheet/DataNodeEdit.h"
#include "commonui/sheet/DataSheet.h"
#include "datasheet/dataTypeForm.h"
#include "execution/MethodRun.h"
#include "platform/qt/Modal.h"
#include "system/ShellHooks.h"

namespace datasheet {

void installDataSheetGui() {
  execution::methodRunServices().showWebDiagramTable = [](const std::string& diagramText,
                                                          const std::string& savedText) {
    auto* window = new DataSheet;
    // A failed load returns before saveFile, so only a loaded table is saved and shown.
    if (!window->loadWebDg("", diagramText)) {
      window->close();
      return false;
    }
    window->saveFile(savedText);
    window->show();
    return true;
  };
  shellHooks::hooks().showDataTypeForm = [](const std::string& dataFile, const std::string& title) {
    dataTypeForm form;
    if (!form.loadFile(dataFile)) return;
    form.setWindowTitle(form.windowTitle() + QStringLiteral("    ") + QString::fromStdString(title));
    platform::execModal(form);
  };
  installDataNodeEdit();
}

}  // namespace datasheet
