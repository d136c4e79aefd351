#pragma once
// Selection of icons by the rubber band, the frame around them (wakuLabel),
// moving the frame or one icon, and the alignment commands.
#include <cstdint>
#include <vector>

class PrjFlow;
class UsrIcon;
class qelNode;

namespace selection {

void normalizeRect(double x1, double y1, double x2, double y2, double& left, double& top, double& width,
                   double& height);
// Number of icons whose I/O box shows, and their nodes in key order
// (nodes[1..count]; the vector is sized node count + 1).
int getNSelectedNodes(PrjFlow& f);
void getSelectedNodes(PrjFlow& f, int16_t& count, std::vector<qelNode*>& nodes);
// Finishes a band: selects the icons whose reference point (Left + 300,
// Top + 400) lies inside it and shows the frame around the band when any.
void finishRubberBand(PrjFlow& f, double x1, double y1, double x2, double y2);
void selectIconsInRubberBand(PrjFlow& f, double x1, double y1, double x2, double y2);
// Moves the frame and its icons so that the grab point lands at (x, y).
void wakuLabelMove(PrjFlow& f, double x, double y);
// Moves one dragged icon to a drop point (canvas twips).
void icon1Move(PrjFlow& f, UsrIcon& icon, double x, double y);
// Snaps every icon to the nearest point of the 975 × 855 grid.
void menuIconAligne(PrjFlow& f);
void mnuWakuOneRow(PrjFlow& f);
void mnuWakuOneCol(PrjFlow& f);
void mnuWakuReportingFG(PrjFlow& f, bool flag);
void mnuWakuCopy(PrjFlow& f);
void mnuWakuDelete(PrjFlow& f, int16_t key, bool removeCompletely);
// Hides the frame (any deselection).
void hideFrame(PrjFlow& f);

}  // namespace selection
