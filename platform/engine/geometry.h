// Small value types shared by the drawing model, the colliders, the UI and the tweens: 2D and 3D
// vectors in world units, an RGBA colour with components from 0 to 1, and flat shapes as rings
// (for hit tests) and as paths of lines and curves (for drawing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mt {

struct Vec2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  bool operator==(const Vec3&) const = default;
};

struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
};

// A flat shape as closed rings in an object's local space (world units, y-up); which points are
// inside follows the shape's fill rule (below). With a line width the rings are lines instead (an
// outline layer).
using Ring = std::vector<Vec2>;

// Which points a set of rings encloses. Nonzero (SVG's default): a point the rings wind round
// at all, so an inner ring cuts a hole only when it runs the other way round; even-odd: a point
// inside an odd number of rings, so every inner ring cuts a hole.
enum class FillRule : uint8_t { NonZero, EvenOdd };

// The winding test shared by the point query, part numbering and the load-time checks, so that
// they agree on every point. An edge from `a` to `b` counts +1 when it crosses the horizontal
// line through `p` upwards with `p` on its left, -1 when it crosses downwards with `p` on its
// right; an edge's lower end counts as crossing and its upper end does not, so a point on a
// vertex shared by two edges is counted once. No tolerance: the side of the edge is the sign of
// a cross product worked in doubles, exact for the differences of floats of a picture's range
// (each product of two float differences fits a double's 53 bits).
inline int WindingStep(Vec2 a, Vec2 b, Vec2 p) {
  auto side = [&] {
    return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(p.x) - a.x) * (double(b.y) - a.y);
  };
  if (a.y <= p.y) {
    if (b.y > p.y && side() > 0) return 1;
  } else if (b.y <= p.y && side() < 0) {
    return -1;
  }
  return 0;
}

// The winding number of closed rings (each closes from its last point back to its first) round p.
inline int WindingNumber(const std::vector<Ring>& rings, Vec2 p) {
  int winding = 0;
  for (const Ring& ring : rings)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      winding += WindingStep(ring[j], ring[i], p);
  return winding;
}

inline bool InsideByRule(int winding, FillRule rule) {
  return rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
}

inline bool InsideRings(const std::vector<Ring>& rings, Vec2 p, FillRule rule) {
  return InsideByRule(WindingNumber(rings, p), rule);
}

// One step of a path: a move that starts a subpath, a straight line, a cubic curve (control
// points `a` and `b`, end `c`) or a close back to the subpath's start.
struct PathStep {
  enum class Kind : uint8_t { Move, Line, Cubic, Close };
  Kind kind = Kind::Move;
  Vec2 a, b, c;  // Move and Line: `a` only
  bool operator==(const PathStep&) const = default;
};
using Path = std::vector<PathStep>;

struct SpriteShape {
  std::vector<Ring> rings;
  float lineWidth = 0;  // world units; 0: the rings are filled
  // When not empty, what is drawn: the lines and curves that `rings` flatten, so that a shape
  // stays smooth at any size (its subpaths are filled by `fillRule`, or stroked as written). The
  // rings then only serve hit tests and may be left empty.
  Path path = {};
  FillRule fillRule = FillRule::EvenOdd;
};

}  // namespace mt
