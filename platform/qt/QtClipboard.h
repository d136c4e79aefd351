#pragma once
// The Qt form of the clipboard, installed by the GUI programs at start.
namespace platform {
void installQtClipboard();
}
