#pragma once
// The Qt form of the message box, installed by the GUI programs at start.
namespace platform {
void installQtMsgBox();
}
