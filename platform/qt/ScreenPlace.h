#pragma once
// Top-level windows are placed inside the usable area of a screen (its
// available geometry: the task bars and docks left out), so that every
// button of a window can be reached without moving it by hand.  A window
// keeps its size: it is moved, never shrunk below its content.
#include <QPoint>
#include <QRect>

class QWidget;

namespace platform {

// `frame` moved as little as it must to lie inside `area`; a frame larger
// than the area keeps its top left corner inside it (its title bar and its
// first controls stay reachable).
QRect fittedFrame(const QRect& frame, const QRect& area);

// The usable area of the screen `owner`'s window is on (a window not shown
// yet: the screen it will show on), else of the screen holding `at`, else of
// the primary screen (empty with no screen at all).
QRect usableArea(const QWidget* owner, QPoint at = {});

// Places the top-level `window` with its frame's top left corner at `at`
// (global pixels) where the whole frame fits in the usable area of its
// owner's screen, else as near as it fits.  A window not yet shown is
// given the frame margins of its owner's window (or none).
void placeOnScreen(QWidget& window, QPoint at, const QWidget* owner = nullptr);

// Places the top-level `window` in the middle of the usable area of its
// owner's screen (without an owner, of its own screen).
void centreOnScreen(QWidget& window, const QWidget* owner = nullptr);

// Places the top-level `window` with its frame's centre on the centre of
// `owner`'s window frame, moved as little as it must to lie whole in the
// usable area of the owner's screen.
void centreOver(QWidget& window, const QWidget& owner);

}  // namespace platform
