#include "nodeservers/zelto/gui/ZeltoDisplayWindow.h"

#include "datasheet/DataSheet.h"
#include "nodeservers/zelto/ZeltoWindows.h"

namespace zelto {

void installResultSheetWindow() {
  windows().showResultSheets = [](int16_t count, const std::vector<std::string>& paths,
                                  const std::vector<std::string>& names, const std::vector<bool>& protectedFlags) {
    // The window belongs to the program: it stays when the object goes.
    auto* window = new DataSheet;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->loadObjectForTextDirectPrint(count, paths, names, protectedFlags);
    window->show();
    return true;
  };
}

}  // namespace zelto
