// Small value types shared by the drawing model, the colliders, the UI and the tweens: 2D and 3D
// vectors in world units, an RGBA colour with components from 0 to 1, and flat shapes as rings.
#pragma once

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

struct SpriteShape {
  std::vector<Ring> rings;
  float lineWidth = 0;  // world units; 0: the rings are filled
};

}  // namespace mt
