/*
 * Works out the lines of the arrows between flow icons and whether a click lands on one, from
 * plain coordinates with no state kept between calls. An icon's outline is a list of segments;
 * getArrowEnds crosses the line between two centres with both outlines to find the ends, and
 * arrowLines turns two such ends into the strokes to draw. Angles have y pointing up while the
 * canvas has y pointing down, so a step along an angle adds the cosine to x and subtracts the sine
 * from y.
 */
#include "flow/ArrowGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/NodeIOCommon.h"

namespace arrowgeo {

namespace {
const double kPi = 4.0 * std::atan(1.0);

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The crossing of the line a–b with the outline farthest from a (a itself
// when there is none).
Point farthestCrossing(Point a, Point b, const std::vector<Segment>& outline) {
  Point best = a;
  double bestDistance = 0;
  for (const Segment& s : outline) {
    // Only cross decides here; parallel is filled by the call and not read.
    int16_t parallel = 0, cross = 0;
    double x = 0, y = 0;
    NodeIOCommon::NodeIOCommon_getLineCrossPoint(a.x, a.y, b.x, b.y, s.x1, s.y1, s.x2, s.y2, parallel, cross, x, y);
    if (!cross) continue;
    const double d = distance(a, {x, y});
    if (d > bestDistance) {
      bestDistance = d;
      best = {x, y};
    }
  }
  return best;
}
}  // namespace

// Appends without clearing, so several rectangles can form one outline.
void appendRectOutline(std::vector<Segment>& out, double l, double t, double w, double h) {
  out.push_back({l, t, l + w, t});
  out.push_back({l + w, t, l + w, t + h});
  out.push_back({l + w, t + h, l, t + h});
  out.push_back({l, t + h, l, t});
}

// Swapping y1 and y2 in dy turns the canvas axis upward. From (0, 0) to (100, 100) dy is -100,
// atan gives -π/4 and the result is 7π/4. A level line to the right gives 2π, not 0, and two equal
// points give π/2.
double getLineAngle(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y1 - y2;
  if (dx != 0) {
    const double a = std::atan(dy / dx);
    if (dx < 0) return kPi + a;
    return dy > 0 ? a : 2 * kPi + a;
  }
  return dy < 0 ? -kPi / 2 : kPi / 2;
}

bool isNearLine(double px, double py, double x1, double y1, double x2, double y2) {
  if (!(std::min(y1, y2) - 50 < py && py < std::max(y1, y2) + 50)) return false;
  // A vertical segment is picked within 100 twips on either side; its
  // bounding box (widened by 50) would cut that band in half.
  if (x1 == x2) return x1 - 100 < px && px < x1 + 100;
  if (!(std::min(x1, x2) - 50 < px && px < std::max(x1, x2) + 50)) return false;
  const double m = (y2 - y1) / (x2 - x1);
  const double ly = m * (px - x1) + y1;
  // The vertical tolerance grows with the slope, so that steep lines stay easy to hit: at m = 2 it
  // is 150 twips up or down, about 67 measured across the line.
  return ly - 50 - 50 * std::fabs(m) < py && py < ly + 50 + 50 * std::fabs(m);
}

void getArrowEnds(Point c1, const std::vector<Segment>& o1, Point c2, const std::vector<Segment>& o2, Point& start,
                  Point& end, bool& valid) {
  start = farthestCrossing(c1, c2, o1);
  end = farthestCrossing(c2, c1, o2);
  // Each end moves 50 twips toward the other, so at 100 or less they would meet or change places.
  if (distance(start, end) > 100) {
    const double th = getLineAngle(start.x, start.y, end.x, end.y);
    start.x += 50 * std::cos(th);
    start.y -= 50 * std::sin(th);
    end.x -= 50 * std::cos(th);
    end.y += 50 * std::sin(th);
  }
  valid = true;
  if ((c1.x >= c2.x && start.x < end.x) || (c1.x < c2.x && start.x >= end.x)) valid = false;
  if ((c1.y >= c2.y && start.y < end.y) || (c1.y < c2.y && start.y >= end.y)) valid = false;
}

ArrowLines arrowLines(Point s, Point e) {
  const double th = getLineAngle(s.x, s.y, e.x, e.y);
  ArrowLines a;
  a.shaft = {s.x, s.y, e.x, e.y};
  a.head1 = {e.x, e.y, e.x - 200 * std::cos(th + kPi / 6), e.y + 200 * std::sin(th + kPi / 6)};
  a.head2 = {e.x, e.y, e.x - 200 * std::cos(th - kPi / 6), e.y + 200 * std::sin(th - kPi / 6)};
  const Point m{(s.x + e.x) / 2, (s.y + e.y) / 2};
  auto at = [&](double angle) { return Point{m.x - 150 * std::cos(angle), m.y + 150 * std::sin(angle)}; };
  // p1 and p2 lie half a turn apart, as do p3 and p4, so each pair makes one stroke through the
  // middle.
  const Point p1 = at(th + kPi / 4), p2 = at(th + 5 * kPi / 4), p3 = at(th + 3 * kPi / 4), p4 = at(th - kPi / 4);
  a.cross1 = {p1.x, p1.y, p2.x, p2.y};
  a.cross2 = {p3.x, p3.y, p4.x, p4.y};
  return a;
}

Point inputNumberOffset(Point c, Point p) {
  const double dx = p.x - c.x, dy = p.y - c.y;
  // A huge slope stands in for a vertical line, so the formula below needs no extra case. For p -
  // c = (300, 400), d is 500, r is 250 and the offset is (150, 200).
  const double s = dx != 0 ? dy / dx : (dy > 0 ? 1e15 : -1e15);
  const double d = std::hypot(dx, dy);
  const double r = std::min(d / 2, 1000.0);
  double ex = std::sqrt(r * r / (1 + s * s));
  if (c.x > p.x) ex = -ex;
  return {ex, s * ex};
}

}  // namespace arrowgeo
