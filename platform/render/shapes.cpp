/*
 * Builds unit-sized outlines as single counter-clockwise rings whose last point is not a repeat of
 * the first. The circle and star are built on first use and then shared by all callers, while each
 * rounded square is a new shape.
 */
#include "platform/render/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mt {
namespace {

constexpr int kArcPoints = 64;

}  // namespace

std::shared_ptr<const SpriteShape> CircleShape() {
  static const auto circle = [] {
    auto shape = std::make_shared<SpriteShape>();
    Ring& ring = shape->rings.emplace_back();
    for (int i = 0; i < kArcPoints; ++i) {
      double angle = 2 * std::numbers::pi * i / kArcPoints;
      ring.push_back({float(0.5 * std::cos(angle)), float(0.5 * std::sin(angle))});
    }
    return shape;
  }();
  return circle;
}

std::shared_ptr<const SpriteShape> StarShape() {
  static const auto star = [] {
    auto shape = std::make_shared<SpriteShape>();
    Ring& ring = shape->rings.emplace_back();
    // Points up; the inner radius makes a classic five-pointed star. Centred on its bounds.
    for (int i = 0; i < 10; ++i) {
      double angle = std::numbers::pi / 2 + std::numbers::pi * i / 5;
      // Even steps are tips and odd ones notches, 36 degrees apart.
      double radius = i % 2 == 0 ? 0.5 : 0.2;
      ring.push_back({float(radius * std::cos(angle)), float(radius * std::sin(angle) - 0.024)});
    }
    return shape;
  }();
  return star;
}

std::shared_ptr<const SpriteShape> RoundedSquareShape(float radius) {
  // Above 0.5 the corner centres would cross over.
  radius = std::clamp(radius, 0.0f, 0.5f);
  auto shape = std::make_shared<SpriteShape>();
  Ring& ring = shape->rings.emplace_back();
  const float inner = 0.5f - radius;
  // Counter-clockwise from the top right, so corner c sweeps the quarter turn starting at c times
  // 90 degrees.
  const Vec2 corners[] = {{inner, inner}, {-inner, inner}, {-inner, -inner}, {inner, -inner}};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= kArcPoints / 4; ++i) {
      // Both ends are included, giving 17 points per corner: radius 0.2 runs from (0.5, 0.3) to
      // (0.3, 0.5) at the first.
      double angle = std::numbers::pi / 2 * (c + double(i) / (kArcPoints / 4));
      ring.push_back({corners[c].x + float(radius * std::cos(angle)),
                      corners[c].y + float(radius * std::sin(angle))});
    }
  return shape;
}

}  // namespace mt
