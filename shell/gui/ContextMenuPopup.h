#pragma once
// Pops the shared context menus as Qt menus at the cursor: the menu is built
// from the items' current states and the picked item runs after it closes.
#include <string>

namespace shell {
// Makes popMenu open Qt menus.
void installQtMenuPopper();
}  // namespace shell
