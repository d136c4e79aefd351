#pragma once
// Forms place their controls at fixed positions and sizes (in twips).  With
// a font wider than the one those sizes were made for (Japanese fonts), a
// label, button, check box or drop-down list can be narrower than its text,
// and a grid column narrower than its header or cells.  fitToContent keeps
// the arrangement and grows what is too narrow: a control to what it needs
// (a drop-down list to its widest item, up to 3100 twips), moving the
// controls to its right by as much; a frame to hold its controls; a grid
// column to its texts; the window last.  Nothing shrinks and the font is
// never made smaller.
class QTableView;
class QWidget;

namespace platform {

// Grows the controls, frames and grid columns of the window `form` as
// above, and the window itself: a window of fixed size gets a larger fixed
// size, any other a larger minimum size.  Children arranged by a Qt layout
// are left to it.  Calling it again changes nothing unless a text changed.
void fitToContent(QWidget* form);

// A width in twips no smaller than what the control needs (a push button its
// caption and margins, any other its size hint): for forms that lay out
// their controls again on every resize, from the window's edges.
int atLeastContentTwips(const QWidget* w, int twips);

// Widens each shown column of `grid` (of its first 1000) and its row header
// where narrower than the header text or the cells, up to `maxTwips` (by
// default 3100, the widest name column of the forms); a column already wider
// keeps its width.
void fitColumns(QTableView* grid, int maxTwips = 3100);

}  // namespace platform
