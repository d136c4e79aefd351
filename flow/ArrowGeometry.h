#pragma once
// Geometry of the arrows between icons on the flow canvas, in canvas twips
// (y grows downward; angles are taken with the y axis pointing up).
#include <vector>

namespace arrowgeo {

struct Point {
  double x = 0, y = 0;
};

struct Segment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A rectangle (left, top, width, height) walked clockwise: four segments.
void appendRectOutline(std::vector<Segment>& out, double left, double top, double width, double height);

// Direction of the line from (x1, y1) to (x2, y2) in radians, 0 .. 2π
// (a vertical line gives ±π/2).
double getLineAngle(double x1, double y1, double x2, double y2);

// Whether (px, py) lies within the pick distance of the segment.
bool isNearLine(double px, double py, double x1, double y1, double x2, double y2);

// End points of the arrow from the parent icon (centre c1, outline o1) to the
// child icon (centre c2, outline o2): the outline crossings farthest from
// each centre, pulled 50 twips inward when more than 100 twips apart.  valid
// is false when the ends lie in the other order than the centres
// (overlapping icons).
void getArrowEnds(Point c1, const std::vector<Segment>& o1, Point c2, const std::vector<Segment>& o2, Point& start,
                  Point& end, bool& valid);

// The five lines of an arrow: shaft, two head strokes of 200 twips and the
// two strokes of the 300-twip cross over the middle.
struct ArrowLines {
  Segment shaft, head1, head2, cross1, cross2;
};
ArrowLines arrowLines(Point start, Point end);

// Offset from the child's centre c toward the parent's centre p where an
// input-number label goes: on the line between them, min(D/2, 1000) twips
// from c.
Point inputNumberOffset(Point c, Point p);

}  // namespace arrowgeo
