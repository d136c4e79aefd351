/*
 * Integer arithmetic turns the screen size into window sizes in twips: a width of 19200 gives left
 * 640 and width 28 * 19200 / 30 = 17920.
 */
#include "system/WindowPlacement.h"

#include <algorithm>

namespace shell {

TwipRect mainWindowPlacement(int screenWidth, int screenHeight, bool optimisationEdition) {
  return {screenWidth / 30, screenHeight / 20, (optimisationEdition ? 20 : 28) * screenWidth / 30,
          17 * screenHeight / 20};
}

int objectBrowserWidth(int mainWidth) { return std::min(mainWidth / 6, 2987); }

int messageWindowHeight(int mainHeight) { return mainHeight / 5; }

}  // namespace shell
