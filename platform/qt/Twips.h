#pragma once
// Twips, the unit in which the forms give their sizes and positions: 15 twips
// are one pixel.
#include <QWidget>

namespace platform {

inline constexpr int kTwipsPerPixel = 15;
// The same as a real, for sizes in fractions of a pixel.
inline constexpr double kTwipsPerPixelReal = kTwipsPerPixel;

inline int twipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Places a child widget by left, top, width and height in twips.
inline void placeTwips(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// Gives a control its form name (its Qt object name) and hands it back.
template <class T>
T* named(T* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// Names a control and places it by left, top, width and height in twips.
template <class T>
T* place(T* w, const char* name, int left, int top, int width, int height) {
  w->setObjectName(name);
  placeTwips(w, left, top, width, height);
  return w;
}

}  // namespace platform
