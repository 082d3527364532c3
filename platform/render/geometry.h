// Small value types shared by the drawing model, the colliders and the tweens: 2D and 3D
// vectors in world units, and an RGBA colour with components from 0 to 1.
#pragma once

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

}  // namespace mt
