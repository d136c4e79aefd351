#pragma once
// Pops the shared context menus as Qt menus at the cursor: the menu is built
// from the items' current states and the picked item runs after it closes.
#include <memory>
#include <string>

class QMenu;

namespace shell {
// Makes popMenu open Qt menus.
void installQtMenuPopper();
// The Qt menu of a shared menu as its items stand now: hidden items left
// out, disabled ones greyed; the control of a triggered item goes to picked.
std::unique_ptr<QMenu> buildQtMenu(const std::string& menu, std::string* picked);
}  // namespace shell
