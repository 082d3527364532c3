// A sprite: a flat shape drawn in the world, tinted by its colour.
//
// The shape is a set of closed rings in the object's local space (world units, y-up); a point
// inside an odd number of rings is filled, so an inner ring cuts a hole. A shape with a line
// width is drawn as the rings' lines instead (an outline layer). The frame renderer's
// backends rasterise the shape once and draw it tinted by `color`; the game reads and writes the
// colour only. Higher `order` draws later, on top.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/geometry.h"

namespace mt {

using Ring = std::vector<Vec2>;

struct SpriteShape {
  std::vector<Ring> rings;
  float lineWidth = 0;  // world units; 0: the rings are filled
};

class Sprite : public Component {
 public:
  Color color;
  std::shared_ptr<const SpriteShape> shape;  // shared between copies; never changed in place
  int order = 0;
};

}  // namespace mt
