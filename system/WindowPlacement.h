#pragma once
// Where the start-up puts the main window and how large it makes the two
// panes, from the screen size (all in twips).
namespace shell {

struct TwipRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// Left at 1/30 and top at 1/20 of the screen, 28/30 of its width (20/30 in
// the optimisation edition) and 17/20 of its height.
TwipRect mainWindowPlacement(int screenWidth, int screenHeight, bool optimisationEdition);
// The smaller of a sixth of the main window's width and 2987 twips.
int objectBrowserWidth(int mainWidth);
// A fifth of the main window's height.
int messageWindowHeight(int mainHeight);

}  // namespace shell
