#pragma once
// The windows of the node servers' shared members: the file chooser and the
// property window, installed into zelto::windows().
class frmProperty;

namespace zelto {

void installWindows();
// The property window shown last, while it is on screen; else null.
frmProperty* openPropertyWindow();

}  // namespace zelto
