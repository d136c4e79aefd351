#include "nodeservers/zelto/gui/ZeltoDisplayWindow.h"

#include <memory>

#include "commonui/sheet/DataSheet.h"
#include "framework/ServerGlobals.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "system/GUIConfig.h"
#include "system/SystemPaths.h"

namespace zelto {

void installResultSheetWindow() {
  windows().showResultSheets = [](int16_t count, const std::vector<std::string>& paths,
                                  const std::vector<std::string>& names, const std::vector<bool>& protectedFlags) {
    // The window takes its icon as the workbench does: the defaults file of
    // the program folder names it, in the icon folder of the property file.
    if (!theGUIConfig()) setTheGUIConfig(std::make_unique<GUIConfig>());
    if (!serverGlobals::systemIcon.empty()) initGS::systemIcon = serverGlobals::systemIcon;
    // The window belongs to the program: it stays when the object goes.
    auto* window = new DataSheet;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->loadObjectForTextDirectPrint(count, paths, names, protectedFlags);
    window->show();
    return true;
  };
}

}  // namespace zelto
