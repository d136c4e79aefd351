#pragma once
// The mouse-wheel hook of the flow windows: an application-wide event
// filter that hands every wheel turn to the active flow window, which
// scrolls its canvas by one step per notch when the turn is over the canvas
// or a widget inside it.  The widget under the mouse still gets the turn.
namespace modGrabCtrl {

// Sets the hook (a flow canvas got the focus), replacing an earlier one.
void setMouseWheelHook();
// Clears it (a flow window unloads, a node run starts).
void unhookMouseWheelHook();
bool mouseWheelHookSet();
// Lets a node run clear the hook and set it again afterwards.
void installWheelHookServices();

}  // namespace modGrabCtrl
