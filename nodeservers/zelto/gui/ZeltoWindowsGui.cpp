/*
 * Fills the hooks of windows() with Qt windows: choosers for opening and saving a file, the
 * property window and the model form. The hooks have these windows behind them once installWindows
 * has run. showProperty records the property window it shows, and openPropertyWindow reads that
 * record back.
 */
#include "nodeservers/zelto/gui/ZeltoWindowsGui.h"

#include <QPointer>
#include <QPushButton>

#include "framework/gui/frmProperty.h"
#include "framework/gui/selectFile.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "nodeservers/zelto/gui/ZeltoModelDefineForm.h"
#include "platform/qt/FileDialog.h"
#include "platform/automation/Server.h"

namespace zelto {
namespace {
// A QPointer turns null when its window is deleted, which WA_DeleteOnClose does on closing, so the
// record cannot dangle.
QPointer<frmProperty>& lastPropertyWindow() {
  static QPointer<frmProperty> window;
  return window;
}
}  // namespace

void installWindows() {
  windows().chooseFile = [](const std::string& caption, const std::string& defaultPath, std::string& chosen) {
    return selectFile::selectFile(caption, defaultPath, chosen);
  };
  windows().showProperty = [](const std::string& label, const std::string& path) {
    // The window belongs to the program, not to the object: it stays when
    // the object goes, and its OK ends the program.
    auto* form = new frmProperty(label);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form->Command1, &QPushButton::clicked, [] { automation::endServer(); });
    if (!form->loadObject(path)) {
      delete form;
      return false;
    }
    form->show();
    // Recorded only after a successful load: a failed one leaves the earlier window on record.
    lastPropertyWindow() = form;
    return true;
  };
  windows().chooseSaveFile = [](const std::string& title, const std::string& folder, const std::string& filter) {
    platform::FileDialogSpec spec;
    spec.title = title;
    spec.folder = folder;
    spec.filter = filter;
    spec.save = true;
    return platform::chooseFile(spec);
  };
  windows().makeModelForm = [] { return std::make_unique<ZeltoSbm::ZeltoModelDefineForm>(); };
}

frmProperty* openPropertyWindow() {
  frmProperty* form = lastPropertyWindow();
  return form && form->isVisible() ? form : nullptr;
}

}  // namespace zelto
