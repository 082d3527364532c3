// Small value types shared by the drawing model, the colliders, the UI and the tweens: 2D and 3D
// vectors in world units, an RGBA colour with components from 0 to 1, and flat shapes as rings
// (for hit tests) and as paths of lines and curves (for drawing).
#pragma once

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

// A flat shape as closed rings in an object's local space (world units, y-up); a point inside an
// odd number of rings is inside, so an inner ring cuts a hole. With a line width the rings are
// lines instead (an outline layer).
using Ring = std::vector<Vec2>;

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
  // stays smooth at any size (its subpaths are filled even-odd, or stroked as written). The
  // rings then only serve hit tests and may be left empty.
  Path path = {};
};

}  // namespace mt
