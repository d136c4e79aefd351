#pragma once
// The flex grid draws its top-left header cell without text; a label laid
// over that cell shows it.
namespace platform {
class FlexGrid;
}

namespace netnodes {

// Shows the text of cell (0, 0); called after the fixed column's width
// (fixedColTwips) was set, and again whenever that text changes.
void showCornerText(platform::FlexGrid& grid, int fixedColTwips);

}  // namespace netnodes
